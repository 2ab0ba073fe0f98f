#pragma once

// Fusion draws a check box's square in the palette's base colour, outlined a shade darker than
// the window colour. On the dark palette a check box standing on a surface of the base colour
// (the comparison's header) then has neither fill nor outline that shows: only its label is seen.
// On a dark palette this style fills the square with the button colour and outlines it a shade
// lighter, so it reads like the buttons beside it; on a light palette it changes nothing. It wraps
// a copy of the application's style, so everything else is drawn as before.

#include <QProxyStyle>

class QAbstractButton;

class ReadableCheckBoxStyle final : public QProxyStyle
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReadableCheckBoxStyle)

public:
    // Gives a check box the style; the style is owned by the box.
    static void install(QAbstractButton *checkBox);

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;

private:
    explicit ReadableCheckBoxStyle(QStyle *base);
};
