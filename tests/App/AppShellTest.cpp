#include "App/AppDelegate.h"
#include "App/MenuBarExtra.h"
#include "App/QuilloryCommands.h"
#include "Keyboard/KeyboardController.h"
#include "Model/NotesStore.h"
#include "Views/AppActions.h"
#include "Views/ContentView.h"
#include "Views/Detail/Find/FindController.h"
#include "Views/Settings/SettingsView.h"
#include "Views/Shared/Theme.h"
#include "Views/Sidebar/SearchField.h"
#include "Views/Sidebar/SidebarView.h"
#include "tests/support/AccessibilityWalk.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSet>
#include <QSettings>
#include <QSplitter>
#include <QTabWidget>
#include <QTest>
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
        QSettings(settingsPath(), QSettings::IniFormat).setValue("notesDirectory", home.notesPath());
        ASSERT_TRUE(TestSupport::writeFile(home.notesPath() + u"/Uno.md"_qs, "uno"));
        ASSERT_TRUE(TestSupport::writeFile(home.notesPath() + u"/Due.md"_qs, "due"));
        delegate->applicationDidFinishLaunching();
    }

    void TearDown() override
    {
        delegate.reset();
        QApplication::setStyle(savedStyle);
        QApplication::setPalette(savedPalette);
    }

    QString settingsPath() const { return home.path() + u"/quillory.ini"_qs; }

    QAction *trayEntry(const char *name) const
    {
        QMenu *menu = delegate->menuBarExtra()->menu();
        Q_EMIT menu->aboutToShow();
        return menu->findChild<QAction *>(QString::fromLatin1(name));
    }

    QString savedStyle = QApplication::style()->name();
    QPalette savedPalette = QApplication::palette();
    TestSupport::TemporaryHome home;
    FakePlatform platform;
    std::unique_ptr<AppDelegate> delegate = std::make_unique<AppDelegate>(settingsPath(), &platform);
};

TEST_F(AppShellTest, LaunchInstallsTheMenusAndOneSettingsWindow)
{
    QStringList titles;
    for (const QAction *menu : delegate->mainWindow()->menuBar()->actions())
        titles.append(menu->text());
    EXPECT_EQ(titles, (QStringList{u"File"_qs, u"Modifica"_qs, u"Vista"_qs, u"Nota"_qs}));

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
    EXPECT_EQ(delegate->settingsWindow(), settings);
    EXPECT_TRUE(settings->isVisible());

    // Closing it while recording ends the recording.
    delegate->keyboard()->toggleRecording(ShortcutAction::search);
    settings->close();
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
    quit->trigger();
    EXPECT_TRUE(delegate->mainWindow()->isVisible());
    EXPECT_TRUE(delegate->mainWindow()->errorAlert()->isVisible());
    EXPECT_TRUE(uno->isDirty());
    // A second quit goes: requestQuit answers true only when it quits.
    EXPECT_TRUE(delegate->requestQuit());
}

// The platform's sidebar command: the entry names what it does, the key works in the window,
// the width comes back with the sidebar, and asking for the search field brings it back too.
TEST_F(AppShellTest, TheSidebarCommandHidesAndShowsTheSidebar)
{
    ContentView *window = delegate->mainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QAction *entry = delegate->commands()->action(u"toggleSidebar"_qs);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(delegate->commands()->menu(u"viewMenu"_qs)->actions().value(0), entry);
    EXPECT_EQ(entry->shortcut(), QKeySequence(Qt::META | Qt::CTRL | Qt::Key_S));
    EXPECT_EQ(entry->text(), u"Nascondi barra laterale"_qs);
    QSplitter *splitter = window->splitter();
    splitter->setSizes({300, splitter->width() - 300});
    const int width = splitter->sizes().at(0);

    QTest::keyClick(window, Qt::Key_S, Qt::MetaModifier | Qt::ControlModifier);
    EXPECT_EQ(splitter->sizes().at(0), 0);
    EXPECT_EQ(entry->text(), u"Mostra barra laterale"_qs);
    QTest::keyClick(window, Qt::Key_S, Qt::MetaModifier | Qt::ControlModifier);
    EXPECT_EQ(splitter->sizes().at(0), width);
    EXPECT_EQ(entry->text(), u"Nascondi barra laterale"_qs);

    // Collapsed with the splitter, the entry offers to show it; Ctrl+K brings it back.
    splitter->setSizes({0, splitter->width()});
    Q_EMIT splitter->splitterMoved(0, 1);
    EXPECT_EQ(entry->text(), u"Mostra barra laterale"_qs);
    delegate->store()->requestSearchFocus();
    EXPECT_EQ(splitter->sizes().at(0), width);
    EXPECT_EQ(entry->text(), u"Nascondi barra laterale"_qs);
}

// A recent note chosen from the tray while the sidebar's search has the keys: the window shows
// that note and the editor takes the keys.
TEST_F(AppShellTest, ARecentNoteFromTheTrayPutsTheKeysInTheEditor)
{
    ContentView *window = delegate->mainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    auto *sidebar = static_cast<SidebarView *>(window->sidebar());
    delegate->store()->requestSearchFocus();
    QTest::keyClicks(sidebar->searchField()->lineEdit(), u"Uno"_qs);
    ASSERT_TRUE(QTest::qWaitFor([sidebar] { return sidebar->searchField()->lineEdit()->hasFocus(); }, 1000));

    QMenu *menu = delegate->menuBarExtra()->menu();
    Q_EMIT menu->aboutToShow();
    QAction *due = nullptr;
    for (QAction *action : menu->findChildren<QAction *>(u"trayRecentNote"_qs)) {
        if (action->text() == u"Due")
            due = action;
    }
    ASSERT_NE(due, nullptr);
    due->trigger();
    QCoreApplication::processEvents();
    ASSERT_NE(delegate->store()->selectedItem(), nullptr);
    EXPECT_EQ(delegate->store()->selectedItem()->title(), u"Due"_qs);
    EXPECT_TRUE(delegate->store()->searchQuery().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([] { return qobject_cast<QPlainTextEdit *>(QApplication::focusWidget()); }, 1000))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
    EXPECT_EQ(QApplication::focusWidget(), delegate->actions()->editor);
}

// The settings window closes from the keyboard, as other windows of the desktop do.
TEST_F(AppShellTest, TheSettingsWindowClosesWithEscapeAndCtrlW)
{
    for (const QKeyCombination key : {QKeyCombination(Qt::Key_Escape), Qt::CTRL | Qt::Key_W}) {
        delegate->commands()->action(u"settings"_qs)->trigger();
        SettingsView *settings = delegate->settingsWindow();
        ASSERT_TRUE(settings->isVisible());
        // Pressed in one of its controls, which has no use for the key.
        QWidget *control = settings->findChild<QTabWidget *>()->currentWidget()->findChild<QAbstractButton *>();
        ASSERT_NE(control, nullptr);
        QTest::keyClick(control, key.key(), key.keyboardModifiers());
        EXPECT_FALSE(settings->isVisible()) << QKeySequence(key).toString().toStdString();
    }
}

// Every control of the main window, in each of its states, of the find bar and of every tab of
// the settings says what it is to a screen reader.
TEST_F(AppShellTest, EveryControlHasANameForScreenReaders)
{
    using AccessibilityWalk::unnamedControls;
    ASSERT_TRUE(TestSupport::writeFile(home.notesPath() + u"/Tre.md"_qs, "tre"));
    ASSERT_TRUE(QDir(home.notesPath()).mkdir(u"Idee"_qs));
    ASSERT_TRUE(TestSupport::writeFile(home.notesPath() + u"/Idee/Quattro.md"_qs, "quattro"));
    NotesStore *store = delegate->store();
    store->refreshFromDisk();
    ContentView *window = delegate->mainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QCoreApplication::processEvents();
    EXPECT_EQ(unnamedControls(window), QStringList()) << "a note";

    // The list's rows as a screen reader reads them: a folder header says it is a folder, a
    // note row says the note's title, the date heading ("Oggi") its date.
    QAccessibleInterface *list = QAccessible::queryAccessibleInterface(window->findChild<QWidget *>(u"sidebarList"_qs));
    ASSERT_NE(list, nullptr);
    QStringList rows;
    for (int child = 0; child < list->childCount(); ++child)
        rows.append(list->child(child)->text(QAccessible::Name));
    rows.sort();
    EXPECT_EQ(rows, (QStringList{u"Cartella Idee"_qs, u"Due"_qs, u"Oggi"_qs, u"Quattro"_qs, u"Tre"_qs, u"Uno"_qs}));

    delegate->find()->show(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(unnamedControls(window), QStringList()) << "find and replace";
    delegate->find()->close();

    QList<QUuid> ids;
    for (const NoteItem *note : store->notes())
        ids.append(note->id());
    store->setMultiSelection(ids);
    QCoreApplication::processEvents();
    EXPECT_EQ(unnamedControls(window), QStringList()) << "selection panel";
    store->setMultiSelection(ids.mid(0, 2));
    store->showDiff();
    QCoreApplication::processEvents();
    EXPECT_EQ(unnamedControls(window), QStringList()) << "comparison";

    delegate->commands()->action(u"settings"_qs)->trigger();
    SettingsView *settings = delegate->settingsWindow();
    auto *tabs = settings->findChild<QTabWidget *>();
    ASSERT_NE(tabs, nullptr);
    for (int tab = 0; tab < tabs->count(); ++tab) {
        tabs->setCurrentIndex(tab);
        QCoreApplication::processEvents();
        EXPECT_EQ(unnamedControls(settings), QStringList()) << tabs->tabText(tab).toStdString();
    }
}

// Tab walks the sidebar and the toolbar as they read, reaching every button, and a control that
// has the focus looks different from the same control without it, in either palette.
TEST_F(AppShellTest, TabReachesEveryButtonInReadingOrderAndTheFocusShows)
{
    ContentView *window = delegate->mainWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    const QStringList wanted = {u"searchField"_qs,     u"newNoteButton"_qs, u"sidebarList"_qs,   u"notesFolderButton"_qs,
                                u"newFolderButton"_qs, u"titleButton"_qs,   u"formatMenu"_qs,    u"previewToggle"_qs,
                                u"copyButton"_qs};
    for (const QPalette &palette : {Theme::lightPalette(), Theme::darkPalette()}) {
        QApplication::setPalette(palette);
        auto *sidebar = static_cast<SidebarView *>(window->sidebar());
        sidebar->searchField()->lineEdit()->setFocus(Qt::TabFocusReason);
        QStringList reached;
        QSet<QWidget *> seen;
        for (int step = 0; step < 40 && reached.size() < wanted.size(); ++step) {
            QWidget *focused = QApplication::focusWidget();
            ASSERT_NE(focused, nullptr);
            if (wanted.contains(focused->objectName()) && !seen.contains(focused)) {
                seen.insert(focused);
                reached.append(focused->objectName());
                if (focused->objectName() != u"sidebarList" && focused->objectName() != u"searchField") {
                    const QImage withFocus = focused->grab().toImage();
                    focused->clearFocus();
                    QCoreApplication::processEvents();
                    const QImage without = focused->grab().toImage();
                    EXPECT_NE(withFocus, without) << focused->objectName().toStdString() << " shows no focus";
                    focused->setFocus(Qt::TabFocusReason);
                }
            }
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        EXPECT_EQ(reached, wanted);
    }
}

} // namespace
