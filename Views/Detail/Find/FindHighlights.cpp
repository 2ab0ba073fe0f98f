#include "FindHighlights.h"

#include "Model/ContinuationBlocks.h"
#include "QuilloryCore/Text/TextDirection.h"
#include "QuilloryCore/Text/VisualOrder.h"
#include "Views/Detail/NoteDocumentLayout.h"
#include "Views/Detail/WideRowPainter.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextLayout>
#include <algorithm>
#include <limits>

namespace {

// The find highlight's hue: a yellow marker, strong for the current match.
QColor markerColour(bool current)
{
    QColor colour(255, 214, 10);
    colour.setAlphaF(current ? 1.0f : 0.3f);
    return colour;
}

// Calls paint with the rectangles (at being the layout's top-left corner) of each row's piece of
// the characters from to to of a laid-out block: a range running over several rows has a piece
// on each. In a row holding text of both directions (bidirectional) a piece shows as one
// rectangle for each run of one direction it crosses: Qt puts a cursor where the direction
// changes on one side of the change only, so the x of a run's first character may be that of its
// other end; the boxes of the piece's glyphs are where Qt draws a selection of it.
template<typename Paint>
void forEachRowPiece(const QTextLayout *layout, QPointF at, int from, int to, bool bidirectional, Paint paint)
{
    for (int position = from; position < to;) {
        const QTextLine line = layout->lineForTextPosition(position);
        if (!line.isValid())
            return;
        const int end = std::min(to, line.textStart() + line.textLength());
        const qreal top = at.y() + line.y();
        if (!bidirectional) {
            const qreal x1 = line.cursorToX(position);
            const qreal x2 = line.cursorToX(end);
            paint(position, end, QRectF(at.x() + std::min(x1, x2), top, std::abs(x2 - x1), line.height()));
        } else if (end > position) {
            std::vector<std::pair<qreal, qreal>> spans;
            for (const QGlyphRun &run : line.glyphRuns(position, end - position))
                spans.emplace_back(run.boundingRect().left(), run.boundingRect().right());
            std::sort(spans.begin(), spans.end());
            // Runs side by side (a run of one direction split by a change of font) make one piece.
            for (std::size_t index = 0; index < spans.size();) {
                auto [left, right] = spans[index];
                while (++index < spans.size() && spans[index].first <= right + 1.0 / 64)
                    right = std::max(right, spans[index].second);
                paint(position, end, QRectF(at.x() + left, top, right - left, line.height()));
            }
        }
        position = std::max(end, position + 1);
    }
}

// The places (see VisualOrder) of the characters a row shows between left and right (the row's
// own x), and a few more on each side: the characters at both edges are found through the row,
// those between lie between them in the order shown.
std::pair<qsizetype, qsizetype> placesShown(const VisualOrder &order, const QTextLine &row, qreal left, qreal right)
{
    // A cursor position at an edge stands between two characters, which the row may show apart
    // where the direction changes; a cluster or a ligature may show characters out of the order.
    constexpr qsizetype slack = 16;
    qsizetype least = std::numeric_limits<qsizetype>::max();
    qsizetype greatest = 0;
    for (const qreal x : {left, right}) {
        const int position = row.xToCursor(x);
        const auto [low, high] = order.placesOf(position - 1, position + 1);
        least = std::min(least, low);
        greatest = std::max(greatest, high);
    }
    return {least - slack, greatest + slack};
}

} // namespace

FindHighlights::FindHighlights(QPlainTextEdit *view)
    : QObject(view)
    , m_view(view)
    , m_document(view->document())
{
    connect(m_document, &QTextDocument::contentsChange, this, &FindHighlights::contentsChange);
}

FindHighlights::~FindHighlights() = default;

void FindHighlights::setMatches(const QList<TextRange> &matches, std::optional<qsizetype> current)
{
    if (!m_document)
        return;
    QList<TextRange> inDocument = matches;
    ContinuationBlocks &cuts = ContinuationBlocks::of(m_document);
    if (cuts.hasContinuations()) {
        for (TextRange &match : inDocument)
            match = cuts.toDocument(match);
    }
    m_revision = m_document->revision();
    if (inDocument == m_matches && current == m_current)
        return;
    const bool hadMatches = !m_matches.isEmpty();
    m_matches = std::move(inDocument);
    m_current = current;
    if (hadMatches || !m_matches.isEmpty())
        m_view->viewport()->update();
}

void FindHighlights::setCurrent(std::optional<qsizetype> current)
{
    if (current == m_current)
        return;
    // Only the rows of the old and the new current match change.
    for (const std::optional<qsizetype> index : {std::exchange(m_current, current), current}) {
        if (index && *index < m_matches.size())
            repaintBlockOf(m_matches.at(*index).location);
    }
}

void FindHighlights::clear()
{
    if (!m_matches.isEmpty() && m_view)
        m_view->viewport()->update();
    m_matches.clear();
    m_current.reset();
    m_currentShown.reset();
}

void FindHighlights::repaintBlockOf(qsizetype position)
{
    QWidget *viewport = m_view->viewport();
    if (!viewport->isVisible())
        return;
    // The rows shown from the top one (the vertical scroll bar counts rows), each at least a line
    // of the document's font high; a block not laid out yet counts as one.
    const QTextBlock block = m_document->findBlock(int(position));
    const int lineSpacing = std::max(1, QFontMetrics(m_document->defaultFont()).lineSpacing());
    const int top = m_view->verticalScrollBar()->value();
    const int first = block.firstLineNumber();
    if (first + std::max(block.lineCount(), 1) > top - 1 && first <= top + viewport->height() / lineSpacing + 2)
        viewport->update();
}

std::pair<qsizetype, qsizetype> FindHighlights::matchesIn(qsizetype from, qsizetype to) const
{
    const auto first = std::lower_bound(m_matches.cbegin(), m_matches.cend(), from,
                                        [](const TextRange &range, qsizetype at) { return range.end() <= at; });
    auto last = first;
    while (last != m_matches.cend() && last->location < to)
        ++last;
    return {first - m_matches.cbegin(), last - m_matches.cbegin()};
}

std::pair<int, int> FindHighlights::charactersUnder(const QTextBlock &block, const QTextLine &line, qreal left, qreal right)
{
    // The stops the layout noted in a wide row bound the characters there without shaping the
    // row again, as looking them up in the line does once the row let go of its shapes.
    const auto *layout = qobject_cast<const NoteDocumentLayout *>(block.document()->documentLayout());
    const NoteDocumentLayout::RowStops *stops = layout ? layout->rowStopsAround(block, left, right) : nullptr;
    if (stops && !stops->isVisual()) {
        const std::vector<qreal> &xs = stops->xs;
        const qsizetype first = std::upper_bound(xs.begin(), xs.end(), left) - xs.begin() - 1;
        const qsizetype last = std::lower_bound(xs.begin(), xs.end(), right) - xs.begin();
        return {first < 0 ? 0 : stops->positions[first],
                last >= qsizetype(xs.size()) ? stops->length : stops->positions[last]};
    }
    return {line.xToCursor(left) - 1, line.xToCursor(right) + 1};
}

void FindHighlights::paintMarkers(QPainter &painter, const QRectF &area, QPointF offset, const QTextBlock &firstShown,
                                  WideRowPainter &wideRows)
{
    m_currentShown.reset();
    if (m_matches.isEmpty() || !m_document)
        return;
    const QAbstractTextDocumentLayout *documentLayout = m_document->documentLayout();
    const qreal bottom = m_view->viewport()->height();
    const std::array<QColor, 2> colours{markerColour(false), markerColour(true)};
    // The blocks the view draws next, as it goes through them: each is laid out already, or is
    // laid out now for that paint.
    for (QTextBlock block = firstShown; block.isValid() && offset.y() <= bottom; block = block.next()) {
        if (!block.isVisible())
            continue;
        const QRectF rect = documentLayout->blockBoundingRect(block).translated(offset);
        const QPointF at = offset;
        offset.ry() += rect.height();
        if (rect.bottom() < area.top() || rect.top() > area.bottom())
            continue;
        const qsizetype start = block.position();
        const qsizetype textEnd = start + block.length() - 1;
        const auto [from, to] = matchesIn(start, std::max(textEnd, start + 1));
        const QTextLayout *layout = block.layout();
        // Finding where a character is goes through its whole row (thousands of characters on a
        // long line's), so only the matches in the part of a row the paint covers are looked at;
        // in a row of left-to-right text the characters there lie between those at its edges, in
        // a row of one line with text written right to left, between those at its edges in the
        // order the row shows them.
        const QString text = from < to ? block.text() : QString();
        const bool ordered = from < to && TextDirection::isAllLeftToRight(text);
        if (m_current && *m_current >= from && *m_current < to)
            m_currentShown = CurrentShown{block, at};
        // A wide row the view draws in part from its stops places the matches from what it lays
        // out for that, without the row.
        if (from < to && m_skipsUnseen) {
            std::vector<std::pair<int, int>> ranges;
            ranges.reserve(size_t(to - from));
            for (qsizetype index = from; index < to; ++index) {
                const TextRange &match = m_matches.at(index);
                ranges.emplace_back(int(std::max(match.location, start) - start), int(std::min(match.end(), textEnd) - start));
            }
            if (const auto places = wideRows.placesIn(block, at, area, m_view->viewport()->width(), ranges)) {
                for (const auto &[index, marker] : *places)
                    painter.fillRect(marker, colours[m_current == from + index]);
                continue;
            }
        }
        std::optional<VisualOrder> order;
        if (from < to && !ordered && layout->lineCount() == 1 && m_skipsUnseen)
            order.emplace(text, block.textDirection() == Qt::RightToLeft);
        for (int number = 0; number < layout->lineCount() && from < to; ++number) {
            const QTextLine line = layout->lineAt(number);
            const qreal top = at.y() + line.y();
            if (top > area.bottom() || top + line.height() < area.top())
                continue;
            qsizetype lineStart = start + line.textStart();
            qsizetype lineEnd = lineStart + line.textLength();
            std::optional<std::pair<qsizetype, qsizetype>> shown;
            if (ordered && m_skipsUnseen) {
                const auto [first, last] = charactersUnder(block, line, area.left() - at.x(), area.right() - at.x());
                lineStart = std::max(lineStart, start + first);
                lineEnd = std::min(lineEnd, start + last);
            } else if (order && order->isValid() && line.naturalTextWidth() > area.width()) {
                shown = placesShown(*order, line, area.left() - at.x(), area.right() - at.x());
            }
            const auto [matchFrom, matchTo] = matchesIn(lineStart, std::max(lineEnd, lineStart + 1));
            for (qsizetype index = matchFrom; index < matchTo; ++index) {
                const TextRange &match = m_matches.at(index);
                const int pieceStart = int(std::max(match.location, lineStart) - start);
                const int pieceEnd = int(std::min(match.end(), lineEnd) - start);
                // The marker runs from where the row has the piece's start to where it has its
                // end, the character after the piece's last one included.
                if (shown) {
                    const auto [least, greatest] = order->placesOf(pieceStart, pieceEnd + 1);
                    if (greatest < shown->first || least > shown->second)
                        continue;
                }
                forEachRowPiece(layout, at, pieceStart, pieceEnd, !ordered, [&](int, int, const QRectF &marker) {
                    painter.fillRect(marker, colours[m_current == index]);
                });
            }
        }
    }
}

void FindHighlights::paintCurrentText(QPainter &painter, const QRectF &area, WideRowPainter &wideRows)
{
    const std::optional<CurrentShown> shown = std::exchange(m_currentShown, std::nullopt);
    if (!shown || !m_current || *m_current >= m_matches.size() || !shown->block.isValid())
        return;
    QTextLayout *layout = shown->block.layout();
    const qsizetype start = shown->block.position();
    const TextRange match = m_matches.at(*m_current);
    const qsizetype from = std::max(match.location, start);
    const qsizetype to = std::min(match.end(), start + shown->block.length() - 1);
    // The user's selection stays drawn above it: the text is drawn again in black only outside.
    const QTextCursor cursor = m_view->textCursor();
    const qsizetype selectionStart = cursor.selectionStart();
    const qsizetype selectionEnd = cursor.selectionEnd();
    QList<TextRange> parts;
    if (!cursor.hasSelection() || selectionEnd <= from || selectionStart >= to) {
        parts.append({from, to - from});
    } else {
        if (selectionStart > from)
            parts.append({from, selectionStart - from});
        if (selectionEnd < to)
            parts.append({selectionEnd, to - selectionEnd});
    }
    QTextCharFormat format;
    format.setBackground(markerColour(true));
    // Legible on the strong marker in the dark appearance too.
    format.setForeground(QColor(Qt::black));
    const qreal viewportWidth = m_view->viewport()->width();
    const bool bidirectional = !TextDirection::isAllLeftToRight(shown->block.text());
    for (const TextRange &part : std::as_const(parts)) {
        const auto draw = [&](int position, int end, const QRectF &marker) {
            const QRectF clip = marker & area;
            if (clip.isEmpty())
                return;
            const QList<QTextLayout::FormatRange> current{{position, end - position, format}};
            painter.save();
            painter.setClipRect(clip);
            if (!wideRows.draw(painter, shown->block, shown->offset, current, clip, viewportWidth))
                layout->draw(&painter, shown->offset, current, marker);
            painter.restore();
        };
        const int from = int(part.location - start);
        const int to = int(part.end() - start);
        const auto places = wideRows.placesIn(shown->block, shown->offset, area, viewportWidth, {{from, to}});
        if (places) {
            for (const auto &[index, marker] : *places)
                draw(from, to, marker);
        } else {
            forEachRowPiece(layout, shown->offset, from, to, bidirectional, draw);
        }
    }
}

void FindHighlights::contentsChange(int position, int charsRemoved, int charsAdded)
{
    if (m_matches.isEmpty() || !m_document || m_revision == m_document->revision())
        return;
    // Matches after the edit move with the text; those it touched are no matches any more.
    const qsizetype delta = charsAdded - charsRemoved;
    std::optional<qsizetype> current;
    QList<TextRange> kept;
    kept.reserve(m_matches.size());
    for (qsizetype index = 0; index < m_matches.size(); ++index) {
        TextRange match = m_matches.at(index);
        if (match.end() <= position) {
        } else if (match.location >= position + charsRemoved) {
            match.location += delta;
        } else {
            continue;
        }
        if (m_current == index)
            current = kept.size();
        kept.append(match);
    }
    m_matches = std::move(kept);
    m_current = current;
}

FindHighlights::Mark FindHighlights::markAt(qsizetype textPosition) const
{
    if (!m_document)
        return Mark::none;
    const qsizetype position = ContinuationBlocks::of(m_document).toDocument(textPosition);
    const auto [from, to] = matchesIn(position, position + 1);
    if (from == to)
        return Mark::none;
    return m_current == from ? Mark::current : Mark::match;
}
