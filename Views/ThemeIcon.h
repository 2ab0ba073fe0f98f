#pragma once

// Icons by their freedesktop names from the desktop's icon theme, with Adwaita as the fallback
// theme so that they also show outside a desktop session. Adwaita ships many actions only in
// their "-symbolic" form (scalable, drawn through Qt's SVG icon engine), so that form is asked
// for when the plain name is missing.

#include <QIcon>
#include <QString>

namespace ThemeIcon {

QIcon named(const QString &name);

} // namespace ThemeIcon
