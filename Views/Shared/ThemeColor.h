#pragma once

// A colour of the theme as it is declared rather than as it is drawn: a fixed sRGB colour, a
// light and dark pair, or a role of the palette at an opacity. Views resolve it against the
// palette they paint with, at paint time, so switching the appearance recolours whatever is
// drawn next without rebuilding any constant. Which palette counts as dark is Theme::isDark's.

#include <QColor>
#include <QPalette>

// Red, green and blue in sRGB, each in 0...1.
struct ThemeRgb
{
    double red = 0;
    double green = 0;
    double blue = 0;

    QColor toColor() const { return QColor::fromRgbF(float(red), float(green), float(blue)); }
    friend constexpr bool operator==(const ThemeRgb &, const ThemeRgb &) = default;
};

class ThemeColor final
{
public:
    // The same colour in light and dark, alpha 1.
    static constexpr ThemeColor fixed(ThemeRgb rgb) { return ThemeColor(rgb, rgb, QPalette::NoRole, 1); }
    // One colour for light palettes and another for dark ones, alpha 1.
    static constexpr ThemeColor adaptive(ThemeRgb light, ThemeRgb dark)
    {
        return ThemeColor(light, dark, QPalette::NoRole, 1);
    }
    // A colour of the palette in force, which follows the appearance by itself.
    static constexpr ThemeColor paletteRole(QPalette::ColorRole role, double opacity = 1)
    {
        return ThemeColor({}, {}, role, opacity);
    }

    // The same colour with its opacity multiplied by the factor.
    constexpr ThemeColor withOpacity(double factor) const
    {
        return ThemeColor(m_light, m_dark, m_role, m_opacity * factor);
    }

    QColor resolved(const QPalette &palette) const;
    // Against the application's palette.
    QColor resolved() const;

    // Whether light and dark palettes resolve it to different colours of its own.
    bool isAdaptive() const { return m_role == QPalette::NoRole && m_light != m_dark; }

    friend constexpr bool operator==(const ThemeColor &, const ThemeColor &) = default;

private:
    constexpr ThemeColor(ThemeRgb light, ThemeRgb dark, QPalette::ColorRole role, double opacity)
        : m_light(light)
        , m_dark(dark)
        , m_role(role)
        , m_opacity(opacity)
    {
    }

    ThemeRgb m_light;
    ThemeRgb m_dark;
    QPalette::ColorRole m_role;
    double m_opacity;
};
