#pragma once

// Reading colours back from what a widget drew, for the tests of colours that must follow the
// palette: what matters to the user is the pixels, not the palette a widget happens to hold.

#include <QColor>
#include <QImage>
#include <QPalette>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <ostream>

namespace DrawnColours {

// The widget as it paints now, at one device pixel per logical pixel.
inline QImage grab(QWidget *widget)
{
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

inline int distance(const QColor &a, const QColor &b)
{
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

// The pixel of the area that stands out most from the background: the core of a glyph or line.
inline QColor strongestInk(const QImage &image, const QColor &background, QRect area = {})
{
    if (area.isNull())
        area = image.rect();
    QColor best = background;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (distance(pixel, background) > distance(best, background))
                best = pixel;
        }
    }
    return best;
}

// A colour drawn at its opacity over an opaque background.
inline QColor over(const QColor &colour, const QColor &background)
{
    const double a = colour.alphaF();
    return QColor::fromRgbF(float(colour.redF() * a + background.redF() * (1 - a)),
                            float(colour.greenF() * a + background.greenF() * (1 - a)),
                            float(colour.blueF() * a + background.blueF() * (1 - a)));
}

// Relative luminance contrast ratio, as the accessibility guidelines define it.
inline double contrast(const QColor &a, const QColor &b)
{
    const auto luminance = [](const QColor &c) {
        const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace DrawnColours

inline void PrintTo(const QColor &colour, std::ostream *out)
{
    *out << colour.name().toStdString();
}
