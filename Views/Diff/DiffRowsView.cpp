/*
 * Paints the rows of a ComparedTexts either side by side or in one unified column, inside a scroll
 * area. Entry heights come from the precomputed column counts and the current Metrics. relayout
 * sums them into m_tops, which serves for hit testing, scrolling and painting. Content, mode, base
 * size and viewport width all feed into relayout. Painting starts at the first visible entry and
 * lays out each line's wrapped lines only down to the screen's bottom. Long lines stay laid out
 * between paints in a small most-recently-used list. Clicking a collapsed entry emits
 * expandRequested.
 */
#include "DiffRowsView.h"

#include "Views/ThemeIcon.h"

#include "ComparedTexts.h"
#include "Views/Shared/Theme.h"

#include <QEvent>
#include <QHelpEvent>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextLayout>
#include <QToolTip>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

// Space above the first entry and below the last.
constexpr int listPadding = 8;
// Blank space at the trailing edge of a line's text.
constexpr int trailingPadding = 12;
// Above and below the text of each drawn line.
constexpr int linePadding = 2;
// Width of the coloured bar at the leading edge of removed and added lines.
constexpr int edgeBarWidth = 2;
// Lines shorter than this are laid out afresh at each paint, which costs less than keeping them.
constexpr qsizetype keptLineLength = 1000;
// Long lines kept laid out between paints. A kept line is tens of wrapped lines tall, so a screen
// seldom shows more; when it does, the paint lays the others out afresh, as a short line's.
constexpr size_t keptLineCount = 8;

ThemeColor secondary()
{
    return ThemeColor::paletteRole(QPalette::PlaceholderText);
}

ThemeColor tertiary()
{
    return ThemeColor::paletteRole(QPalette::PlaceholderText, 0.6);
}

// Characters a text layout would draw as a line break or not at all become visible stand-ins of
// the same length, so the changed runs stay where they are.
QChar drawable(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x20 && u != u'\t')
        return QChar(char16_t(0x2400 + u));
    if (u == 0x7F)
        return QChar(char16_t(0x2421));
    if (u == 0x2028 || u == 0x2029)
        return QChar(char16_t(0x21B5));
    return c;
}

} // namespace

// A long line's layout, kept open between paints: its wrapped lines are laid out down to
// `bottom`, and the next paint that reaches further goes on from there. Glyphs stay cached, so a
// scroll shapes only what it brings on screen.
struct DiffRowsView::LaidOutLine
{
    QString text;
    QList<QTextLayout::FormatRange> formats;
    QFont font;
    qreal width = 0;
    QTextLayout layout;
    // Layout y at which the next wrapped line goes, measured from the top of the text.
    qreal bottom = 0;
    // Set once createLine has run out of text and endLayout has been called; no more lines are
    // created after that.
    bool isComplete = false;

    // Any change of text, formats, font or width means the kept layout no longer matches and must
    // be laid out afresh.
    bool matches(const QString &otherText, const QList<QTextLayout::FormatRange> &otherFormats,
                 const QFont &otherFont, qreal otherWidth) const
    {
        return width == otherWidth && text == otherText && formats == otherFormats && font == otherFont;
    }
    // Leaves the layout open after beginLayout. The caller closes it, through layOutTo when the
    // text runs out or explicitly. The tab stop of 4·charAdvance matches the four columns that
    // ComparedTexts::columns counts for a tab. WrapAnywhere breaks a line that has no spaces at
    // the width.
    void begin(const QString &lineText, const QList<QTextLayout::FormatRange> &lineFormats, const QFont &lineFont,
               qreal lineWidth, qreal tabStop)
    {
        text = lineText;
        formats = lineFormats;
        font = lineFont;
        width = lineWidth;
        layout.setText(text);
        layout.setFont(font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAnywhere);
        option.setTabStopDistance(tabStop);
        layout.setTextOption(option);
        layout.setFormats(formats);
        layout.beginLayout();
    }
    // Returns the number of wrapped lines it laid out.
    qsizetype layOutTo(qreal y, int lineSpacing)
    {
        qsizetype count = 0;
        // Every wrapped line is placed lineSpacing apart, so positions agree with the line count
        // that lineHeight reserves. For example, with lineSpacing 16 and y = 40, lines go at 0, 16
        // and 32, bottom ends at 48 and the count is 3.
        for (; !isComplete && bottom <= y; ++count) {
            QTextLine line = layout.createLine();
            // An invalid line means the text is used up: the layout is closed and isComplete stops
            // later calls from creating lines.
            if (!line.isValid()) {
                layout.endLayout();
                isComplete = true;
                break;
            }
            line.setLineWidth(width);
            line.setPosition(QPointF(0, bottom));
            bottom += lineSpacing;
        }
        return count;
    }
};

enum class DiffRowsView::Tone : quint8 {
    neutral,
    removed,
    added,
    // A side without a line: no number text or sign, and hatched instead of tinted.
    empty,
};

struct DiffRowsView::Metrics
{
    QFont textFont;
    QFont numberFont;
    QFont signFont;
    QFont captionFont;
    int lineSpacing = 1;
    qreal charAdvance = 1;
    qreal numberWidth = 1;
    qreal signWidth = 1;
    // Height of a folded run of unchanged rows, twice the base size.
    int collapsedHeight = 1;
    // Cached by relayout; every height and half-width is derived from it.
    int viewportWidth = 0;

    // Characters that fit on one drawn line of a half (or of the whole width in unified mode).
    qsizetype charactersPerLine(int width, int numberColumns) const
    {
        // The text width is what remains after the number columns, the sign column and the
        // trailing padding. The result is at least one character, so a very narrow view still
        // divides safely.
        const qreal textWidth = width - numberColumns * numberWidth - signWidth - trailingPadding;
        return std::max<qsizetype>(1, qsizetype(std::floor(textWidth / charAdvance)));
    }
    int lineHeight(quint32 columns, int width, int numberColumns) const
    {
        const qsizetype perLine = charactersPerLine(width, numberColumns);
        // Rounds up to whole wrapped lines, with at least one, so an empty line is one line tall.
        // For example, at 43 characters per line, 100 columns take 3 lines, giving 3·lineSpacing +
        // 4 pixels. The cap at 1 << 24 keeps the int from overflowing on a huge line.
        const qsizetype lines = std::max<qsizetype>(1, (qsizetype(columns) + perLine - 1) / perLine);
        return int(std::min<qsizetype>(lines * lineSpacing, 1 << 24)) + 2 * linePadding;
    }
    // One pixel is kept for the separator, and the old half gets the floor of the rest. For
    // example, width 801 gives 400 and 400, and width 800 gives 399 and 400.
    int oldHalfWidth() const { return std::max(1, (viewportWidth - 1) / 2); }
    int newHalfWidth() const { return std::max(1, viewportWidth - 1 - oldHalfWidth()); }
};

DiffRowsView::DiffRowsView(QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_metrics(std::make_unique<Metrics>())
{
    setObjectName(QStringLiteral("diffRows"));
    setAccessibleName(tr("Righe confrontate"));
    setFrameShape(QFrame::NoFrame);
    // With the scroll bar always shown, the viewport width, on which every height depends, does
    // not change when the content grows past one screen.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    // Moves with no button pressed must reach mouseMoveEvent so the cursor can change over folds.
    viewport()->setMouseTracking(true);
    // Scrolling to a row animates the scroll bar's value through this animation over 200 ms.
    m_scrollAnimation = new QVariantAnimation(this);
    m_scrollAnimation->setDuration(200);
    m_scrollAnimation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_scrollAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { verticalScrollBar()->setValue(value.toInt()); });
    // Builds the fonts and metrics for the initial base size before any content arrives.
    setBaseSize(m_baseSize);
}

DiffRowsView::~DiffRowsView() = default;

void DiffRowsView::setContent(std::shared_ptr<const ComparedTexts> texts, QList<DiffDisplayItem::Entry> entries)
{
    // A running animation aims at a position computed for the old entries.
    m_scrollAnimation->stop();
    // Kept layouts belong to the old texts.
    m_laidOut.clear();
    m_texts = std::move(texts);
    m_entries = std::move(entries);
    relayout();
}

void DiffRowsView::setMode(Mode mode)
{
    if (mode == m_mode)
        return;
    m_mode = mode;
    relayout();
}

void DiffRowsView::setBaseSize(double baseSize)
{
    m_baseSize = baseSize;
    Metrics &metrics = *m_metrics;
    // The three line fonts are monospaced. This makes the advance of 'M' the width of every
    // column. Its minimum of 1, like lineSpacing's, keeps charactersPerLine from dividing by zero.
    metrics.textFont = Theme::monospacedFont(baseSize * 0.95);
    metrics.numberFont = Theme::monospacedFont(baseSize * 0.82);
    metrics.signFont = Theme::monospacedFont(baseSize * 0.95, QFont::Medium);
    metrics.captionFont = Theme::caption();
    const QFontMetricsF fontMetrics(metrics.textFont);
    metrics.lineSpacing = std::max(1, int(std::ceil(fontMetrics.lineSpacing())));
    metrics.charAdvance = std::max<qreal>(1, fontMetrics.horizontalAdvance(QLatin1Char('M')));
    metrics.numberWidth = baseSize * 2.6;
    metrics.signWidth = baseSize * 1.6;
    metrics.collapsedHeight = std::max(1, int(std::round(baseSize * 2)));
    // Kept layouts carry the old font and would no longer match any line.
    m_laidOut.clear();
    relayout();
}

int DiffRowsView::entryHeight(const DiffDisplayItem::Entry &entry, const Metrics &metrics) const
{
    if (entry.isCollapsed())
        return metrics.collapsedHeight;
    // Assumes an expanded entry, whose row indexes both the rows and the column tables.
    const DiffRow &row = m_texts->result().rows()[entry.row];
    const quint32 oldColumns = m_texts->oldColumns(entry.row);
    const quint32 newColumns = m_texts->newColumns(entry.row);
    // Side by side, each half has one number column, and the entry is as tall as the taller half.
    if (m_mode == Mode::sideBySide)
        return std::max(metrics.lineHeight(oldColumns, metrics.oldHalfWidth(), 1),
                        metrics.lineHeight(newColumns, metrics.newHalfWidth(), 1));
    const int width = metrics.viewportWidth;
    switch (row.kind()) {
    case DiffRow::Kind::unchanged:
    case DiffRow::Kind::added:
        return metrics.lineHeight(newColumns, width, 2);
    case DiffRow::Kind::removed:
        return metrics.lineHeight(oldColumns, width, 2);
    // In unified mode the two number columns sit side by side, and a changed row stacks its old
    // line above its new line.
    case DiffRow::Kind::changed:
        return metrics.lineHeight(oldColumns, width, 2) + metrics.lineHeight(newColumns, width, 2);
    }
    return metrics.lineSpacing;
}

void DiffRowsView::relayout()
{
    m_metrics->viewportWidth = viewport()->width();
    // m_tops holds one more value than there are entries: m_tops[i] is the top of entry i in
    // content coordinates, and the last value is the bottom of the last entry. It uses qint64
    // because millions of rows can pass the int range. For example, with padding 8 and heights 20
    // and 30, m_tops is {8, 28, 58} and the content is 66 tall.
    m_tops.assign(size_t(m_entries.size()) + 1, 0);
    qint64 top = listPadding;
    for (qsizetype i = 0; i < m_entries.size(); ++i) {
        m_tops[size_t(i)] = top;
        top += entryHeight(m_entries[i], *m_metrics);
    }
    m_tops.back() = top;
    const qint64 contentHeight = top + listPadding;
    QScrollBar *bar = verticalScrollBar();
    // The range is clamped to int because a scroll bar takes ints. Content shorter than the
    // viewport gives a range of zero.
    bar->setRange(0, int(std::clamp<qint64>(contentHeight - viewport()->height(), 0, INT_MAX)));
    bar->setPageStep(viewport()->height());
    bar->setSingleStep(m_metrics->lineSpacing * 3);
    viewport()->update();
}

QRect DiffRowsView::entryRect(qsizetype index) const
{
    if (index < 0 || index >= m_entries.size())
        return {};
    // Converts content coordinates to viewport coordinates by subtracting the scroll offset.
    const qint64 offset = verticalScrollBar()->value();
    const qint64 top = m_tops[size_t(index)] - offset;
    const qint64 height = m_tops[size_t(index) + 1] - m_tops[size_t(index)];
    // Clamping to half the int range keeps QRect's own arithmetic from overflowing for entries far
    // above or below the screen.
    return QRect(0, int(std::clamp<qint64>(top, INT_MIN / 2, INT_MAX / 2)), viewport()->width(),
                 int(std::min<qint64>(height, INT_MAX / 2)));
}

std::optional<qsizetype> DiffRowsView::entryAt(QPoint point) const
{
    if (m_entries.isEmpty())
        return std::nullopt;
    const qint64 y = qint64(point.y()) + verticalScrollBar()->value();
    // Points in the top or bottom padding hit no entry.
    if (y < m_tops.front() || y >= m_tops.back())
        return std::nullopt;
    // The search leaves out the last value, which is only the bottom edge. With m_tops {8, 28, 58}
    // and y = 30, the first value greater than y is at position 2, so the result is entry 1.
    const auto after = std::upper_bound(m_tops.begin(), m_tops.end() - 1, y);
    return qsizetype(after - m_tops.begin()) - 1;
}

std::optional<qsizetype> DiffRowsView::entryOfRow(qsizetype row) const
{
    // Entries cover the rows in order, so the last entry starting at or before the row is the
    // one that holds it.
    const auto after = std::upper_bound(m_entries.cbegin(), m_entries.cend(), row,
                                        [](qsizetype value, const DiffDisplayItem::Entry &entry) {
                                            return value < entry.row;
                                        });
    if (after == m_entries.cbegin())
        return std::nullopt;
    const qsizetype index = qsizetype(after - m_entries.cbegin()) - 1;
    const DiffDisplayItem::Entry &entry = m_entries[index];
    // Only an expanded entry that starts exactly at the row counts. A row inside a collapsed run
    // gives nullopt, so the caller must expand the run first.
    if (entry.row == row && !entry.isCollapsed())
        return index;
    return std::nullopt;
}

void DiffRowsView::scrollToRow(qsizetype row)
{
    const std::optional<qsizetype> index = entryOfRow(row);
    if (!index)
        return;
    // Centres the entry in the viewport, clamped to the scroll range. For example, an entry
    // spanning 1000 to 1040 in a viewport 600 tall gives the target 1020 − 300 = 720.
    const qint64 middle = (m_tops[size_t(*index)] + m_tops[size_t(*index) + 1]) / 2;
    QScrollBar *bar = verticalScrollBar();
    const int target = int(std::clamp<qint64>(middle - viewport()->height() / 2, bar->minimum(), bar->maximum()));
    m_scrollAnimation->stop();
    // A hidden view, or one with animation turned off, jumps straight to the target.
    if (!m_animated || !isVisible()) {
        bar->setValue(target);
        return;
    }
    m_scrollAnimation->setStartValue(bar->value());
    m_scrollAnimation->setEndValue(target);
    m_scrollAnimation->start();
}

void DiffRowsView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A new width changes wrapping and so every entry's height.
    relayout();
}

void DiffRowsView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    // Rebuilds the fonts and metrics at the same base size.
    if (event->type() == QEvent::FontChange)
        setBaseSize(m_baseSize);
}

void DiffRowsView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        if (const std::optional<qsizetype> index = entryAt(event->position().toPoint())) {
            const DiffDisplayItem::Entry &entry = m_entries[*index];
            if (entry.isCollapsed()) {
                // The signal carries the id of the row where the folded run starts. Clicks
                // anywhere else go on to the scroll area.
                Q_EMIT expandRequested(m_texts->result().rows()[entry.row].id());
                return;
            }
        }
    }
    QAbstractScrollArea::mousePressEvent(event);
}

void DiffRowsView::mouseMoveEvent(QMouseEvent *event)
{
    const std::optional<qsizetype> index = entryAt(event->position().toPoint());
    const bool overFold = index && m_entries[*index].isCollapsed();
    viewport()->setCursor(overFold ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QAbstractScrollArea::mouseMoveEvent(event);
}

bool DiffRowsView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        const std::optional<qsizetype> index = entryAt(help->pos());
        // The tooltip's rect is the fold's own rect, so the tip hides once the pointer leaves it.
        if (index && m_entries[*index].isCollapsed())
            QToolTip::showText(help->globalPos(), tr("Mostra le righe nascoste"), viewport(), entryRect(*index));
        else
            QToolTip::hideText();
        // Every tooltip event is handled here, so the scroll area never shows one of its own.
        return true;
    }
    return QAbstractScrollArea::viewportEvent(event);
}

void DiffRowsView::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    if (!m_texts || m_entries.isEmpty())
        return;
    QPainter painter(viewport());
    const int height = viewport()->height();
    std::optional<qsizetype> first = entryAt(QPoint(0, 0));
    if (!first)
        first = m_tops.front() - verticalScrollBar()->value() >= 0 ? 0 : m_entries.size();
    for (qsizetype index = *first; index < m_entries.size(); ++index) {
        const QRect rect = entryRect(index);
        if (rect.top() >= height)
            break;
        painter.save();
        // Clipping each entry keeps wrapped text and hatching from spilling into its neighbours.
        painter.setClipRect(rect);
        paintEntry(painter, m_entries[index], rect);
        painter.restore();
    }
}

void DiffRowsView::paintEntry(QPainter &painter, const DiffDisplayItem::Entry &entry, const QRect &rect) const
{
    if (entry.isCollapsed()) {
        paintCollapsed(painter, rect, entry.foldedCount);
        return;
    }
    const DiffRow &row = m_texts->result().rows()[entry.row];
    const std::optional<DiffSide> &oldSide = row.oldSide();
    const std::optional<DiffSide> &newSide = row.newSide();
    const auto number = [](const std::optional<DiffSide> &side) -> std::optional<qsizetype> {
        if (side)
            return side->number();
        return std::nullopt;
    };
    if (m_mode == Mode::sideBySide) {
        const QRect oldRect(rect.left(), rect.top(), m_metrics->oldHalfWidth(), rect.height());
        // The new half starts two pixels after the old half's right edge, which leaves the pixel
        // column between them for the separator.
        const QRect newRect(oldRect.right() + 2, rect.top(), m_metrics->newHalfWidth(), rect.height());
        Tone oldTone = Tone::neutral;
        Tone newTone = Tone::neutral;
        switch (row.kind()) {
        case DiffRow::Kind::unchanged:
            break;
        case DiffRow::Kind::changed:
            oldTone = Tone::removed;
            newTone = Tone::added;
            break;
        case DiffRow::Kind::removed:
            oldTone = Tone::removed;
            newTone = Tone::empty;
            break;
        case DiffRow::Kind::added:
            oldTone = Tone::empty;
            newTone = Tone::added;
            break;
        }
        paintLine(painter, oldRect, {number(oldSide)}, oldTone, oldSide);
        painter.fillRect(QRectF(oldRect.right() + 1, rect.top(), 0.5, rect.height()),
                         Theme::separator().resolved(palette()));
        paintLine(painter, newRect, {number(newSide)}, newTone, newSide);
        return;
    }
    switch (row.kind()) {
    case DiffRow::Kind::unchanged:
        // An unchanged row shows the new side's text with both line numbers.
        paintLine(painter, rect, {number(oldSide), number(newSide)}, Tone::neutral, newSide);
        break;
    case DiffRow::Kind::removed:
        paintLine(painter, rect, {number(oldSide), std::nullopt}, Tone::removed, oldSide);
        break;
    case DiffRow::Kind::added:
        paintLine(painter, rect, {std::nullopt, number(newSide)}, Tone::added, newSide);
        break;
    case DiffRow::Kind::changed: {
        // The split uses the same width and number columns as entryHeight, so the old line gets
        // the height reserved for it and the new line gets the rest.
        const int oldHeight = m_metrics->lineHeight(m_texts->oldColumns(entry.row), rect.width(), 2);
        paintLine(painter, QRect(rect.left(), rect.top(), rect.width(), oldHeight), {number(oldSide), std::nullopt},
                  Tone::removed, oldSide);
        paintLine(painter, QRect(rect.left(), rect.top() + oldHeight, rect.width(), rect.height() - oldHeight),
                  {std::nullopt, number(newSide)}, Tone::added, newSide);
        break;
    }
    }
}

void DiffRowsView::paintLine(QPainter &painter, const QRect &rect,
                             std::initializer_list<std::optional<qsizetype>> numbers, Tone tone,
                             const std::optional<DiffSide> &side) const
{
    const QPalette &colours = palette();
    const Metrics &metrics = *m_metrics;
    QColor toneColour;
    QColor numberColour;
    switch (tone) {
    case Tone::neutral:
        toneColour = secondary().resolved(colours);
        numberColour = tertiary().resolved(colours);
        break;
    case Tone::removed:
        toneColour = Theme::diffRemoved().resolved(colours);
        numberColour = Theme::diffRemoved().withOpacity(0.8).resolved(colours);
        painter.fillRect(rect, Theme::diffRemoved().withOpacity(0.085).resolved(colours));
        break;
    case Tone::added:
        toneColour = Theme::diffAdded().resolved(colours);
        numberColour = Theme::diffAdded().withOpacity(0.8).resolved(colours);
        painter.fillRect(rect, Theme::diffAdded().withOpacity(0.095).resolved(colours));
        break;
    case Tone::empty: {
        toneColour = secondary().resolved(colours);
        numberColour = secondary().withOpacity(0.8).resolved(colours);
        // Diagonal hatching: nothing stands on this side.
        painter.save();
        painter.setClipRect(rect, Qt::IntersectClip);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(secondary().withOpacity(0.18 * 0.5).resolved(colours), 0.5));
        const int w = rect.width();
        const int h = rect.height();
        QPainterPath path;
        // Lines run at 45 degrees, from the bottom edge up to the top edge, 6 pixels apart.
        // Starting at x = −h lets lines that begin left of the rect still cross its lower-left
        // corner.
        for (int x = -h; x < w; x += 6) {
            path.moveTo(rect.left() + x, rect.top() + h);
            path.lineTo(rect.left() + x + h, rect.top());
        }
        painter.drawPath(path);
        painter.restore();
        break;
    }
    }
    if (tone == Tone::removed || tone == Tone::added) {
        QColor bar = toneColour;
        bar.setAlphaF(0.7f);
        painter.fillRect(QRect(rect.left(), rect.top(), edgeBarWidth, rect.height()), bar);
    }

    const int textTop = rect.top() + linePadding;
    qreal x = rect.left();
    painter.setFont(metrics.numberFont);
    painter.setPen(numberColour);
    // An absent number still takes its column, so the text of every line starts at the same x.
    for (const std::optional<qsizetype> &number : numbers) {
        if (number) {
            const QRectF column(x, textTop, metrics.numberWidth, metrics.lineSpacing);
            painter.drawText(column, Qt::AlignRight | Qt::AlignVCenter, QString::number(*number));
        }
        x += metrics.numberWidth;
    }
    const QString sign = tone == Tone::removed ? QStringLiteral("\u2212") : tone == Tone::added ? QStringLiteral("+") : QString();
    if (!sign.isEmpty()) {
        painter.setFont(metrics.signFont);
        painter.setPen(toneColour);
        painter.drawText(QRectF(x, textTop, metrics.signWidth, metrics.lineSpacing), Qt::AlignCenter, sign);
    }
    x += metrics.signWidth;
    // Half of a unified changed row can lie wholly off screen while the other half shows; its
    // text must not be laid out (an empty clip would draw every wrapped line).
    const QRectF shown = QRectF(rect).intersected(QRectF(viewport()->rect()));
    if (!side || shown.isEmpty())
        return;

    // The line with its changed runs tinted; an empty run stands as one space, so an empty
    // line is still one text line high.
    QString text;
    QList<QTextLayout::FormatRange> formats;
    QColor runColour = toneColour;
    runColour.setAlphaF(0.26f);
    bool isCut = false;
    for (const DiffSegment &segment : side->segments()) {
        // The cut uses the same drawnLineLimit as sideColumns, so the drawn text fits the height
        // reserved for it.
        const qsizetype room = ComparedTexts::drawnLineLimit - text.size();
        if (room <= 0) {
            isCut = true;
            break;
        }
        const qsizetype start = text.size();
        if (segment.text().isEmpty()) {
            text += QLatin1Char(' ');
        } else {
            const QStringView part = QStringView(segment.text()).first(std::min(room, segment.text().size()));
            isCut = isCut || part.size() < segment.text().size();
            for (QChar c : part)
                text += drawable(c);
        }
        // A run's start is taken before its text is appended and its length after. Because
        // drawable maps one code unit to one, the tint covers exactly the run's characters.
        // Neutral lines get no tint.
        if (segment.isChanged() && (tone == Tone::removed || tone == Tone::added)) {
            QTextLayout::FormatRange range;
            range.start = int(start);
            range.length = int(text.size() - start);
            range.format.setBackground(runColour);
            formats.append(range);
        }
    }
    if (isCut)
        text += QChar(0x2026);
    if (text.isEmpty())
        text = QStringLiteral(" ");

    // The text gets at least one character's width, even when the number and sign columns fill the
    // rect.
    const qreal width = std::max<qreal>(metrics.charAdvance, rect.right() + 1 - x - trailingPadding);
    // A line of thousands of characters is an entry many screens tall: only its lines down to the
    // screen's bottom are laid out, and only those on screen drawn (Qt shapes every line it is
    // asked to draw, clipped or not).
    const qreal needed = shown.bottom() + metrics.lineSpacing - textTop;
    painter.setPen(colours.color(QPalette::Text));
    // Only lines of keptLineLength characters or more use the kept layouts. Shorter ones are laid
    // out fresh, their layout is closed, and they are drawn at once.
    if (text.size() >= keptLineLength) {
        LaidOutLine &line = laidOutLine(text, formats, width);
        m_wrappedLinesLaidOut += line.layOutTo(needed, metrics.lineSpacing);
        line.layout.draw(&painter, QPointF(x, textTop), {}, shown);
        return;
    }
    LaidOutLine line;
    line.begin(text, formats, metrics.textFont, width, 4 * metrics.charAdvance);
    m_wrappedLinesLaidOut += line.layOutTo(needed, metrics.lineSpacing);
    if (!line.isComplete)
        line.layout.endLayout();
    line.layout.draw(&painter, QPointF(x, textTop), {}, shown);
}

DiffRowsView::LaidOutLine &DiffRowsView::laidOutLine(const QString &text,
                                                     const QList<QTextLayout::FormatRange> &formats,
                                                     qreal width) const
{
    const QFont &font = m_metrics->textFont;
    const auto found = std::find_if(m_laidOut.begin(), m_laidOut.end(), [&](const std::unique_ptr<LaidOutLine> &line) {
        return line->matches(text, formats, font, width);
    });
    if (found != m_laidOut.end()) {
        // A hit moves to the front, and the entries before it shift back by one. For example, a
        // hit at position 3 becomes position 0, and positions 0 to 2 become 1 to 3.
        std::rotate(m_laidOut.begin(), found, found + 1);
        return *m_laidOut.front();
    }
    // With keptLineCount layouts kept, the least recently used one at the back is dropped.
    if (m_laidOut.size() >= keptLineCount)
        m_laidOut.pop_back();
    auto line = std::make_unique<LaidOutLine>();
    // Kept between paints, the layout must not drop its glyphs after each draw, and it is left
    // open until its last wrapped line is laid out, so later paints go on creating lines.
    line->layout.setCacheEnabled(true);
    line->begin(text, formats, font, width, 4 * m_metrics->charAdvance);
    m_laidOut.insert(m_laidOut.begin(), std::move(line));
    return *m_laidOut.front();
}

void DiffRowsView::paintCollapsed(QPainter &painter, const QRect &rect, qsizetype count) const
{
    const QPalette &colours = palette();
    painter.fillRect(rect, Theme::subtleFill().resolved(colours));
    // The count is clamped to int for the plural form.
    const QString label = tr("%n righe uguali", nullptr, int(std::min<qsizetype>(count, INT_MAX)));
    const QFontMetrics fontMetrics(m_metrics->captionFont);
    constexpr int iconSize = 12;
    constexpr int spacing = 10;
    const int labelWidth = iconSize + 4 + fontMetrics.horizontalAdvance(label);
    const int centreX = rect.center().x();
    const int labelLeft = centreX - labelWidth / 2;
    const int middleY = rect.top() + rect.height() / 2;
    const QColor line = Theme::separator().resolved(colours);
    // The rules run from 16 pixels inside the rect up to `spacing` pixels from the label on either
    // side. A width clamped at zero means that in a narrow view no rule is drawn. For example, in
    // a rect 0–799 with a label 116 wide, the label starts at 341, the left rule is 315 wide, and
    // the right rule starts at 467 and is 316 wide.
    painter.fillRect(QRectF(rect.left() + 16, middleY, std::max(0, labelLeft - spacing - rect.left() - 16), 0.5), line);
    const int rightStart = labelLeft + labelWidth + spacing;
    painter.fillRect(QRectF(rightStart, middleY, std::max(0, rect.right() - 16 - rightStart), 0.5), line);
    const QIcon icon = ThemeIcon::named(QStringLiteral("pan-down-symbolic"));
    icon.paint(&painter, QRect(labelLeft, middleY - iconSize / 2, iconSize, iconSize));
    painter.setFont(m_metrics->captionFont);
    painter.setPen(secondary().resolved(colours));
    painter.drawText(QRect(labelLeft + iconSize + 4, rect.top(), labelWidth, rect.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     label);
}
