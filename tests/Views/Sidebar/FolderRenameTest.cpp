#include "SidebarFixture.h"

#include <QApplication>
#include <QDirIterator>

class FolderRenameTest : public SidebarFixture
{
protected:
    void SetUp() override
    {
        SidebarFixture::SetUp();
        writeNote(QStringLiteral("Altra/Dentro.md"), "dentro");
        writeNote(QStringLiteral("Fuori.md"), "fuori");
        load();
        show();
        view->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(view.get()));
    }

    InlineTextField *startRenamingANewFolder()
    {
        store->createFolder();
        settle();
        return view->renameField();
    }

    void typeAndPress(InlineTextField *field, const QString &text, Qt::Key key)
    {
        field->selectAll();
        // As typed (the key simulator knows only ASCII keys).
        field->insert(text);
        QTest::keyClick(field, key);
        settle();
    }

    // Every file under the notes folder, relative, sorted: what a rename must never lose.
    QStringList files() const
    {
        EXPECT_TRUE(waitForLayout());
        QStringList found;
        QDirIterator it(notesPath(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            found.append(QDir(notesPath()).relativeFilePath(it.next()));
        found.removeAll(QStringLiteral(".quillory.json"));
        found.sort();
        return found;
    }
};

TEST_F(FolderRenameTest, ANewFolderIsNamedInItsHeader)
{
    InlineTextField *field = startRenamingANewFolder();
    ASSERT_NE(field, nullptr);
    EXPECT_TRUE(field->isVisible());
    EXPECT_EQ(field->text(), QStringLiteral("Nuova cartella"));
    const QRect header = rectOf(rows().rowOfFolder(QStringLiteral("Nuova cartella")));
    EXPECT_TRUE(header.contains(field->geometry()));
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->selectedText(), QStringLiteral("Nuova cartella"));

    // A click on the header being renamed leaves it open and unfolded.
    click(rows().rowOfFolder(QStringLiteral("Nuova cartella")));
    EXPECT_TRUE(store->collapsedFolders().isEmpty());

    typeAndPress(field, QStringLiteral("Progetti"), Qt::Key_Return);
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("Progetti"))).isDir());
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("Nuova cartella"))));
    EXPECT_EQ(store->renamingFolder(), std::nullopt);
    EXPECT_EQ(view->renameField(), nullptr);
    EXPECT_TRUE(list().hasFocus());
}

TEST_F(FolderRenameTest, EscapeLeavesTheFolderAsItWas)
{
    store->setRenamingFolder(QStringLiteral("Altra"));
    settle();
    InlineTextField *field = view->renameField();
    ASSERT_NE(field, nullptr);
    typeAndPress(field, QStringLiteral("Diversa"), Qt::Key_Escape);
    EXPECT_EQ(store->renamingFolder(), std::nullopt);
    EXPECT_EQ(store->folders(), QStringList{QStringLiteral("Altra")});
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("Altra/Dentro.md"))));
    EXPECT_EQ(view->renameField(), nullptr);
}

TEST_F(FolderRenameTest, BadNamesLoseNothing)
{
    const QString composed = QStringLiteral("Caff\u00e8");
    const QString decomposed = QStringLiteral("Caffe\u0300");
    for (const QString &name : {QString(), QStringLiteral("   "), QStringLiteral("."), QStringLiteral(".."),
                                QStringLiteral("a/b"), QStringLiteral("Altra"), decomposed}) {
        SCOPED_TRACE(name.toStdString());
        InlineTextField *field = startRenamingANewFolder();
        ASSERT_NE(field, nullptr);
        typeAndPress(field, name, Qt::Key_Return);
        EXPECT_EQ(store->renamingFolder(), std::nullopt);
        // The other folder keeps its name and its note.
        EXPECT_TRUE(QFile::exists(path(QStringLiteral("Altra/Dentro.md"))));
        EXPECT_TRUE(store->folders().contains(QStringLiteral("Altra")));
        for (const QString &folder : store->folders())
            EXPECT_TRUE(QFileInfo(path(folder)).isDir()) << folder.toStdString();
    }
    EXPECT_EQ(files(), (QStringList{QStringLiteral("Altra/Dentro.md"), QStringLiteral("Fuori.md")}));

    // A folder whose name differs only in normalisation is another folder on Linux.
    ASSERT_TRUE(QDir(notesPath()).mkdir(composed));
    store->refreshFromDisk();
    InlineTextField *field = startRenamingANewFolder();
    ASSERT_NE(field, nullptr);
    typeAndPress(field, composed, Qt::Key_Return);
    EXPECT_TRUE(QFileInfo(path(composed)).isDir());
    EXPECT_EQ(store->folders().count(composed), 1);
}

// Grouping notes into a new folder opens its name at once, but the list takes the new folder
// in a turn of its own: with many notes, both in one wait would hold the window too long.
TEST_F(FolderRenameTest, GroupingNamesTheFolderWithoutTakingTheListInTheSameWait)
{
    const std::optional<QString> made = store->createFolder({note(QStringLiteral("Fuori"))});
    ASSERT_TRUE(made);
    EXPECT_LT(rows().rowOfFolder(*made), 0);
    InlineTextField *field = view->renameField();
    ASSERT_NE(field, nullptr);
    ASSERT_EQ(QApplication::focusWidget(), field);

    // Keys typed right after the command, before the list has caught up, name the folder.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Lavori"));
    settle();
    const int header = rows().rowOfFolder(*made);
    ASSERT_GE(header, 0);
    EXPECT_EQ(view->renameField(), field);
    EXPECT_TRUE(field->isVisible());
    EXPECT_TRUE(rectOf(header).contains(field->geometry()));

    QTest::keyClick(field, Qt::Key_Return);
    settle();
    EXPECT_EQ(titlesIn(QStringLiteral("Lavori")), QStringList{QStringLiteral("Fuori")});
    EXPECT_FALSE(QFileInfo::exists(path(*made)));
    EXPECT_EQ(files(), (QStringList{QStringLiteral("Altra/Dentro.md"), QStringLiteral("Lavori/Fuori.md")}));
}
