/*
 * Exercises the folder deletion dialog and the sidebar footer on a notes folder with Vuota holding
 * only a hidden non-note file, Una with one note, Due with two notes and an image, and one
 * top-level note. Deletion starts when the store is given a pending folder deletion, which shows
 * the dialog; answer clicks a button and settles so the store and disk reflect the choice. The
 * tests check the counted message, which buttons appear for each folder, that every answer
 * including Escape clears the pending request, and that each opening defaults to cancelling. The
 * footer part covers the note count, the folder button's text, tooltip and click, the new folder
 * button, and a switch to another notes folder.
 */
#include "SidebarFixture.h"

#include "Views/Sidebar/FolderDeletionDialog.h"
#include "Views/Sidebar/SidebarFooter.h"

#include <QAbstractButton>
#include <QLabel>
#include <QPushButton>
#include <QTextDocumentFragment>
#include <QToolButton>

class FolderDeletionAndFooterTest : public SidebarFixture
{
protected:
    void SetUp() override
    {
        SidebarFixture::SetUp();
        writeNote(QStringLiteral("Vuota/.nascosto"), "x");
        writeNote(QStringLiteral("Una/Nota.md"), "x");
        writeNote(QStringLiteral("Due/Prima.md"), "x");
        writeNote(QStringLiteral("Due/Seconda.md"), "x");
        writeNote(QStringLiteral("Due/foto.png"), "x");
        writeNote(QStringLiteral("Fuori.md"), "x");
        load();
        show();
    }

    // The dialog belongs to the view; this hands out a reference to it.
    FolderDeletionDialog &dialog() const { return *view->folderDeletionDialog(); }

    void answer(QAbstractButton *button)
    {
        // Fails the test when no dialog is showing, before any click.
        ASSERT_TRUE(dialog().isVisible());
        button->click();
        // Lets the click's effects reach the store and disk before the caller checks them.
        settle();
    }
};

TEST_F(FolderDeletionAndFooterTest, MessagesCountNotesAndWhatElseGoesToTheTrash)
{
    // Counts of notes and of other items, with the full message expected.
    struct Case
    {
        qsizetype notes, others;
        QString message;
    };
    // Each count takes singular at 1 and plural otherwise, and the second line about non-notes
    // appears only when others is above zero, after a newline.
    const QList<Case> cases = {
        {0, 0, QStringLiteral("La cartella è vuota.")},
        {1, 0, QStringLiteral("Contiene 1 nota. Puoi tenerla spostandola fuori dalla cartella.")},
        {4, 0, QStringLiteral("Contiene 4 note. Puoi tenerle spostandole fuori dalla cartella.")},
        {0, 1, QStringLiteral("La cartella è vuota.\nAnche 1 elemento che non è una nota andrà nel Cestino con la cartella.")},
        {2, 3, QStringLiteral("Contiene 2 note. Puoi tenerle spostandole fuori dalla cartella.\nAnche 3 elementi che non sono "
                              "note andranno nel Cestino con la cartella.")},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FolderDeletionDialog::message(c.notes, c.others), c.message);
}

TEST_F(FolderDeletionAndFooterTest, DialogOffersWhatTheFolderHolds)
{
    // Vuota holds no notes but one hidden non-note file, so the keep button is hidden and the
    // trash label omits "tutto".
    store->setPendingFolderDeletion(QStringLiteral("Vuota"));
    ASSERT_TRUE(dialog().isVisible());
    EXPECT_EQ(dialog().icon(), QMessageBox::Warning);
    EXPECT_EQ(dialog().text(), QStringLiteral("Eliminare la cartella «Vuota»?"));
    EXPECT_TRUE(dialog().informativeText().contains(QStringLiteral("1 elemento che non è una nota")));
    EXPECT_FALSE(dialog().keepNotesButton()->isVisible());
    EXPECT_EQ(dialog().trashButton()->text(), QStringLiteral("Sposta nel Cestino"));
    answer(dialog().cancelButton());
    // Cancelling clears the request and leaves the folder on disk.
    EXPECT_EQ(store->pendingFolderDeletion(), std::nullopt);
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("Vuota"))));

    // The same request can be made again at once.
    store->setPendingFolderDeletion(QStringLiteral("Due"));
    ASSERT_TRUE(dialog().isVisible());
    EXPECT_TRUE(dialog().keepNotesButton()->isVisible());
    // Due holds notes, so the keep button shows and the trash label becomes "Sposta tutto nel
    // Cestino".
    EXPECT_EQ(dialog().trashButton()->text(), QStringLiteral("Sposta tutto nel Cestino"));
    EXPECT_TRUE(dialog().informativeText().startsWith(QStringLiteral("Contiene 2 note.")));
}

TEST_F(FolderDeletionAndFooterTest, KeepingTheNotesOrTrashingEverything)
{
    store->setPendingFolderDeletion(QStringLiteral("Due"));
    // Keeping the notes removes the folder but puts its notes at the top level of the notes
    // folder.
    answer(dialog().keepNotesButton());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Due"))));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("Prima.md"))));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("Seconda.md"))));
    EXPECT_EQ(store->pendingFolderDeletion(), std::nullopt);

    store->setPendingFolderDeletion(QStringLiteral("Una"));
    // Trashing removes the folder together with its note from the store.
    answer(dialog().trashButton());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Una"))));
    EXPECT_EQ(note(QStringLiteral("Nota")), nullptr);
    EXPECT_FALSE(store->folders().contains(QStringLiteral("Una")));
    // Escape answers like "Annulla".
    store->setPendingFolderDeletion(QStringLiteral("Vuota"));
    QTest::keyClick(&dialog(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(store->pendingFolderDeletion(), std::nullopt);
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("Vuota"))));
}

// A click on another button, even one that then had the focus, must never make it the answer
// of a reflexive Return at the next opening.
TEST_F(FolderDeletionAndFooterTest, EveryOpeningDefaultsToCancel)
{
    // Button pointers are taken once, before any opening, so the dialog reuses the same button
    // objects each time it is shown.
    const std::pair<QString, QAbstractButton *> clicks[] = {
        {QStringLiteral("Vuota"), dialog().cancelButton()},
        {QStringLiteral("Una"), dialog().trashButton()},
        {QStringLiteral("Due"), dialog().keepNotesButton()},
    };
    // Each folder is paired with a button it shows: Vuota has no keep button, Una and Due lose
    // their folders, and Vuota survives every round because Return cancels.
    for (const auto &[folder, button] : clicks) {
        store->setPendingFolderDeletion(folder);
        ASSERT_TRUE(button->isVisible());
        // A real mouse click, which can move focus onto the clicked button.
        QTest::mouseClick(button, Qt::LeftButton);
        settle();
        ASSERT_FALSE(dialog().isVisible());

        store->setPendingFolderDeletion(QStringLiteral("Vuota"));
        ASSERT_TRUE(dialog().isVisible());
        EXPECT_EQ(static_cast<QAbstractButton *>(dialog().defaultButton()), dialog().cancelButton())
            << button->text().toStdString();
        EXPECT_EQ(dialog().focusWidget(), static_cast<QWidget *>(dialog().cancelButton())) << button->text().toStdString();
        // Return is sent to whatever has focus; Vuota still existing afterwards shows it
        // cancelled.
        QTest::keyClick(dialog().focusWidget(), Qt::Key_Return);
        settle();
        EXPECT_EQ(store->pendingFolderDeletion(), std::nullopt);
        EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("Vuota"))));
    }
}

TEST_F(FolderDeletionAndFooterTest, FooterCountsEveryNoteAndNamesTheFolder)
{
    SidebarFooter &footer = *view->footer();
    // Una 1, Due 2 and Fuori 1 make 4; the hidden file and the image are not counted.
    EXPECT_EQ(footer.countLabel()->text(), QStringLiteral("4 note"));
    store->toggleCollapsed(QStringLiteral("Due"));
    // Collapsing a folder and filtering by search hide rows but leave the count at every note.
    store->setSearchQuery(QStringLiteral("Fuori"));
    settle();
    EXPECT_EQ(footer.countLabel()->text(), QStringLiteral("4 note"));
    // Only 1 takes the singular; 0 uses the plural.
    EXPECT_EQ(SidebarFooter::countText(0), QStringLiteral("0 note"));
    EXPECT_EQ(SidebarFooter::countText(1), QStringLiteral("1 nota"));
    EXPECT_EQ(SidebarFooter::countText(2), QStringLiteral("2 note"));

    // The button shows only the last path component; the tooltip is HTML, so it is compared as
    // plain text against the full path.
    EXPECT_EQ(footer.folderButton()->text(), QFileInfo(notesPath()).fileName());
    EXPECT_EQ(QTextDocumentFragment::fromHtml(footer.folderButton()->toolTip()).toPlainText(), notesPath());
    QTest::mouseClick(footer.folderButton(), Qt::LeftButton);
    // The test platform records URLs it was asked to open instead of opening them.
    EXPECT_EQ(platform.openedUrls.value(0).toLocalFile(), notesPath());

    // The new folder is placed first and enters rename at once.
    QTest::mouseClick(footer.newFolderButton(), Qt::LeftButton);
    EXPECT_EQ(store->folders().first(), QStringLiteral("Nuova cartella"));
    EXPECT_EQ(store->renamingFolder(), QStringLiteral("Nuova cartella"));

    // Another notes folder, with a name that looks like markup and a mnemonic.
    const QString other = home.path() + QStringLiteral("/Tom & <b>Jerry");
    ASSERT_TRUE(TestSupport::writeFile(other + QStringLiteral("/Sola.md"), "x"));
    store->changeDirectory(other);
    // Read once the new folder's layout is on disk.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !store->isChangingDirectory(); }, 20000));
    settle();
    EXPECT_EQ(footer.countLabel()->text(), QStringLiteral("1 nota"));
    // The ampersand is doubled so it is not taken as a mnemonic, while <b> stays literal text on
    // the button.
    EXPECT_EQ(footer.folderButton()->text(), QStringLiteral("Tom && <b>Jerry"));
    // The tooltip escapes the markup, so its plain text is the path unchanged.
    EXPECT_EQ(QTextDocumentFragment::fromHtml(footer.folderButton()->toolTip()).toPlainText(), other);
}
