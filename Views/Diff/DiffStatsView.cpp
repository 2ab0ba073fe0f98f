/*
 * Draws a comparison's three counts as coloured text, followed by a small rounded bar that splits
 * added, changed and removed in proportion. setStats stores the counts, rebuilds the tooltip, and
 * asks for a new size and a repaint. sizeHint and paintEvent both walk texts() with the same
 * spacing, so the painted width matches the hinted one.
 */
#include "DiffStatsView.h"

#include "Views/Shared/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr int textSpacing = 6;
constexpr int barSpacing = 8;
constexpr qreal barWidth = 56;
// barShare is two points short of barWidth so that the two 1-point gaps between the three segments
// still fit inside the capsule: 54 + 2 = 56.
constexpr qreal barShare = 54;
constexpr qreal barHeight = 4;

} // namespace

DiffStatsView::DiffStatsView(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("diffStats"));
    setFont(Theme::monospacedFont(11, QFont::DemiBold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

DiffStatsView::~DiffStatsView() = default;

void DiffStatsView::setStats(DiffStats stats)
{
    m_stats = stats;
    setToolTip(tr("%1 righe aggiunte, %2 rimosse, %3 modificate")
                   .arg(stats.added())
                   .arg(stats.removed())
                   .arg(stats.changed()));
    updateGeometry();
    update();
}

QStringList DiffStatsView::texts() const
{
    return {QStringLiteral("+%1").arg(m_stats.added()), QStringLiteral("\u2212%1").arg(m_stats.removed()),
            QStringLiteral("~%1").arg(m_stats.changed())};
}

std::array<qreal, 3> DiffStatsView::barWidths(DiffStats stats)
{
    // The total is floored at 1, so an all-zero comparison gives three zero widths instead of
    // dividing by zero. For example, 3 added, 1 changed and 2 removed give a total of 6 and widths
    // of 27, 9 and 18.
    const qreal total = qreal(std::max<qsizetype>(stats.added() + stats.removed() + stats.changed(), 1));
    return {qreal(stats.added()) * barShare / total, qreal(stats.changed()) * barShare / total,
            qreal(stats.removed()) * barShare / total};
}

QSize DiffStatsView::sizeHint() const
{
    int width = 0;
    for (const QString &text : texts())
        width += fontMetrics().horizontalAdvance(text) + textSpacing;
    // The spacing counted after the last text is taken back, then the gap before the bar and the
    // bar's own width are added.
    return QSize(width - textSpacing + barSpacing + int(barWidth), fontMetrics().height());
}

void DiffStatsView::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    const QPalette &colours = palette();
    const QColor colourOf[] = {Theme::diffAdded().resolved(colours), Theme::diffRemoved().resolved(colours),
                               Theme::accentDot().resolved(colours)};
    int x = 0;
    const QStringList shown = texts();
    for (int i = 0; i < shown.size(); ++i) {
        painter.setPen(colourOf[i]);
        const int advance = fontMetrics().horizontalAdvance(shown[i]);
        painter.drawText(QRect(x, 0, advance, height()), Qt::AlignLeft | Qt::AlignVCenter, shown[i]);
        x += advance + textSpacing;
    }
    // x already includes a textSpacing after the last count; this swaps it for the wider gap
    // before the bar.
    x += barSpacing - textSpacing;
    const qreal top = (height() - barHeight) / 2;
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath capsule;
    capsule.addRoundedRect(QRectF(x, top, barWidth, barHeight), barHeight / 2, barHeight / 2);
    // Clipping to the capsule rounds the outer ends of the first and last segments without
    // rounding the joins between them.
    painter.setClipPath(capsule);
    const std::array<qreal, 3> widths = barWidths(m_stats);
    // colourOf is ordered like the texts (added, removed, changed), while the bar runs added,
    // changed, removed, matching barWidths.
    const QColor barColours[] = {colourOf[0], colourOf[2], colourOf[1]};
    qreal left = x;
    for (int i = 0; i < 3; ++i) {
        painter.fillRect(QRectF(left, top, widths[size_t(i)], barHeight), barColours[i]);
        // The extra point leaves a gap between segments. A zero-width segment still takes its gap,
        // so the remaining segments shift right by one point.
        left += widths[size_t(i)] + 1;
    }
}
