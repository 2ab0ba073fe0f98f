// One main for every test binary: a QApplication (offscreen under ctest) so that model and
// widget tests can use documents, fonts and widgets, and an Italian default locale so that
// dates, numbers and collation read as they do for the user.
#include <QApplication>
#include <QIcon>
#include <QStandardPaths>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Icons by name, as the application finds them.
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
    QLocale::setDefault(QLocale(QLocale::Italian, QLocale::Italy));
    // Qt's own strings (key names, dialog buttons) in Italian, as the application loads them.
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::Italian, QLocale::Italy), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTranslator);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
