#pragma once

// Fusion draws a checked tool button a shade darker than the others. On the light palette that
// marks the chosen segment of a row of exclusive buttons; on the dark palette the darker one
// reads as the one left out. There this style draws the checked button a shade lighter and raised,
// the way a dark desktop shows the chosen segment; on a light palette it changes nothing. It wraps
// a copy of the application's style, so everything else is drawn as before.

#include <QProxyStyle>

class QAbstractButton;

class SegmentedButtonStyle final : public QProxyStyle
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SegmentedButtonStyle)

public:
    // Gives a button the style; the style is owned by the button.
    static void install(QAbstractButton *button);

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;

private:
    explicit SegmentedButtonStyle(QStyle *base);
};
