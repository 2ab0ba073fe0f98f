#include "LaterLaunch.h"
#include "App/InterfaceLocale.h"
#include "App/UnixSignalWatcher.h"
#include "Views/AppActions.h"
#include "tests/support/TestSupport.h"

#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QFile>
#include <csignal>
#include <cstring>
#include <future>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <gtest/gtest.h>

namespace {

using HandOff = SingleInstance::HandOff;
using namespace std::chrono_literals;

sockaddr_un addressOf(const QString &path)
{
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, QFile::encodeName(path).constData(), sizeof address.sun_path - 1);
    return address;
}

// A socket of ours, closed on the way out; bound under a path when given one.
struct Socket
{
    explicit Socket(const QString &path = {})
        : fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0))
    {
        const sockaddr_un address = addressOf(path);
        bound = !path.isEmpty() && ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    }
    ~Socket() { ::close(fd); }
    Q_DISABLE_COPY_MOVE(Socket)

    // Listens as a running instance does, with room for one connection waiting to be taken.
    bool listen() const { return bound && ::listen(fd, 1) == 0; }
    // 0, or why the connection was not made.
    int connect(const QString &path) const
    {
        const sockaddr_un address = addressOf(path);
        return ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0 ? 0 : errno;
    }

    const int fd;
    bool bound = false;
};

TEST(SingleInstanceTest, ASecondLaunchAsksTheFirstToShowItsWindow)
{
    QTemporaryDir runtime;
    const QString socket = runtime.filePath(u"quillory.socket"_qs);
    SingleInstance first(socket);
    ASSERT_EQ(first.handOffToRunningInstance(), HandOff::runAlone);
    QSignalSpy shown(&first, &SingleInstance::showRequested);

    EXPECT_EQ(launchAgain(socket), HandOff::handedOff);
    EXPECT_EQ(shown.count(), 1);
}

TEST(SingleInstanceTest, ASocketLeftByAnInstanceThatEndedBadlyIsTakenOver)
{
    QTemporaryDir runtime;
    const QString socket = runtime.filePath(u"quillory.socket"_qs);
    // What a crashed instance leaves: a bound socket nobody listens on.
    ASSERT_TRUE(Socket(socket).bound);
    SingleInstance instance(socket);
    EXPECT_EQ(instance.handOffToRunningInstance(), HandOff::runAlone);
    EXPECT_TRUE(instance.isListening());
    EXPECT_EQ(launchAgain(socket), HandOff::handedOff);
}

// An instance that holds the socket but does not answer (stopped, or busy) is reported as such
// once the wait is over, and the launch neither starts a second instance nor hangs: not while
// the instance's queue of connections has room, and not once earlier launches have filled it.
TEST(SingleInstanceTest, ALaunchGivesUpOnAnInstanceThatDoesNotAnswer)
{
    QTemporaryDir runtime;
    const QString socket = runtime.filePath(u"quillory.socket"_qs);

    // Busy: a real instance whose event loop does not run while it is asked.
    {
        SingleInstance busy(socket);
        ASSERT_EQ(busy.handOffToRunningInstance(), HandOff::runAlone);
        SingleInstance launch(socket, 200ms);
        EXPECT_EQ(launch.handOffToRunningInstance(), HandOff::notAnswering);
        EXPECT_FALSE(launch.isListening());
    }

    // Stopped: nothing accepts the connections; they wait in its queue until it is full.
    const Socket stopped(socket);
    ASSERT_TRUE(stopped.listen());
    for (int launch = 0; launch < 4; ++launch)
        EXPECT_EQ(SingleInstance(socket, 200ms).handOffToRunningInstance(), HandOff::notAnswering) << launch;
    EXPECT_TRUE(QFile::exists(socket));
    // The last launches met a full queue, where a connection waits for room.
    EXPECT_EQ(Socket().connect(socket), EAGAIN);
}

// An instance that ends while a launch asks it closes the connection without a reply: the
// launch finds the name free and becomes the running instance.
TEST(SingleInstanceTest, ALaunchWhileTheInstanceEndsTakesItsPlace)
{
    QTemporaryDir runtime;
    const QString socket = runtime.filePath(u"quillory.socket"_qs);
    auto ending = std::make_unique<Socket>(socket);
    ASSERT_TRUE(ending->listen());
    std::future<bool> launch = std::async(std::launch::async, [socket] {
        SingleInstance instance(socket, 10s);
        return instance.handOffToRunningInstance() == HandOff::runAlone && instance.isListening();
    });
    // The launch's connection waits to be taken; the instance ends instead.
    pollfd pending = {ending->fd, POLLIN, 0};
    ASSERT_EQ(::poll(&pending, 1, 10000), 1);
    ASSERT_TRUE(QFile::remove(socket));
    ending.reset();
    EXPECT_TRUE(launch.get());
}

TEST(UnixSignalWatcherTest, TurnsTerminationSignalsIntoEventsOfTheMainLoop)
{
    UnixSignalWatcher watcher;
    QSignalSpy received(&watcher, &UnixSignalWatcher::signalReceived);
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
    AppActions actions;
    EXPECT_EQ(actions.shownDocument(), nullptr);
    {
        QPlainTextEdit editor(u"uno 😀 due"_qs);
        actions.editor = &editor;
        QTextCursor cursor = editor.textCursor();
        cursor.setPosition(4);
        cursor.setPosition(6, QTextCursor::KeepAnchor);
        editor.setTextCursor(cursor);
        EXPECT_EQ(actions.shownDocument(), editor.document());
        EXPECT_EQ(actions.selectedRange(), (TextRange{4, 2}));
    }
    EXPECT_EQ(actions.shownDocument(), nullptr);
}

TEST(AppActionsTest, ToggleMinimisesTheFrontWindowAndOtherwiseShowsIt)
{
    AppActions actions;
    QWidget window;
    actions.mainWindow = &window;
    int focusRequests = 0;
    actions.focusEditor = [&focusRequests] { ++focusRequests; };

    window.showMinimized();
    actions.toggleMainWindow();
    EXPECT_FALSE(window.isMinimized());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(focusRequests, 1);

    window.activateWindow();
    if (QTest::qWaitForWindowActive(&window) && QGuiApplication::applicationState() == Qt::ApplicationActive) {
        actions.toggleMainWindow();
        EXPECT_TRUE(window.isMinimized());
    }
    actions.focusEditor = nullptr;
}

} // namespace
