#pragma once

// The counts of a comparison in the header: "+added −removed ~changed" in their colours and a
// small bar sharing 54 points out in proportion (added, changed, removed).

#include "QuilloryCore/Diff/DiffStats.h"

#include <QWidget>
#include <array>

class DiffStatsView final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DiffStatsView)

public:
    explicit DiffStatsView(QWidget *parent = nullptr);
    ~DiffStatsView() override;

    void setStats(DiffStats stats);
    DiffStats stats() const { return m_stats; }
    // The three counts as shown, in order.
    QStringList texts() const;
    // Widths of the bar's added, changed and removed segments.
    static std::array<qreal, 3> barWidths(DiffStats stats);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    DiffStats m_stats;
};
