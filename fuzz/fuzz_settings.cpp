// Any settings file: every value reads as a valid setting or its default, and the shortcut
// tables stay consistent (an action's shortcut leads back to that action).
#include "Model/AppSettings.h"
#include "Model/ShortcutAction.h"

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir directory;
    const QString path = directory.path() + QStringLiteral("/settings.ini");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    const AppSettings settings(path);
    if (!std::isfinite(settings.fontSize()))
        std::abort();
    (void)settings.notesDirectory();
    for (const ShortcutAction action : ShortcutAction::allCases()) {
        const std::optional<KeyShortcut> shortcut = settings.shortcut(action);
        if (!shortcut)
            continue;
        const std::optional<ShortcutAction> found = settings.action(*shortcut);
        if (!found || settings.shortcut(*found) != shortcut)
            std::abort();
    }
    return 0;
}
