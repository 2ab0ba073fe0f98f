/*
 * Draws the send panel's symbols as vector paths on a 16-unit grid, in the colour the caller
 * passes. pixmap scales the painter to the requested pixel size before drawing. icon renders every
 * size twice: once in the given colour for the normal state, and once at reduced opacity for the
 * disabled state. For example, at size 24 the scale is 1.5, so the 1.4-unit pen strokes 2.1
 * pixels.
 */
#include "TarqIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace TarqIcons {

namespace {

// Drawn on a 16 × 16 grid, scaled to the pixmap.
void draw(QPainter &painter, Shape shape, const QColor &colour)
{
    // Round caps and joins keep the ends of short strokes from looking clipped at the small sizes.
    QPen pen(colour, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (shape) {
    case Shape::paperPlane:
    // One outline of the plane serves both shapes; only the filled one gets a brush.
    case Shape::paperPlaneFilled: {
        QPainterPath plane;
        plane.moveTo(1.5, 7.5);
        plane.lineTo(14.5, 1.5);
        plane.lineTo(10, 14.5);
        plane.lineTo(7.5, 9);
        plane.closeSubpath();
        if (shape == Shape::paperPlaneFilled)
            painter.setBrush(colour);
        painter.drawPath(plane);
        // The outline version adds the fold from the inner corner to the nose, which the fill
        // would otherwise hide.
        if (shape == Shape::paperPlane)
            painter.drawLine(QPointF(7.5, 9), QPointF(14.5, 1.5));
        break;
    }
    case Shape::magnifier:
        pen.setWidthF(1.6);
        painter.setPen(pen);
        painter.drawEllipse(QPointF(6.5, 6.5), 4.5, 4.5);
        pen.setWidthF(2);
        painter.setPen(pen);
        painter.drawLine(QPointF(10, 10), QPointF(14, 14));
        break;
    case Shape::checkmark:
        pen.setWidthF(2);
        painter.setPen(pen);
        painter.drawPolyline(QPolygonF{QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4.5)});
        break;
    case Shape::refresh: {
        pen.setWidthF(1.6);
        painter.setPen(pen);
        const QRectF circle(2.5, 2.5, 11, 11);
        // Angles are in sixteenths of a degree: the arc starts at 60° and runs 290° to 350°,
        // leaving a 70° gap at the upper right where the arrowhead sits.
        painter.drawArc(circle, 60 * 16, 290 * 16);
        // The arrowhead at the open end of the arc.
        QPainterPath head;
        head.moveTo(12.8, 1.2);
        head.lineTo(13.4, 6.2);
        head.lineTo(8.6, 4.6);
        head.closeSubpath();
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawPath(head);
        break;
    }
    case Shape::clear:
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(QPointF(8, 8), 7, 7);
        // Clear mode erases what the cross strokes touch, cutting a transparent cross out of the
        // filled disc. This only shows because the pixmap was filled transparent.
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        pen.setWidthF(1.6);
        painter.setPen(pen);
        painter.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
        painter.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
        break;
    }
}

QPixmap pixmap(Shape shape, const QColor &colour, int size)
{
    QPixmap image(size, size);
    // The transparent fill gives the pixmap an alpha channel, needed both for the icon's
    // background and for the clear shape's cut-out.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 16.0, size / 16.0);
    draw(painter, shape, colour);
    return image;
}

} // namespace

QIcon icon(Shape shape, const QColor &colour)
{
    QIcon made;
    for (const int size : {12, 16, 24, 32, 48})
        made.addPixmap(pixmap(shape, colour, size));
    QColor faded = colour;
    // The disabled variant keeps the colour's own alpha and scales it; for example, an opaque
    // colour becomes 0.35.
    faded.setAlphaF(colour.alphaF() * 0.35f);
    for (const int size : {12, 16, 24, 32, 48})
        made.addPixmap(pixmap(shape, faded, size), QIcon::Disabled);
    return made;
}

} // namespace TarqIcons
