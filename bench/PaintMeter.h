#pragma once

// Sums the area painted in the widget it filters, for benchmarks that count repainted rows.

#include <QEvent>
#include <QObject>
#include <QPaintEvent>

class PaintMeter final : public QObject
{
public:
    qint64 paintedPixels = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            for (const QRect &rect : static_cast<QPaintEvent *>(event)->region())
                paintedPixels += qint64(rect.width()) * rect.height();
        }
        return false;
    }
};
