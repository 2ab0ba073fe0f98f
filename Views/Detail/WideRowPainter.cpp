#include "WideRowPainter.h"

#include "NoteDocumentLayout.h"

#include "QuilloryCore/Text/TextDirection.h"

#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

namespace {

// Two positions in a row are at the same place when they differ by less than the row's unit
// (1/64 of a pixel).
bool samePlace(qreal a, qreal b)
{
    return std::abs(a - b) < 1.0 / 128;
}

} // namespace

WideRowPainter::WideRowPainter() = default;
WideRowPainter::~WideRowPainter() = default;

bool WideRowPainter::draw(QPainter &painter, const QTextBlock &block, QPointF offset,
                          const QList<QTextLayout::FormatRange> &selections, const QRectF &clip, qreal viewportWidth)
{
    if (!m_enabled)
        return false;
    const QTextLayout *layout = block.layout();
    if (!layout || layout->lineCount() != 1 || !layout->preeditAreaText().isEmpty())
        return false;
    const QTextLine row = layout->lineAt(0);
    if (row.naturalTextWidth() <= widthInViewports * std::max<qreal>(viewportWidth, 1))
        return false;
    const QTextOption option = layout->textOption();
    if (option.textDirection() == Qt::RightToLeft
        || (option.alignment() & (Qt::AlignRight | Qt::AlignHCenter | Qt::AlignJustify)))
        return false;
    if (std::any_of(selections.begin(), selections.end(), [](const QTextLayout::FormatRange &range) {
            return range.format.boolProperty(QTextFormat::FullWidthSelection);
        }))
        return false;

    const QPointF origin = offset + layout->position();
    const int textLength = block.length() - 1;
    const auto *documentLayout = qobject_cast<const NoteDocumentLayout *>(block.document()->documentLayout());
    const NoteDocumentLayout::RowStops *stops =
            documentLayout ? documentLayout->rowStopsReaching(block, clip.right() - origin.x()) : nullptr;
    // Where the characters of the stretch's ends and a few between lie in the row.
    std::vector<std::pair<int, qreal>> checks;
    int start = 0;
    int end = 0;
    if (stops) {
        // From the stop before the one left of the clip to the stop after the one right of it:
        // at least a stop's spacing of characters on each side stays out of sight.
        const std::vector<qreal> &xs = stops->xs;
        const auto left = std::upper_bound(xs.begin(), xs.end(), clip.left() - origin.x());
        const auto right = std::lower_bound(xs.begin(), xs.end(), clip.right() - origin.x());
        const qsizetype first = std::max<qsizetype>(left - xs.begin() - 2, 0);
        const qsizetype last = std::min<qsizetype>(right - xs.begin() + 1, qsizetype(xs.size()) - 1);
        start = stops->positions[first];
        end = stops->positions[last];
        for (qsizetype index = first; index <= last; ++index)
            checks.emplace_back(stops->positions[index], xs[index]);
    } else {
        // The characters under the clip's ends, and a few whole clusters more on each side.
        start = row.xToCursor(clip.left() - origin.x(), QTextLine::CursorOnCharacter);
        end = row.xToCursor(clip.right() - origin.x(), QTextLine::CursorOnCharacter);
        for (int i = 0; i < margin && start > 0; ++i)
            start = layout->previousCursorPosition(start);
        for (int i = 0; i <= margin && end < textLength; ++i)
            end = layout->nextCursorPosition(end);
    }
    // Drawing half the row on its own saves little and risks much.
    if (start < 0 || end > textLength || end <= start || 2 * (end - start) > textLength)
        return false;
    if (!stops) {
        const int visibleStart = std::min(start + margin, end);
        checks = {{start, row.cursorToX(start)}, {visibleStart, row.cursorToX(visibleStart)}, {end, row.cursorToX(end)}};
    }

    const Stretch *stretch = stretchFor(block, start, end, checks, stops && stops->tabbed);
    if (!stretch)
        return false;
    const int length = end - start;
    QList<QTextLayout::FormatRange> shifted;
    for (const QTextLayout::FormatRange &range : selections) {
        const int from = std::max(range.start - start, 0);
        // The selection's part past the row's end (its line end) is drawn when the stretch has
        // that end.
        const int to = end == textLength ? range.start + range.length - start
                                         : std::min(range.start + range.length - start, length);
        if (to > from)
            shifted.append({from, to - from, range.format});
    }
    // Where the row has the stretch's first character, worked out anew: the layout kept may be
    // another row's with the same characters there.
    const qreal x = checks.front().second;
    stretch->layout->draw(&painter, QPointF(origin.x() + x, origin.y() + row.y()), shifted, clip);
    ++m_rowsDrawing;
    m_charactersLaying += length;
    return true;
}

const WideRowPainter::Stretch *WideRowPainter::stretchFor(const QTextBlock &block, int start, int end,
                                                          const std::vector<std::pair<int, qreal>> &checks, bool tabbed)
{
    const QTextLayout *row = block.layout();
    const QString text = block.text();
    const QStringView characters = QStringView(text).sliced(start, end - start);
    const QList<QTextLayout::FormatRange> formats = row->formats();
    const QFont font = block.document()->defaultFont();
    const auto kept = std::find_if(m_stretches.begin(), m_stretches.end(), [&](const std::unique_ptr<Stretch> &stretch) {
        return stretch->row == row && stretch->start == start && stretch->text == characters
               && stretch->rowFormats.constData() == formats.constData()
               && stretch->rowFormats.size() == formats.size() && stretch->font == font;
    });
    Stretch *stretch = nullptr;
    if (kept != m_stretches.end()) {
        stretch = kept->get();
    } else {
        // A right-to-left character anywhere in the row moves those after it; a tab goes to a
        // stop counted from the row's start, which only a stretch from a tab stop keeps.
        if (!TextDirection::isAllLeftToRight(text) || (!tabbed && characters.contains(u'\t')))
            return nullptr;
        m_stretches.push_back(layOut(block, start, end, checks, tabbed));
        stretch = m_stretches.back().get();
    }
    stretch->used = true;
    return stretch->layout ? stretch : nullptr;
}

std::unique_ptr<WideRowPainter::Stretch> WideRowPainter::layOut(const QTextBlock &block, int start, int end,
                                                                const std::vector<std::pair<int, qreal>> &checks,
                                                                bool tabbed) const
{
    auto stretch = std::make_unique<Stretch>();
    const QTextLayout *row = block.layout();
    const QTextLine rowLine = row->lineAt(0);
    stretch->row = row;
    stretch->start = start;
    stretch->text = block.text().sliced(start, end - start);
    stretch->rowFormats = row->formats();
    stretch->font = block.document()->defaultFont();
    // The small layout carries the row's formats only: characters with formats of their own
    // (never typed into a note, but a document may hold them) are left to the row.
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        if (!it.fragment().charFormat().properties().isEmpty())
            return stretch;
    }

    QList<QTextLayout::FormatRange> formats;
    for (const QTextLayout::FormatRange &range : std::as_const(stretch->rowFormats)) {
        const int from = std::max(range.start, start);
        const int to = std::min(range.start + range.length, end);
        if (to > from)
            formats.append({from - start, to - from, range.format});
    }
    auto layout = std::make_unique<QTextLayout>(stretch->text, stretch->font);
    layout->setTextOption(row->textOption());
    layout->setFormats(formats);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    line.setLeadingIncluded(rowLine.leadingIncluded());
    line.setLineWidth(rowLine.width());
    layout->endLayout();

    // The stretch stands for the row only where its characters land where the row has them, on
    // a line of the row's height (a character of another font elsewhere in the row makes it taller).
    if (layout->lineCount() != 1 || line.ascent() != rowLine.ascent() || line.descent() != rowLine.descent()
        || line.height() != rowLine.height())
        return stretch;
    const qreal x = checks.front().second;
    if (tabbed) {
        // Looking a position up past a tab works out every tab before it again: the stretch,
        // from a tab stop to one, is checked by its advance.
        if (!samePlace(x + line.horizontalAdvance(), checks.back().second))
            return stretch;
    } else {
        for (const auto &[position, rowX] : checks) {
            if (!samePlace(x + line.cursorToX(position - start), rowX))
                return stretch;
        }
    }
    stretch->layout = std::move(layout);
    return stretch;
}

void WideRowPainter::endPaint()
{
    std::erase_if(m_stretches, [](const std::unique_ptr<Stretch> &stretch) { return !stretch->used; });
    for (const std::unique_ptr<Stretch> &stretch : m_stretches)
        stretch->used = false;
    m_rowsDrawn = std::exchange(m_rowsDrawing, 0);
    m_charactersLaidOut = std::exchange(m_charactersLaying, 0);
}

void WideRowPainter::clear()
{
    m_stretches.clear();
}
