#include "App/AppDelegate.h"
#include "Model/AppSettings.h"
#include "Model/NotesStore.h"
#include "Views/AppActions.h"
#include "Views/ContentView.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QStyle>
#include <QTextCursor>
#include <QTest>
#include <QTextDocument>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// A delegate over a settings file that points at a temporary notes folder with two notes.
class AppDelegateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QSettings(settingsPath(), QSettings::IniFormat).setValue("notesDirectory", home.notesPath());
        ASSERT_TRUE(TestSupport::writeFile(home.notesPath() + u"/Uno.md"_qs, "uno"));
        ASSERT_TRUE(TestSupport::writeFile(home.notesPath() + u"/Due.md"_qs, "due"));
    }

    void TearDown() override
    {
        delegate.reset();
        QApplication::setStyle(savedStyle);
        QApplication::setPalette(savedPalette);
    }

    QString settingsPath() const { return home.path() + u"/quillory.ini"_qs; }

    NoteItem *note(const QString &title) const
    {
        for (NoteItem *item : delegate->store()->notes()) {
            if (item->title() == title)
                return item;
        }
        return nullptr;
    }

    // Types at the end of a note's text, as a user would.
    void edit(const QString &title, const QString &text)
    {
        NoteItem *item = note(title);
        ASSERT_NE(item, nullptr);
        delegate->store()->ensureLoaded(item);
        ASSERT_NE(item->document(), nullptr);
        QTextCursor cursor(item->document()->textDocument());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(text);
        ASSERT_TRUE(item->isDirty());
    }

    // The note's file becomes a folder: its next save fails.
    void breakFile(const QString &title)
    {
        const QString path = note(title)->url();
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(QDir().mkdir(path));
    }

    // Lets the refresh that activation asked for start (a moment later, on the fake clock) on
    // another thread, and be merged.
    void waitForRefresh()
    {
        NotesStore *store = delegate->store();
        platform.advance(NotesStore::backgroundRefreshDelay);
        while (store->isRefreshingInBackground()) {
            QSignalSpy finished(store, &NotesStore::backgroundRefreshFinished);
            ASSERT_TRUE(finished.wait(5000));
        }
    }

    QByteArray file(const QString &name) const { return TestSupport::readFile(home.notesPath() + u'/' + name); }

    QString savedStyle = QApplication::style()->name();
    QPalette savedPalette = QApplication::palette();
    TestSupport::TemporaryHome home;
    FakePlatform platform;
    std::unique_ptr<AppDelegate> delegate = std::make_unique<AppDelegate>(settingsPath(), &platform);
};

TEST_F(AppDelegateTest, MakesEachObjectOnceFromTheSettingsFile)
{
    NotesStore *store = delegate->store();
    EXPECT_EQ(store->settings(), delegate->settings());
    EXPECT_EQ(delegate->settings()->notesDirectory(), home.notesPath());
    EXPECT_EQ(store->notes().size(), 2);
    EXPECT_EQ(store->editorAccess(), delegate->actions());
    EXPECT_EQ(delegate->store(), store);

    ContentView *window = delegate->mainWindow();
    EXPECT_EQ(delegate->mainWindow(), window);
    EXPECT_EQ(window->size(), ContentView::initialSize(window->screen()->availableGeometry().size()));
    EXPECT_EQ(window->splitter()->count(), 2);
}

TEST_F(AppDelegateTest, LaunchAppliesTheAppearanceAndShowsTheWindowWithTheEditorFocusHook)
{
    delegate->applicationDidFinishLaunching();
    EXPECT_EQ(QApplication::style()->name(), QStringLiteral("fusion"));
    EXPECT_TRUE(delegate->mainWindow()->isVisible());
    EXPECT_EQ(delegate->actions()->mainWindow, delegate->mainWindow());

    const int token = delegate->store()->editorFocusToken();
    ASSERT_TRUE(delegate->actions()->focusEditor);
    delegate->actions()->focusEditor();
    EXPECT_EQ(delegate->store()->editorFocusToken(), token + 1);

    // Closing the window keeps it, and showing it again reopens the same one.
    delegate->mainWindow()->close();
    delegate->actions()->showMainWindow();
    EXPECT_TRUE(delegate->mainWindow()->isVisible());
}

TEST_F(AppDelegateTest, DeactivationSavesEveryEditAndActivationRereadsTheFolder)
{
    edit(u"Uno"_qs, u"!"_qs);
    edit(u"Due"_qs, u"?"_qs);
    delegate->applicationStateChanged(Qt::ApplicationActive);
    delegate->applicationStateChanged(Qt::ApplicationInactive);
    // Written at once beside the window, without the half-second autosave (the clock is fake).
    EXPECT_TRUE(QTest::qWaitFor([this] { return !note(u"Uno"_qs)->isDirty() && !note(u"Due"_qs)->isDirty(); }, 20000));
    EXPECT_EQ(file(u"Uno.md"_qs), QByteArray("uno!"));
    EXPECT_EQ(file(u"Due.md"_qs), QByteArray("due?"));

    ASSERT_TRUE(TestSupport::writeFile(home.notesPath() + u"/Tre.md"_qs, "tre"));
    delegate->applicationStateChanged(Qt::ApplicationActive);
    waitForRefresh();
    EXPECT_NE(note(u"Tre"_qs), nullptr);
}

TEST_F(AppDelegateTest, QuittingWritesEveryEditedNoteFirst)
{
    edit(u"Uno"_qs, u"!"_qs);
    edit(u"Due"_qs, u"?"_qs);
    EXPECT_TRUE(delegate->requestQuit());
    EXPECT_EQ(file(u"Uno.md"_qs), QByteArray("uno!"));
    EXPECT_EQ(file(u"Due.md"_qs), QByteArray("due?"));
}

// The process ends right after finishForExit(), without tearing the settings down: a setting
// changed just before the quit is in the file by then.
TEST_F(AppDelegateTest, TheQuitWaitsForTheLastSettingToReachTheFile)
{
    delegate->settings()->setFontSize(21);
    delegate->settings()->setWrapLines(false);
    EXPECT_TRUE(delegate->requestQuit());
    delegate->finishForExit();
    const QByteArray stored = TestSupport::readFile(settingsPath());
    EXPECT_TRUE(stored.contains("fontSize=21")) << stored.toStdString();
    EXPECT_TRUE(stored.contains("wrapLines=false")) << stored.toStdString();
}

TEST_F(AppDelegateTest, QuittingWithAnEditThatCannotBeWrittenShowsTheAlertAndStaysUntilAskedAgain)
{
    edit(u"Uno"_qs, u"!"_qs);
    edit(u"Due"_qs, u"?"_qs);
    breakFile(u"Uno"_qs);
    ContentView *window = delegate->mainWindow();
    window->show();
    window->close();

    EXPECT_FALSE(delegate->requestQuit());
    // The other note was still written; the failed one keeps its edits and is named.
    EXPECT_EQ(file(u"Due.md"_qs), QByteArray("due?"));
    EXPECT_TRUE(note(u"Uno"_qs)->isDirty());
    ASSERT_TRUE(delegate->store()->errorMessage().has_value());
    EXPECT_TRUE(delegate->store()->errorMessage()->startsWith(u"Impossibile salvare «Uno».\n"_qs));
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->errorAlert()->isVisible());

    // The user has seen the alert; asking again quits.
    EXPECT_EQ(window->errorAlert()->button(QMessageBox::Ok)->text(), u"OK"_qs);
    window->errorAlert()->button(QMessageBox::Ok)->click();
    EXPECT_TRUE(delegate->requestQuit());
}

TEST_F(AppDelegateTest, TheReasonForARefusedQuitComesOnTopOfTheWindowWithTheKeyboard)
{
    edit(u"Uno"_qs, u"!"_qs);
    breakFile(u"Uno"_qs);
    delegate->applicationDidFinishLaunching();
    ContentView *window = delegate->mainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));

    // Asked with Ctrl+Q: the key just pressed does not hold the alert back as typing would.
    QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(note(u"Uno"_qs)->isDirty());
    QMessageBox *alert = window->errorAlert();
    ASSERT_TRUE(alert->isVisible());
    EXPECT_EQ(alert->windowHandle()->transientParent(), window->windowHandle());
    EXPECT_TRUE(QTest::qWaitForWindowActive(alert));
}

TEST_F(AppDelegateTest, AQuitRefusedEarlierWarnsAgainOnceEverythingWasWrittenInBetween)
{
    edit(u"Uno"_qs, u"!"_qs);
    breakFile(u"Uno"_qs);
    EXPECT_FALSE(delegate->requestQuit());
    // The user repairs the cause and the edits are written, say on leaving the application.
    ASSERT_TRUE(QDir().rmdir(note(u"Uno"_qs)->url()));
    EXPECT_TRUE(delegate->saveAllNotes());
    EXPECT_EQ(file(u"Uno.md"_qs), QByteArray("uno!"));

    edit(u"Uno"_qs, u"?"_qs);
    breakFile(u"Uno"_qs);
    EXPECT_FALSE(delegate->requestQuit());
}

TEST_F(AppDelegateTest, ANotesFolderThatCannotBeReadShowsTheAlertAtLaunch)
{
    // A file where the folder should be.
    const QString notFolder = home.path() + u"/Note"_qs;
    ASSERT_TRUE(TestSupport::writeFile(notFolder, "x"));
    QSettings(settingsPath(), QSettings::IniFormat).setValue("notesDirectory", notFolder);
    delegate = std::make_unique<AppDelegate>(settingsPath(), &platform);

    delegate->applicationDidFinishLaunching();
    EXPECT_TRUE(delegate->store()->notes().isEmpty());
    ASSERT_TRUE(delegate->store()->errorMessage().has_value());
    EXPECT_TRUE(delegate->store()->errorMessage()->startsWith(u"Impossibile leggere la cartella «%1».\n"_qs.arg(notFolder)));
    EXPECT_TRUE(delegate->mainWindow()->errorAlert()->isVisible());
}

TEST_F(AppDelegateTest, ANoteDeletedOutsideWhileBeingEditedKeepsItsEdits)
{
    delegate->store()->setSelectedID(note(u"Uno"_qs)->id());
    edit(u"Uno"_qs, u"!"_qs);
    ASSERT_TRUE(QFile::remove(home.notesPath() + u"/Uno.md"_qs));
    delegate->applicationStateChanged(Qt::ApplicationActive);
    waitForRefresh();
    // Written back beside the window.
    delegate->store()->finishSavesInFlight();
    EXPECT_EQ(file(u"Uno.md"_qs), QByteArray("uno!"));
}

} // namespace
