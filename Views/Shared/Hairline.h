#pragma once

// The one-line separator: half a logical pixel of Theme::separator across its axis, stretching
// along it to whatever its layout offers. A widget is at least one pixel thick, so the line
// fills the first half of that pixel: one device pixel on a 2x screen, an anti-aliased half-tone
// pixel on a 1x screen.

#include <QWidget>

class Hairline final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Hairline)

public:
    // The thickness of the drawn line, in logical pixels.
    static constexpr qreal thickness = 0.5;

    // axis is the direction in which the line runs.
    explicit Hairline(Qt::Orientation axis, QWidget *parent = nullptr);

    Qt::Orientation axis() const { return m_axis; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    const Qt::Orientation m_axis;
};
