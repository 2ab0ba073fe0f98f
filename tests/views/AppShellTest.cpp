/*
 * Launches the whole application through its delegate over a temporary home holding two notes. The
 * test then drives the menus, the settings window and the tray menu as the delegate wires them.
 * The settings window is made on first request and reused. A quit from the tray while a note
 * cannot be saved keeps the window up once, with an error shown.
 */
#include "AppActions.h"
#include "AppDelegate.h"
#include "FakePlatform.h"
#include "Keyboard/KeyboardController.h"
#include "MenuBarExtra.h"
#include "NotesStore.h"
#include "QuilloryCommands.h"
#include "TestSupport.h"
#include "Views/ContentView.h"
#include "Views/Settings/SettingsView.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSettings>
#include <QStyle>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

// The launched application over a notes folder with two notes: its menus, settings window and
// tray menu as the delegate wires them.
class AppShellTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The settings file names the notes folder before launch, so the delegate finds the two
        // notes when it starts.
        QSettings(settingsPath(), QSettings::IniFormat).setValue("notesDirectory", home.notesPath());
        ASSERT_TRUE(TestSupport::writeFile(home.notesPath() + u"/Uno.md"_qs, "uno"));
        ASSERT_TRUE(TestSupport::writeFile(home.notesPath() + u"/Due.md"_qs, "due"));
        // The delegate is built with the fixture's members, but it launches only here, after the
        // files exist.
        delegate->applicationDidFinishLaunching();
    }

    void TearDown() override
    {
        // The delegate goes first, so its windows are gone before the style and palette are put
        // back.
        delegate.reset();
        QApplication::setStyle(savedStyle);
        QApplication::setPalette(savedPalette);
    }

    QString settingsPath() const { return home.path() + u"/quillory.ini"_qs; }

    QAction *trayEntry(const char *name) const
    {
        QMenu *menu = delegate->menuBarExtra()->menu();
        // Emitting aboutToShow stands for opening the menu. The entry is then found by object
        // name, and is null if missing.
        Q_EMIT menu->aboutToShow();
        return menu->findChild<QAction *>(QString::fromLatin1(name));
    }

    // These are taken at construction, before the delegate exists, so TearDown restores the state
    // from before the launch.
    QString savedStyle = QApplication::style()->name();
    QPalette savedPalette = QApplication::palette();
    TestSupport::TemporaryHome home;
    FakePlatform platform;
    // It is declared last, so it is built after the home and platform it uses.
    std::unique_ptr<AppDelegate> delegate = std::make_unique<AppDelegate>(settingsPath(), &platform);
};

TEST_F(AppShellTest, LaunchInstallsTheMenusAndOneSettingsWindow)
{
    QStringList titles;
    for (const QAction *menu : delegate->mainWindow()->menuBar()->actions())
        titles.append(menu->text());
    // The titles read in Italian because the test binaries run with an Italian default locale.
    EXPECT_EQ(titles, (QStringList{u"File"_qs, u"Modifica"_qs, u"Vista"_qs, u"Nota"_qs}));

    // No settings window exists until first asked for.
    EXPECT_EQ(delegate->settingsWindow(), nullptr);
    delegate->commands()->action(u"settings"_qs)->trigger();
    SettingsView *settings = delegate->settingsWindow();
    ASSERT_NE(settings, nullptr);
    EXPECT_TRUE(settings->isVisible());
    EXPECT_FALSE(settings->isModal());
    // From the tray too, and always the same window.
    settings->close();
    ASSERT_NE(trayEntry("traySettings"), nullptr);
    trayEntry("traySettings")->trigger();
    // Reopened from the tray after a close, it is the same window object.
    EXPECT_EQ(delegate->settingsWindow(), settings);
    EXPECT_TRUE(settings->isVisible());

    // Closing it while recording ends the recording.
    delegate->keyboard()->toggleRecording(ShortcutAction::search);
    settings->close();
    // Closing the settings window during a shortcut recording leaves no action recording.
    EXPECT_EQ(delegate->keyboard()->recordingAction(), std::nullopt);
}

TEST_F(AppShellTest, QuittingFromTheTrayWhileASaveFailsStaysOnceThenGoes)
{
    NotesStore *store = delegate->store();
    NoteItem *uno = nullptr;
    for (NoteItem *item : store->notes()) {
        if (item->title() == u"Uno")
            uno = item;
    }
    ASSERT_NE(uno, nullptr);
    // The note's text is loaded before its document is edited, and the typed "!" makes it dirty.
    store->ensureLoaded(uno);
    QTextCursor cursor(uno->document()->textDocument());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(u"!"_qs);
    // The note's file becomes a folder: its save fails.
    ASSERT_TRUE(QFile::remove(uno->url()));
    ASSERT_TRUE(QDir().mkdir(uno->url()));
    delegate->mainWindow()->close();

    QAction *quit = trayEntry("trayQuit");
    ASSERT_NE(quit, nullptr);
    // The first quit tries to save and fails, so the main window comes back with its error alert
    // and the note stays dirty.
    quit->trigger();
    EXPECT_TRUE(delegate->mainWindow()->isVisible());
    EXPECT_TRUE(delegate->mainWindow()->errorAlert()->isVisible());
    EXPECT_TRUE(uno->isDirty());
    // A second quit goes: requestQuit answers true only when it quits.
    EXPECT_TRUE(delegate->requestQuit());
}

} // namespace
