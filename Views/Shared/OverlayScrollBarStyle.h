#pragma once

// The thin scroll bar a sidebar has on a Linux desktop: it floats over the list instead of
// taking a column of its own, has no arrow buttons, shows a slim handle while the list scrolls
// or the pointer is near, and fades out when left alone. Qt's transient scroll bars do the
// floating and the fading (the scroll area lays them over its viewport, the Fusion style fades
// them); this style only asks for them and makes the bar narrow. It wraps the style the
// application has at install time, so colours and everything else stay as they are.

#include <QProxyStyle>

class QAbstractScrollArea;

class OverlayScrollBarStyle final : public QProxyStyle
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(OverlayScrollBarStyle)

public:
    // Gives area's scroll bars the overlay style; the style is owned by area.
    static void install(QAbstractScrollArea *area);

    int styleHint(StyleHint hint, const QStyleOption *option = nullptr, const QWidget *widget = nullptr,
                  QStyleHintReturn *returnData = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;

private:
    explicit OverlayScrollBarStyle(QStyle *base);
};
