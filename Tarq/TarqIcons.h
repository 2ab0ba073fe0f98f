#pragma once

// The few symbols of the send button and panel, drawn from paths in the colour asked for, so
// that they show the same with any icon theme or none (the desktop's symbolic icons need an
// SVG engine this platform does not promise).

#include <QColor>
#include <QIcon>

namespace TarqIcons {

enum class Shape { paperPlane, paperPlaneFilled, magnifier, checkmark, refresh, clear };

QIcon icon(Shape shape, const QColor &colour);

} // namespace TarqIcons
