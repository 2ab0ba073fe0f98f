/*
 * Checks ContentView, the main window, over a NotesStore that reads a temporary notes folder
 * holding three notes. The fixture writes the files, then builds the store and the window in that
 * order and shows the window. It destroys them in the reverse order. Most tests change store state
 * (error message, pending deletion, multi-selection, search focus) and check that the window's
 * alert, deletion dialog and splitter follow. One test exercises the static initialSize without
 * any window.
 */
#include "Model/AppSettings.h"
#include "Model/NotesStore.h"
#include "Views/AppActions.h"
#include "Views/ContentView.h"
#include "Views/NoteDeletionDialog.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QMessageBox>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The main window over a notes folder with a few notes, shown.
class ContentViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder is set before the store is built so that the store loads these notes.
        settings.setNotesDirectory(home.notesPath());
        for (const char *name : {"Spesa.md", "Idee.txt", "Lavoro.md"})
            ASSERT_TRUE(TestSupport::writeFile(home.notesPath() + u'/' + QString::fromLatin1(name), "x"));
        // Built only after all three files exist, so the store starts with three notes.
        store = std::make_unique<NotesStore>(&settings, &platform);
        window = std::make_unique<ContentView>(store.get(), &settings, &actions);
        window->show();
    }

    void TearDown() override
    {
        // The window goes first because it was built over the store and would otherwise outlive
        // it.
        window.reset();
        store.reset();
    }

    // Finds a note's identifier by title; with no match it returns a null QUuid.
    QUuid id(const QString &title) const
    {
        for (NoteItem *item : store->notes()) {
            if (item->title() == title)
                return item->id();
        }
        return {};
    }

    QString informativeText(QMessageBox *box) const
    {
        // Reaches the message box's informative text through the object name Qt gives that label.
        return box->findChild<QLabel *>(u"qt_msgbox_informativelabel"_qs)->text();
    }

    TestSupport::TemporaryHome home;
    AppSettings settings{home.path() + u"/settings.ini"_qs};
    FakePlatform platform;
    std::unique_ptr<NotesStore> store;
    AppActions actions;
    std::unique_ptr<ContentView> window;
};

TEST_F(ContentViewTest, IsTheMainWindowWithTwoColumns)
{
    // The window is named after the note on show.
    ASSERT_NE(store->selectedItem(), nullptr);
    EXPECT_EQ(window->windowTitle(), store->selectedItem()->title());
    // The same 560 × 320 minimum is the floor in the sizing test below.
    EXPECT_EQ(window->minimumSize(), QSize(560, 320));
    EXPECT_EQ(window->splitter()->count(), 2);
    // Building the window registers it in the shared actions.
    EXPECT_EQ(actions.mainWindow, window.get());

    // Closed, it comes back through the hook it installed; the editor is asked for the focus.
    window->close();
    // The store's editor focus token grows on each focus request, so a larger value after
    // reopening proves a request was made.
    const int token = store->editorFocusToken();
    ASSERT_TRUE(actions.openMainWindow);
    actions.openMainWindow();
    EXPECT_TRUE(window->isVisible());
    EXPECT_GT(store->editorFocusToken(), token);
}

TEST_F(ContentViewTest, AlertShowsTheErrorMessageAndDismissingItClearsTheMessage)
{
    QMessageBox *alert = window->errorAlert();
    EXPECT_FALSE(alert->isVisible());

    store->setErrorMessage(u"Impossibile salvare «<b>Spesa</b>».\nDisco pieno."_qs);
    ASSERT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->text(), u"Si è verificato un problema"_qs);
    // A name from disk reads as it is, never as markup.
    EXPECT_EQ(informativeText(alert), u"Impossibile salvare «<b>Spesa</b>».\nDisco pieno."_qs);
    // The label's plain-text format is what keeps the angle brackets from being read as markup.
    EXPECT_EQ(alert->findChild<QLabel *>(u"qt_msgbox_informativelabel"_qs)->textFormat(), Qt::PlainText);

    // A later failure replaces the message in place.
    store->setErrorMessage(u"Secondo errore."_qs);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_EQ(informativeText(alert), u"Secondo errore."_qs);

    // Dismissing the alert clears the store's message, so setting the same text again counts as a
    // change and shows it anew.
    alert->button(QMessageBox::Ok)->click();
    EXPECT_FALSE(alert->isVisible());
    EXPECT_FALSE(store->errorMessage().has_value());

    // The same text again shows the alert again; Escape dismisses it the same way.
    store->setErrorMessage(u"Secondo errore."_qs);
    ASSERT_TRUE(alert->isVisible());
    QTest::keyClick(alert, Qt::Key_Escape);
    EXPECT_FALSE(alert->isVisible());
    EXPECT_FALSE(store->errorMessage().has_value());

    // Cleared by the model, the alert goes.
    store->setErrorMessage(u"Terzo."_qs);
    // Clearing the message in the model hides an alert it had shown.
    store->setErrorMessage(std::nullopt);
    EXPECT_FALSE(alert->isVisible());
}

TEST_F(ContentViewTest, AnErrorWhileTheWindowIsClosedShowsWhenItReopens)
{
    window->close();
    // The error arrives while the window is hidden, and the alert waits until the window is shown
    // again.
    store->setErrorMessage(u"Impossibile leggere la cartella."_qs);
    EXPECT_FALSE(window->errorAlert()->isVisible());
    window->show();
    EXPECT_TRUE(window->errorAlert()->isVisible());
}

TEST_F(ContentViewTest, DeletionDialogCountsTheNotesItStillNames)
{
    NoteDeletionDialog *dialog = window->noteDeletionDialog();
    struct Case
    {
        QList<QUuid> pending;
        QString title;
        QString message;
    };
    const QString one = u"Potrai recuperarla dal Cestino."_qs;
    const QString many = u"Potrai recuperarle dal Cestino."_qs;
    // One remaining note is named in the title; several are counted; unknown identifiers are
    // dropped before counting. None remaining gives "0 note" with the plural message.
    const QList<Case> cases = {
        {{id(u"Spesa"_qs)}, u"Spostare «Spesa» nel Cestino?"_qs, one},
        {{id(u"Spesa"_qs), id(u"Idee"_qs), id(u"Lavoro"_qs)}, u"Spostare 3 note nel Cestino?"_qs, many},
        // Notes gone meanwhile are skipped.
        {{QUuid::createUuid(), id(u"Idee"_qs)}, u"Spostare «Idee» nel Cestino?"_qs, one},
        {{QUuid::createUuid()}, u"Spostare 0 note nel Cestino?"_qs, many},
    };
    for (const Case &c : cases) {
        // A non-empty pending list opens the dialog and an empty one closes it.
        store->setPendingNoteDeletion(c.pending);
        ASSERT_TRUE(dialog->isVisible());
        EXPECT_EQ(dialog->text(), c.title);
        EXPECT_EQ(informativeText(dialog), c.message);
        store->setPendingNoteDeletion({});
        EXPECT_FALSE(dialog->isVisible());
    }
    EXPECT_EQ(dialog->trashButton()->text(), u"Sposta nel Cestino"_qs);
    EXPECT_EQ(dialog->cancelButton()->text(), u"Annulla"_qs);
}

TEST_F(ContentViewTest, ConfirmingHandsOnTheNotesAndEndsAMultiSelection)
{
    NoteDeletionDialog *dialog = window->noteDeletionDialog();
    QSignalSpy trashed(dialog, &NoteDeletionDialog::trashRequested);
    const QList<QUuid> three = {id(u"Spesa"_qs), id(u"Idee"_qs), id(u"Lavoro"_qs)};

    // Return answers the default button.
    store->setMultiSelection(three);
    store->setPendingNoteDeletion(three);
    QTest::keyClick(dialog, Qt::Key_Return);
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_TRUE(store->pendingNoteDeletion().isEmpty());
    EXPECT_TRUE(store->multiSelection().isEmpty());
    ASSERT_EQ(trashed.size(), 1);
    // The signal carries the notes as NoteItem pointers, with the first matching the first
    // identifier in the pending list.
    const auto notes = trashed.takeFirst().at(0).value<QList<NoteItem *>>();
    ASSERT_EQ(notes.size(), 3);
    EXPECT_EQ(notes.at(0)->title(), u"Spesa"_qs);

    // A single note leaves the (empty) multi-selection alone.
    QSignalSpy multiSelection(store.get(), &NotesStore::multiSelectionChanged);
    store->setPendingNoteDeletion({id(u"Idee"_qs)});
    dialog->trashButton()->click();
    // takeFirst emptied the spy, so a size of 1 means exactly one new request.
    EXPECT_EQ(trashed.size(), 1);
    EXPECT_EQ(multiSelection.size(), 0);
}

TEST_F(ContentViewTest, CancellingOrClosingTheDeletionDialogMovesNothing)
{
    NoteDeletionDialog *dialog = window->noteDeletionDialog();
    QSignalSpy trashed(dialog, &NoteDeletionDialog::trashRequested);
    // Cancelling by the button and by Escape must each clear the pending list.
    for (const bool byEscape : {false, true}) {
        store->setPendingNoteDeletion({id(u"Spesa"_qs)});
        if (byEscape)
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            dialog->cancelButton()->click();
        EXPECT_FALSE(dialog->isVisible());
        EXPECT_TRUE(store->pendingNoteDeletion().isEmpty());
    }
    EXPECT_EQ(trashed.size(), 0);
    // Nothing reached the trash: all three notes are still in the store.
    EXPECT_EQ(store->notes().size(), 3);
}

TEST_F(ContentViewTest, AskingForTheSearchFieldBringsACollapsedSidebarBack)
{
    QSplitter *splitter = window->splitter();
    // A width of 0 for the first pane is the collapsed sidebar.
    splitter->setSizes({0, 900});
    ASSERT_EQ(splitter->sizes().at(0), 0);
    store->requestSearchFocus();
    EXPECT_GT(splitter->sizes().at(0), 0);
}

// The first size keeps 940 × 620 where the screen's free area holds it with the window's frame,
// and never leaves the tool bar or the status bar off a smaller screen.
TEST(ContentViewSizeTest, TheFirstSizeFitsTheScreen)
{
    struct Case
    {
        QSize available;
        QSize size;
    };
    // Screens that hold 940 × 620 keep it. An 800 × 500 area cannot, so the size drops to 784 ×
    // 460, still above the minimum. A 500 × 300 area gives the 560 × 320 minimum. An empty size
    // gives the default.
    const Case cases[] = {
        {{1920, 1050}, {940, 620}},
        {{1280, 690}, {940, 620}},
        // 1600 × 1000 pixels at a scale of 2, without panels.
        {{800, 500}, {784, 460}},
        // Smaller than the window can go: its minimum size wins.
        {{500, 300}, {560, 320}},
        {{}, {940, 620}},
    };
    for (const Case &c : cases) {
        const QSize size = ContentView::initialSize(c.available);
        EXPECT_EQ(size, c.size) << c.available.width() << "x" << c.available.height();
    }
}

} // namespace
