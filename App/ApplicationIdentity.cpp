#include "ApplicationIdentity.h"

namespace {
// The same sizes are built into the program (App/CMakeLists.txt).
constexpr int windowIconSizes[] = {16, 22, 24, 32, 48, 64, 128};
} // namespace

QString ApplicationIdentity::id()
{
    return QStringLiteral(QUILLORY_APP_ID);
}

QIcon ApplicationIdentity::windowIcon()
{
    QIcon result;
    if (QIcon::hasThemeIcon(id())) {
        const QIcon theme = QIcon::fromTheme(id());
        // At a device pixel ratio of 1: the window manager wants the pixel sizes themselves.
        for (const int size : windowIconSizes)
            result.addPixmap(theme.pixmap(QSize(size, size), 1.0));
        return result;
    }
    for (const int size : windowIconSizes)
        result.addFile(QStringLiteral(":/icons/%1x%1/%2.png").arg(size).arg(id()));
    return result;
}
