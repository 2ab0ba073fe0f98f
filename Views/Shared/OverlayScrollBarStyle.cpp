#include "OverlayScrollBarStyle.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScrollBar>
#include <QStyleFactory>

namespace {
// Wide enough to grab with a mouse, narrow enough not to cover the row's trailing text.
constexpr int barWidth = 10;
}

OverlayScrollBarStyle::OverlayScrollBarStyle(QStyle *base)
    : QProxyStyle(base)
{
}

void OverlayScrollBarStyle::install(QAbstractScrollArea *area)
{
    // QProxyStyle takes ownership of its base, so the application's style gets a copy of its own.
    auto *style = new OverlayScrollBarStyle(QStyleFactory::create(QApplication::style()->name()));
    style->setParent(area);
    // A widget's style does not pass to its children: the area decides the layout, the bars draw.
    area->setStyle(style);
    area->verticalScrollBar()->setStyle(style);
    area->horizontalScrollBar()->setStyle(style);
}

int OverlayScrollBarStyle::styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                                     QStyleHintReturn *returnData) const
{
    if (hint == SH_ScrollBar_Transient)
        return 1;
    return QProxyStyle::styleHint(hint, option, widget, returnData);
}

int OverlayScrollBarStyle::pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const
{
    if (metric == PM_ScrollBarExtent)
        return barWidth;
    return QProxyStyle::pixelMetric(metric, option, widget);
}
