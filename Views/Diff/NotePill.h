#pragma once

// A note's name in a small tinted capsule with a dot of the same tint, as the comparison's
// header names its two sides. Long names are cut in the middle.

#include <QColor>
#include <QWidget>

#include "Views/Shared/ThemeColor.h"

class NotePill final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotePill)

public:
    static constexpr int maximumPillWidth = 220;

    NotePill(ThemeColor tint, QWidget *parent = nullptr);
    ~NotePill() override;

    QString title() const { return m_title; }
    void setTitle(const QString &title);
    // The title as drawn in the current width.
    QString shownTitle() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ThemeColor m_tint;
    QString m_title;
};
