/*
 * Turns a declared ThemeColor into a QColor against a given palette, or the application's.
 */
#include "ThemeColor.h"

#include "Theme.h"

#include <QGuiApplication>

QColor ThemeColor::resolved(const QPalette &palette) const
{
    QColor color;
    if (m_role != QPalette::NoRole)
        color = palette.color(m_role);
    else
        color = (Theme::isDark(palette) ? m_dark : m_light).toColor();
    // Multiplies rather than replaces alpha: a half-transparent colour at opacity 0.5 ends at a
    // quarter.
    color.setAlphaF(float(color.alphaF() * m_opacity));
    return color;
}

QColor ThemeColor::resolved() const
{
    return resolved(QGuiApplication::palette());
}
