#include "ApplicationSetup.h"

#include <QCoreApplication>
#include <QIcon>
#include <QLibraryInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QTranslator>
#include <malloc.h>

namespace ApplicationSetup {

void mapLargeBlocks()
{
    mallopt(M_MMAP_THRESHOLD, largeBlockSize);
    // Fixing the threshold also fixes the heap's trim threshold at its smallest (128 KiB), and
    // the heap then went back to the system and was faulted in again on every keystroke.
    mallopt(M_TRIM_THRESHOLD, heapKeptFree);
}

void run(const QLocale &locale)
{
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
    QLocale::setDefault(locale);
    auto *qtTranslator = new QTranslator(QCoreApplication::instance());
    if (qtTranslator->load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtTranslator);
}

} // namespace ApplicationSetup
