/*
 * Paints a half-pixel separator inside a widget held one pixel thick across its axis and expanding
 * along it.
 */
#include "Hairline.h"

#include "Theme.h"

#include <QPainter>

Hairline::Hairline(Qt::Orientation axis, QWidget *parent)
    : QWidget(parent)
    , m_axis(axis)
{
    if (axis == Qt::Horizontal) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    } else {
        setFixedWidth(1);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    }
}

QSize Hairline::sizeHint() const
{
    // Reporting the minimum as the preferred size leaves the line's length to its expanding
    // policy.
    return minimumSizeHint();
}

QSize Hairline::minimumSizeHint() const
{
    return m_axis == Qt::Horizontal ? QSize(0, 1) : QSize(1, 0);
}

void Hairline::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The line starts at the top or left edge and covers half of the one-pixel thickness.
    const QRectF line = m_axis == Qt::Horizontal ? QRectF(0, 0, width(), thickness)
                                                 : QRectF(0, 0, thickness, height());
    painter.fillRect(line, Theme::separator().resolved(palette()));
}
