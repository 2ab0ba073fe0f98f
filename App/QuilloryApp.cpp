#include "QuilloryApp.h"

#include "AppActions.h"
#include "AppDelegate.h"
#include "AppSettings.h"
#include "NoteFileStore.h"
#include "InterfaceLocale.h"
#include "PreparedNotesTask.h"
#include "SingleInstance.h"
#include "StallProbe.h"
#include "UnixSignalWatcher.h"
#include "Views/QtWordingTranslator.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QIcon>
#include <QLibraryInfo>
#include <QSessionManager>
#include <QStandardPaths>
#include <QThread>
#include <QThreadPool>
#include <QTranslator>
#include <memory>

namespace {

QCommandLineOption settingsOption()
{
    return QCommandLineOption(QStringLiteral("settings"),
                              QCoreApplication::translate("QuilloryApp", "Usa il file di impostazioni indicato."),
                              QStringLiteral("PATH"));
}

// Lists the notes folder the settings name, and makes its notes, on another thread while Qt
// reaches the display and loads its plugins. Reads the settings here, on the main thread, before
// any thread of Qt's exists.
std::unique_ptr<PreparedNotesTask> startReadingNotesFolder(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    QCommandLineParser parser;
    const QCommandLineOption option = settingsOption();
    parser.addOption(option);
    // Unknown options are the real parser's business, later; the settings path is read anyway.
    (void)parser.parse(arguments);
    const QString settingsPath = parser.value(option);
    const std::unique_ptr<AppSettings> settings = settingsPath.isEmpty()
        ? std::make_unique<AppSettings>(AppSettings::standardStore())
        : std::make_unique<AppSettings>(settingsPath);
    const NoteFileStore store(QDir::cleanPath(settings->notesDirectory()));
    // The shared pool belongs to the main thread, as it will once the application exists.
    QThreadPool::globalInstance();
    return std::make_unique<PreparedNotesTask>(store, QThread::currentThread());
}

} // namespace

int QuilloryApp::run(int argc, char **argv)
{
    // Before the application object: the settings file is found by these names.
    QCoreApplication::setApplicationName(QStringLiteral("Quillory"));
    QCoreApplication::setOrganizationName(QStringLiteral("Quillory"));
    std::unique_ptr<PreparedNotesTask> firstSnapshot = startReadingNotesFolder(argc, argv);

    QApplication app(argc, argv);
    QApplication::setApplicationDisplayName(QStringLiteral("Quillory"));
    QApplication::setDesktopFileName(QStringLiteral("quillory"));
    // Icons by freedesktop name also outside a desktop session.
    QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
    if (QIcon::themeName().isEmpty()) {
        // No desktop theme (no session, or the offscreen platform): look where the desktop
        // keeps its icons.
        QStringList paths = QIcon::themeSearchPaths();
        for (const QString &data : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
            paths.append(data + QStringLiteral("/icons"));
        QIcon::setThemeSearchPaths(paths);
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    }
    // Closing the window keeps the notes model, its watchers and the single-instance socket.
    QApplication::setQuitOnLastWindowClosed(false);
    // Outside a desktop session there is no icon theme: icons by freedesktop name still show.
    if (QIcon::fallbackThemeName().isEmpty() || QIcon::fallbackThemeName() == u"hicolor")
        QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));

    QCommandLineParser parser;
    const QCommandLineOption option = settingsOption();
    parser.addOption(option);
    parser.addHelpOption();
    parser.process(app);

    SingleInstance instance;
    if (instance.handOffToRunningInstance())
        return 0;

    const QLocale locale = InterfaceLocale::make();
    QLocale::setDefault(locale);
    QTranslator qtTranslator;
    if (qtTranslator.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTranslator);
    QtWordingTranslator wording;
    QCoreApplication::installTranslator(&wording);

    AppDelegate delegate(parser.value(option));
    delegate.setFirstSnapshot(std::move(firstSnapshot));
    UnixSignalWatcher unixSignals;
    QObject::connect(&unixSignals, &UnixSignalWatcher::signalReceived, &delegate, &AppDelegate::requestQuit);
    QObject::connect(&instance, &SingleInstance::showRequested, &delegate,
                     [] { AppActions::shared().showMainWindow(); });
    QObject::connect(&app, &QGuiApplication::applicationStateChanged, &delegate,
                     &AppDelegate::applicationStateChanged);
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &delegate, &AppDelegate::commitData);
    // Whatever ends the loop, no edit stays in memory only.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &delegate, &AppDelegate::saveAllNotes);

    delegate.applicationDidFinishLaunching();
    // Off unless the start-up benchmark asks for it.
    StallProbe::startFromEnvironment(&app);
    return QApplication::exec();
}
