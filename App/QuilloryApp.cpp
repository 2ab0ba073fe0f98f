#include "QuilloryApp.h"

#include "AfterFirstFrame.h"
#include "AppDelegate.h"
#include "ApplicationIdentity.h"
#include "InterfaceLocale.h"
#include "SingleInstance.h"
#include "StallProbe.h"
#include "UnixSignalWatcher.h"
#include "Model/AppSettings.h"
#include "Model/ApplicationSetup.h"
#include "Model/PreparedNotesTask.h"
#include "QuilloryCore/Files/NoteFileStore.h"
#include "QuilloryCore/Support/BackgroundPool.h"
#include "Views/ContentView.h"
#include "Views/QtWordingTranslator.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QScopeGuard>
#include <QSessionManager>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>
#include <utility>
#include <xcb/xcb.h>

namespace {

// A build with AddressSanitizer (QUILLORY_SANITIZE) looks for leaks as the process ends through
// its teardown, the end-to-end tests' real binary among them: it keeps that teardown.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool looksForLeaksAtExit = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool looksForLeaksAtExit = true;
#else
constexpr bool looksForLeaksAtExit = false;
#endif
#else
constexpr bool looksForLeaksAtExit = false;
#endif

// Lists the notes folder the settings name, and makes its notes, on another thread while Qt
// reaches the display and loads its plugins. Reads the settings here, on the main thread, before
// any thread of Qt's exists.
std::unique_ptr<PreparedNotesTask> startReadingNotesFolder(const QString &settingsPath)
{
    const std::unique_ptr<AppSettings> settings = settingsPath.isEmpty()
        ? std::make_unique<AppSettings>(AppSettings::standardStore())
        : std::make_unique<AppSettings>(settingsPath);
    const NoteFileStore store(QDir::cleanPath(settings->notesDirectory()));
    // The pools belong to the main thread, as they will once the application exists: Qt's, and
    // ours that the reading runs on.
    QThreadPool::globalInstance();
    BackgroundPool::instance();
    return std::make_unique<PreparedNotesTask>(store, QThread::currentThread());
}

void setWindowIconOnce()
{
    static bool set = false;
    if (!std::exchange(set, true))
        QApplication::setWindowIcon(ApplicationIdentity::windowIcon());
}

// A launch that could not reach the running instance ends with a word, never silently: on the
// terminal, and in a box where there is a screen to show it on.
void sayRunningInstanceDoesNotAnswer()
{
    const QString message = QCoreApplication::translate("QuilloryApp", "Quillory è già aperto ma non risponde.");
    std::fputs(qPrintable(message + u'\n'), stderr);
    const QString platform = QGuiApplication::platformName();
    if (platform == u"offscreen" || platform == u"minimal")
        return;
    QMessageBox box(QMessageBox::Warning, QStringLiteral("Quillory"), message, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

// Keys typed just before a request to end (a logout, a kill) go into the text before the save
// at quit: the loop may hand out the signal's notifier before input that came in the same turn,
// and a key the window system sent just before the signal may not have been read from its
// connection yet at all. A round trip to the X server brings in every input it sent before, and
// one pass over the window system's events puts it into the text. That pass leaves timers and
// other sockets for the turns the quit ends: under load a preview's next step, a paint and a
// second turn of the loop made SIGTERM wait 0.6-1.2 s, for nothing the saved text needs.
void takeInInputSentBefore()
{
    const auto *x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (xcb_connection_t *connection = x11 ? x11->connection() : nullptr)
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    QCoreApplication::processEvents(QEventLoop::X11ExcludeTimers | QEventLoop::ExcludeSocketNotifiers);
}

} // namespace

int QuilloryApp::run(int argc, char **argv, const QString &settingsPath)
{
    ApplicationSetup::mapLargeBlocks();
    // Before the application object: the settings file is found by these names.
    QCoreApplication::setApplicationName(QStringLiteral("Quillory"));
    QCoreApplication::setOrganizationName(QStringLiteral("Quillory"));
    std::unique_ptr<PreparedNotesTask> firstSnapshot = startReadingNotesFolder(settingsPath);

    QApplication app(argc, argv);
    // The reading thread uses our thread pool, which the application waits for as it goes:
    // a launch that ends early (handing over to the running instance) waits for the thread
    // first.
    const auto finishReading = qScopeGuard([&firstSnapshot] { firstSnapshot.reset(); });
    QApplication::setApplicationDisplayName(QStringLiteral("Quillory"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLORY_VERSION));
    QApplication::setDesktopFileName(ApplicationIdentity::id());
    // Icons, the interface locale and Qt's own strings, as the tests have them too; before a
    // word is said to the user (the running instance that does not answer).
    ApplicationSetup::run(InterfaceLocale::make());
    // Closing the window keeps the notes model, its watchers and the single-instance socket.
    QApplication::setQuitOnLastWindowClosed(false);

    SingleInstance instance;
    switch (instance.handOffToRunningInstance()) {
    case SingleInstance::HandOff::handedOff:
        return 0;
    case SingleInstance::HandOff::notAnswering:
        sayRunningInstanceDoesNotAnswer();
        return 1;
    case SingleInstance::HandOff::runAlone:
        break;
    }

    QtWordingTranslator wording;
    QCoreApplication::installTranslator(&wording);

    AppDelegate delegate(settingsPath);
    delegate.setFirstSnapshot(std::move(firstSnapshot));
    UnixSignalWatcher unixSignals;
    // A signal coming while its quit takes in the window system's input is the same quit.
    bool takingInputForQuit = false;
    QObject::connect(&unixSignals, &UnixSignalWatcher::signalReceived, &delegate,
                     [&delegate, &takingInputForQuit] {
                         if (takingInputForQuit)
                             return;
                         takingInputForQuit = true;
                         takeInInputSentBefore();
                         takingInputForQuit = false;
                         delegate.requestQuit();
                     });
    QObject::connect(&instance, &SingleInstance::showRequested, &delegate,
                     [&delegate] { delegate.actions()->showMainWindow(); });
    QObject::connect(&app, &QGuiApplication::applicationStateChanged, &delegate,
                     &AppDelegate::applicationStateChanged);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &delegate, &AppDelegate::commitData);
    // Whatever ends the loop, no edit stays in memory only.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::saveAllNotes);

    delegate.applicationDidFinishLaunching();
    // Every window and dialog takes the icon from the application. Looking it up in the icon
    // theme, decoding its sizes and sending them to the X server takes the main thread 6-20 ms,
    // which the first frame need not wait for: it waits for that frame, and for a turn of the
    // event loop after the one that brings the window forward; or two seconds, should the window
    // not be exposed (mapped on another workspace).
    AfterFirstFrame::call(delegate.mainWindow(), [] { QTimer::singleShot(1, qApp, &setWindowIconOnce); });
    QTimer::singleShot(std::chrono::seconds(2), qApp, &setWindowIconOnce);
    // Off unless the start-up benchmark asks for it.
    StallProbe::startFromEnvironment(&app);
    const int status = QApplication::exec();
    // Every note is on disk now, and the settings and the sidebar's layout were written as they
    // changed. Tearing down the window, the model, a long note's document, the threads and Qt
    // took 0.3-0.6 s on a busy machine for nothing a user would miss: the process ends here
    // instead, after what must outlive it. The tests build the delegate and tear it down, and
    // so still find what it leaks.
    if (delegate.finishForExit() && !looksForLeaksAtExit) {
        instance.stopListening();
        std::fflush(nullptr);
        ::_exit(status);
    }
    return status;
}
