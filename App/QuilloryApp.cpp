#include "QuilloryApp.h"

#include "AppActions.h"
#include "AppDelegate.h"
#include "InterfaceLocale.h"
#include "SingleInstance.h"
#include "StallProbe.h"
#include "UnixSignalWatcher.h"

#include <QApplication>
#include <QIcon>
#include <QStandardPaths>
#include <QCommandLineParser>
#include <QIcon>
#include <QLibraryInfo>
#include <QSessionManager>
#include <QTranslator>

int QuilloryApp::run(int argc, char **argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillory"));
    QApplication::setOrganizationName(QStringLiteral("Quillory"));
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
    const QCommandLineOption settingsOption(QStringLiteral("settings"),
                                            QCoreApplication::translate("QuilloryApp", "Usa il file di impostazioni indicato."),
                                            QStringLiteral("PATH"));
    parser.addOption(settingsOption);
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

    AppDelegate delegate(parser.value(settingsOption));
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
