/*
 * Tests the services around the model. A second launch on the same socket hands off to the first
 * instead of starting. Termination signals arrive as main-loop events. The interface locale is
 * built from a language list and a region. The shared actions object follows the editor on screen
 * and toggles the main window.
 */
#include "AppActions.h"
#include "InterfaceLocale.h"
#include "SingleInstance.h"
#include "TestSupport.h"
#include "UnixSignalWatcher.h"

#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QFile>
#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <gtest/gtest.h>

namespace {

TEST(SingleInstanceTest, ASecondLaunchAsksTheFirstToShowItsWindow)
{
    QTemporaryDir runtime;
    // Each test's socket lives in its own temporary folder, so runs cannot collide.
    const QString socket = runtime.filePath(u"quillory.socket"_qs);
    SingleInstance first(socket);
    // The first instance finds no listener, so it does not hand off.
    ASSERT_FALSE(first.handOffToRunningInstance());
    QSignalSpy shown(&first, &SingleInstance::showRequested);

    SingleInstance second(socket);
    EXPECT_TRUE(second.handOffToRunningInstance());
    // The request reaches the first instance through the event loop, hence the wait on the spy.
    EXPECT_TRUE(shown.wait(5000));
}

TEST(SingleInstanceTest, ASocketLeftByAnInstanceThatEndedBadlyIsTakenOver)
{
    QTemporaryDir runtime;
    const QString socket = runtime.filePath(u"quillory.socket"_qs);
    {
        // What a crashed instance leaves: a bound socket nobody listens on.
        sockaddr_un address = {};
        address.sun_family = AF_UNIX;
        // Copying one byte less than sun_path keeps the zeroed last byte as terminator, even for a
        // long path.
        std::strncpy(address.sun_path, QFile::encodeName(socket).constData(), sizeof address.sun_path - 1);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // Binding creates the socket file, and closing without listen leaves that file with nobody
        // accepting.
        ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        ::close(fd);
    }
    SingleInstance instance(socket);
    // The left-over socket is not taken for a running instance: this launch goes on and listens in
    // its place.
    EXPECT_FALSE(instance.handOffToRunningInstance());
    EXPECT_TRUE(instance.isListening());
    // A later launch now does find a listener, which shows the takeover.
    EXPECT_TRUE(SingleInstance(socket).handOffToRunningInstance());
}

TEST(UnixSignalWatcherTest, TurnsTerminationSignalsIntoEventsOfTheMainLoop)
{
    UnixSignalWatcher watcher;
    QSignalSpy received(&watcher, &UnixSignalWatcher::signalReceived);
    // Each signal is raised and must arrive before the next, carrying its own number.
    for (const int signalNumber : {SIGTERM, SIGINT, SIGHUP}) {
        ASSERT_EQ(::raise(signalNumber), 0);
        ASSERT_TRUE(received.wait(5000));
        EXPECT_EQ(received.takeFirst().at(0).toInt(), signalNumber);
    }
}

TEST(InterfaceLocaleTest, IsTheInterfaceLanguageWithTheUsersRegion)
{
    EXPECT_EQ(InterfaceLocale::identifier({u"it"_qs}, {}), u"it"_qs);
    EXPECT_EQ(InterfaceLocale::identifier({u"it"_qs}, u"US"_qs), u"it_US"_qs);
    EXPECT_EQ(InterfaceLocale::identifier({}, u"CH"_qs), u"it_CH"_qs);
    EXPECT_EQ(InterfaceLocale::make().language(), QLocale::Italian);
}

TEST(AppActionsTest, TellsTheModelWhatTheEditorOnScreenShowsAndForgetsADestroyedEditor)
{
    AppActions &actions = AppActions::shared();
    EXPECT_EQ(actions.shownDocument(), nullptr);
    {
        QPlainTextEdit editor(u"uno 😀 due"_qs);
        actions.editor = &editor;
        QTextCursor cursor = editor.textCursor();
        // Positions 4 to 6 cover the emoji, which takes two UTF-16 units, so the range is {4, 2}.
        cursor.setPosition(4);
        cursor.setPosition(6, QTextCursor::KeepAnchor);
        editor.setTextCursor(cursor);
        EXPECT_EQ(actions.shownDocument(), editor.document());
        EXPECT_EQ(actions.selectedRange(), (TextRange{4, 2}));
    }
    // The editor went out of scope, and shownDocument is null again instead of reading a destroyed
    // editor.
    EXPECT_EQ(actions.shownDocument(), nullptr);
}

TEST(AppActionsTest, ToggleMinimisesTheFrontWindowAndOtherwiseShowsIt)
{
    AppActions &actions = AppActions::shared();
    QWidget window;
    actions.mainWindow = &window;
    int focusRequests = 0;
    actions.focusEditor = [&focusRequests] { ++focusRequests; };

    window.showMinimized();
    // Restoring a minimised window also asks focusEditor once.
    actions.toggleMainWindow();
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(focusRequests, 1);

    window.activateWindow();
    // The minimise half is checked only when the window really became active, which an offscreen
    // session may not grant.
    if (QTest::qWaitForWindowActive(&window) && QGuiApplication::applicationState() == Qt::ApplicationActive) {
        actions.toggleMainWindow();
        EXPECT_TRUE(window.isMinimized());
    }
    // actions is shared by every test, so the callback that captures a local counter is cleared
    // before the counter goes.
    actions.focusEditor = nullptr;
}

} // namespace
