#include "WideRowPainter.h"

#include "NoteDocumentLayout.h"

#include "QuilloryCore/Text/TextDirection.h"

#include <QPainter>
#include <QTextCharFormat>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Two positions in a row are at the same place when they differ by less than the row's unit
// (1/64 of a pixel).
bool samePlace(qreal a, qreal b)
{
    return std::abs(a - b) < 1.0 / 128;
}

// The characters of a row from start, laid out on their own with the row's formats there, on
// one line of the row's height; null when they take another height (a character of another font
// elsewhere in the row makes the row taller).
// A context laid out before the characters is drawn transparent.
std::unique_ptr<QTextLayout> layOutLike(const QTextLine &row, const QString &text, int start,
                                        const QList<QTextLayout::FormatRange> &rowFormats, const QFont &font,
                                        const QTextOption &option, const QString &context = {})
{
    const int end = start + int(text.size());
    const int shift = int(context.size());
    QList<QTextLayout::FormatRange> formats;
    if (shift > 0) {
        QTextCharFormat unseen;
        unseen.setForeground(Qt::transparent);
        formats.append({0, shift, unseen});
    }
    for (const QTextLayout::FormatRange &range : rowFormats) {
        const int from = std::max(range.start, start);
        const int to = std::min(range.start + range.length, end);
        if (to > from)
            formats.append({from - start + shift, to - from, range.format});
    }
    auto layout = std::make_unique<QTextLayout>(context + text, font);
    layout->setTextOption(option);
    layout->setFormats(formats);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    QTextLine line = layout->createLine();
    line.setLeadingIncluded(row.leadingIncluded());
    line.setLineWidth(row.width());
    layout->endLayout();
    if (layout->lineCount() != 1 || line.ascent() != row.ascent() || line.descent() != row.descent()
        || line.height() != row.height())
        return nullptr;
    return layout;
}

// Whether Qt gives the character at position the script of the characters around it: a space,
// a digit, a sign, a combining mark.
bool hasNoScriptOfItsOwn(QStringView text, qsizetype position)
{
    const QChar unit = text.at(position);
    const bool pair = unit.isHighSurrogate() && position + 1 < text.size() && text.at(position + 1).isLowSurrogate();
    const QChar::Script script = QChar::script(pair ? QChar::surrogateToUcs4(unit, text.at(position + 1)) : unit.unicode());
    return script == QChar::Script_Common || script == QChar::Script_Inherited;
}

// Qt gives a character of no script of its own the script of the nearest character before it
// that has one (of the first after it at the start of a text), and takes the font for a script
// from the fallbacks when the note's font lacks it: after Hebrew letters in a monospaced font
// without them, the spaces and digits that follow are drawn in the fallback font too, wider or
// narrower than in the note's font. A piece starting with such characters is laid out after that
// character and a mark of the piece's direction, so that they get the script, and the font, they
// have in the row; the mark keeps the character's direction from reaching the piece's (digits
// after an Arabic letter would be taken as Arabic digits, and a letter of the other direction
// would be ordered within the piece). Empty when the piece starts with a character of a script
// of its own, or the row with characters of none.
QString contextOf(const QString &text, int start, bool rightToLeft)
{
    if (start >= text.size() || !hasNoScriptOfItsOwn(text, start))
        return {};
    for (int at = start; at > 0;) {
        const int from = at >= 2 && text.at(at - 1).isLowSurrogate() && text.at(at - 2).isHighSurrogate() ? at - 2 : at - 1;
        if (!hasNoScriptOfItsOwn(text, from))
            return text.sliced(from, at - from) + (rightToLeft ? QChar(0x200F) : QChar(0x200E));
        at = from;
    }
    return {};
}

} // namespace

qreal WideRowPainter::Piece::cursorToX(int position) const
{
    return layout->lineAt(0).cursorToX(int(context.size()) + position - start);
}

std::pair<qreal, qreal> WideRowPainter::Piece::edgesOf(int from, int to, const VisualOrder::Run &run) const
{
    // Qt puts a cursor at the first character of a run at the end of the run before: inside a
    // layout written right to left, the cursor at the start of a run written left to right is at
    // the run's right edge, and the one after it (at the start of the next run) at its left edge.
    const int runEnd = int(run.start + run.length);
    const bool swapped = rightToLeft && !run.rightToLeft;
    const qreal edges[] = {cursorToX(swapped && from == run.start ? runEnd : from),
                           cursorToX(swapped && to == runEnd ? int(run.start) : to)};
    return std::minmax(edges[0], edges[1]);
}

WideRowPainter::WideRowPainter() = default;
WideRowPainter::~WideRowPainter() = default;

bool WideRowPainter::drawsInPart(const QTextBlock &block, qreal viewportWidth) const
{
    if (!m_enabled)
        return false;
    const QTextLayout *layout = block.layout();
    if (!layout || layout->lineCount() != 1 || !layout->preeditAreaText().isEmpty())
        return false;
    if (layout->lineAt(0).naturalTextWidth() <= widthInViewports * std::max<qreal>(viewportWidth, 1))
        return false;
    const QTextOption option = layout->textOption();
    return option.textDirection() != Qt::RightToLeft
           && !(option.alignment() & (Qt::AlignRight | Qt::AlignHCenter | Qt::AlignJustify));
}

std::optional<std::vector<std::pair<qsizetype, QRectF>>>
WideRowPainter::placesIn(const QTextBlock &block, QPointF offset, const QRectF &clip, qreal viewportWidth,
                         const std::vector<std::pair<int, int>> &ranges)
{
    if (!drawsInPart(block, viewportWidth))
        return std::nullopt;
    const QTextLayout *layout = block.layout();
    const auto *documentLayout = qobject_cast<const NoteDocumentLayout *>(block.document()->documentLayout());
    const QPointF origin = offset + layout->position();
    const NoteDocumentLayout::RowStops *stops =
            documentLayout ? documentLayout->rowStopsAround(block, clip.left() - origin.x(), clip.right() - origin.x()) : nullptr;
    if (!stops)
        return std::nullopt;
    if (!stops->isVisual())
        return stretchPlaces(block, *stops, origin, clip, ranges);
    qreal left = 0;
    int laidOut = 0;
    bool toRowEnd = false;
    const MixedStretch *stretch = mixedPart(block, *stops, origin, {}, clip, left, laidOut, toRowEnd);
    if (!stretch)
        return std::nullopt;
    const QTextLine row = layout->lineAt(0);
    std::vector<std::pair<qsizetype, QRectF>> places;
    // Within a run every character has the run's direction, so a cursor at either end of part
    // of it is at that part's edge; a piece may join several runs.
    const std::vector<VisualOrder::Run> &runs = stops->runs;
    for (std::size_t index = 0; index < ranges.size(); ++index) {
        for (const Piece &piece : stretch->pieces) {
            const int from = std::max(ranges[index].first, piece.start);
            const int to = std::min(ranges[index].second, piece.start + int(piece.text.size()));
            if (to <= from)
                continue;
            for (const VisualOrder::Run &run : runs) {
                const int runFrom = std::max(from, int(run.start));
                const int runTo = std::min(to, int(run.start + run.length));
                if (runTo <= runFrom)
                    continue;
                const auto [x1, x2] = piece.edgesOf(runFrom, runTo, run);
                places.emplace_back(qsizetype(index), QRectF(left + piece.x + x1, origin.y() + row.y(), x2 - x1, row.height()));
            }
        }
    }
    return places;
}

bool WideRowPainter::draw(QPainter &painter, const QTextBlock &block, QPointF offset,
                          const QList<QTextLayout::FormatRange> &selections, const QRectF &clip, qreal viewportWidth)
{
    if (!drawsInPart(block, viewportWidth))
        return false;
    const QTextLayout *layout = block.layout();
    const QTextLine row = layout->lineAt(0);
    if (std::any_of(selections.begin(), selections.end(), [](const QTextLayout::FormatRange &range) {
            return range.format.boolProperty(QTextFormat::FullWidthSelection);
        }))
        return false;

    const QPointF origin = offset + layout->position();
    const int textLength = block.length() - 1;
    const auto *documentLayout = qobject_cast<const NoteDocumentLayout *>(block.document()->documentLayout());
    const NoteDocumentLayout::RowStops *stops =
            documentLayout ? documentLayout->rowStopsAround(block, clip.left() - origin.x(), clip.right() - origin.x()) : nullptr;
    // Where the characters of the stretch's ends and a few between lie in the row.
    if (stops && stops->isVisual())
        return drawMixed(painter, block, *stops, origin, selections, clip);
    // A row written right to left in part is drawn in part only from its stops: looking the part
    // on screen up in the row walks the whole row for nothing.
    if (!stops && !TextDirection::isAllLeftToRight(block.text()))
        return false;
    std::vector<std::pair<int, qreal>> checks;
    int start = 0;
    int end = 0;
    if (stops) {
        checks = stretchChecks(*stops, clip.left() - origin.x(), clip.right() - origin.x());
        start = checks.front().first;
        end = checks.back().first;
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

std::vector<std::pair<int, qreal>> WideRowPainter::stretchChecks(const NoteDocumentLayout::RowStops &stops, qreal left,
                                                                 qreal right)
{
    // From the stop before the one left of the clip to the stop after the one right of it: at
    // least a stop's spacing of characters on each side stays out of sight.
    const std::vector<qreal> &xs = stops.xs;
    qsizetype first = std::max<qsizetype>(std::upper_bound(xs.begin(), xs.end(), left) - xs.begin() - 2, 0);
    qsizetype last =
            std::min<qsizetype>(std::lower_bound(xs.begin(), xs.end(), right) - xs.begin() + 1, qsizetype(xs.size()) - 1);
    if (stops.tabbed) {
        // Each stop of a row holding tabs follows a tab, and Qt shapes nothing across a tab: the
        // characters after a stop have the same shapes in the stretch as in the row, and one stop
        // on each side is enough, a little way out so that no glyph reaching past its advance is
        // cut. The stretch laid out for a paint is half as long, and so was most of the drawing
        // of a screen of tab-separated fields.
        first = std::max<qsizetype>(first, std::upper_bound(xs.begin(), xs.end(), left - tabbedReach) - xs.begin() - 1);
        last = std::min<qsizetype>(last, std::lower_bound(xs.begin(), xs.end(), right + tabbedReach) - xs.begin());
    }
    std::vector<std::pair<int, qreal>> checks;
    for (qsizetype index = first; index <= last; ++index)
        checks.emplace_back(stops.positions[size_t(index)], xs[size_t(index)]);
    return checks;
}

std::optional<std::vector<std::pair<qsizetype, QRectF>>>
WideRowPainter::stretchPlaces(const QTextBlock &block, const NoteDocumentLayout::RowStops &stops, QPointF origin,
                              const QRectF &clip, const std::vector<std::pair<int, int>> &ranges)
{
    // The stretch draw() lays out for the clip, so that the paint shapes it once: the row itself,
    // once it let go of its shapes, is shaped whole again by the first lookup of a place in it
    // (and works out every tab before that place): a millisecond or more a row, a screenful of
    // rows on every paint of a find's markers.
    const std::vector<std::pair<int, qreal>> checks = stretchChecks(stops, clip.left() - origin.x(), clip.right() - origin.x());
    const int start = checks.front().first;
    const int end = checks.back().first;
    if (end <= start || 2 * (end - start) > block.length() - 1)
        return std::nullopt;
    const Stretch *stretch = stretchFor(block, start, end, checks, stops.tabbed);
    if (!stretch)
        return std::nullopt;
    const QTextLine row = block.layout()->lineAt(0);
    const QTextLine line = stretch->layout->lineAt(0);
    const qreal left = origin.x() + checks.front().second;
    // Characters outside the stretch lie outside the clip.
    std::vector<std::pair<qsizetype, QRectF>> places;
    for (std::size_t index = 0; index < ranges.size(); ++index) {
        const int from = std::max(ranges[index].first, start) - start;
        const int to = std::min(ranges[index].second, end) - start;
        if (to <= from)
            continue;
        const qreal x1 = line.cursorToX(from);
        const qreal x2 = line.cursorToX(to);
        places.emplace_back(qsizetype(index), QRectF(left + x1, origin.y() + row.y(), x2 - x1, row.height()));
    }
    return places;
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
        ++m_shaping;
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

    // The stretch stands for the row only where its characters land where the row has them.
    std::unique_ptr<QTextLayout> layout = layOutLike(rowLine, stretch->text, start, stretch->rowFormats, stretch->font,
                                                     row->textOption());
    if (!layout)
        return stretch;
    const QTextLine line = layout->lineAt(0);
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

const WideRowPainter::MixedStretch *WideRowPainter::mixedPart(const QTextBlock &block, const NoteDocumentLayout::RowStops &stops,
                                                              QPointF origin, const QList<QTextLayout::FormatRange> &selections,
                                                              const QRectF &clip, qreal &left, int &laidOut,
                                                              bool &toRowEnd)
{
    const int textLength = block.length() - 1;
    // From the last stop a glyph's reach left of the clip to the first one as far right of it,
    // or the row's end past the outer stops: a glyph drawn past its character's edge into the
    // clip comes from a character within that reach, taken as the row's height. Going a whole
    // stop further each way shaped twice the characters on screen in every row.
    const std::vector<qreal> &xs = stops.xs;
    const int count = int(xs.size());
    const qreal reach = block.layout()->lineAt(0).height();
    const int first = int(std::upper_bound(xs.begin(), xs.end(), clip.left() - origin.x() - reach) - xs.begin()) - 1;
    const int last = int(std::lower_bound(xs.begin(), xs.end(), clip.right() - origin.x() + reach) - xs.begin());
    const bool fromRowStart = first < 0;
    toRowEnd = last >= count;
    const std::pair<int, int> checks{std::max(first, 0), std::min(last, count - 1)};
    if (checks.first > checks.second)
        return nullptr;
    // Qt shows a selected line end past the row's right end, whichever the row's direction (at
    // the start of a row written right to left). Where separators are shown it draws a sign
    // there instead, left to Qt.
    const auto overLineEnd = [&](const QTextLayout::FormatRange &range) {
        return toRowEnd && range.length > 0 && range.start + range.length > textLength;
    };
    if ((block.layout()->textOption().flags() & QTextOption::ShowLineAndParagraphSeparators)
        && std::any_of(selections.begin(), selections.end(), overLineEnd))
        return nullptr;
    const int firstRun = fromRowStart ? 0 : stops.runOfStop[size_t(first)];
    const int lastRun = toRowEnd ? int(stops.runs.size()) - 1 : stops.runOfStop[size_t(last)];
    const QString text = block.text();
    std::vector<Piece> pieces;
    laidOut = 0;
    for (int index = firstRun; index <= lastRun; ++index) {
        const VisualOrder::Run &run = stops.runs[size_t(index)];
        int from = int(run.start);
        int to = int(run.start + run.length);
        // A cut at a stop keeps the stop's cluster whole on the side drawn.
        const auto clusterEnd = [&](int stop) { return std::min(stops.clusterAround[size_t(stop)].second, to); };
        // A run written right to left shows its last characters on the left.
        if (index == firstRun && !fromRowStart) {
            if (run.rightToLeft)
                to = clusterEnd(first);
            else
                from = stops.positions[size_t(first)];
        }
        if (index == lastRun && !toRowEnd) {
            // The stop's x is its right edge there, which its width moves: the cluster before
            // it keeps its shape (the letters of a word written right to left join).
            if (run.rightToLeft)
                from = std::max(stops.clusterAround[size_t(last)].first, from);
            else
                to = clusterEnd(last);
        }
        if (to <= from)
            continue;
        laidOut += to - from;
        pieces.push_back({from, text.sliced(from, to - from), run.rightToLeft, {}, nullptr, 0});
    }
    pieces = joinedRightToLeft(std::move(pieces));
    for (Piece &piece : pieces)
        piece.context = contextOf(text, piece.start, piece.rightToLeft);
    // Drawing half the row on its own saves little and risks much.
    if (pieces.empty() || 2 * laidOut > textLength)
        return nullptr;
    // A selection over several pieces, or over the line's end, is drawn here (see
    // drawSelectedPieces()) only when it covers them all and has both a background and a colour
    // of text: where Qt puts the edges of a selection inside the row, to the pixel, is worked out
    // from the whole row's glyphs, and a selection without a background or a colour is drawn by
    // rules of Qt's spanning the whole row. Such rows are left to Qt's draw, a row or two, while
    // select all covers every row shown.
    const auto [least, most] = std::minmax_element(pieces.begin(), pieces.end(), [](const Piece &a, const Piece &b) {
        return a.start < b.start;
    });
    const int greatest = most->start + int(most->text.size());
    const bool severalAreas = pieces.size() > 1 || std::any_of(selections.begin(), selections.end(), overLineEnd);
    if (std::any_of(selections.begin(), selections.end(), [&](const QTextLayout::FormatRange &range) {
            const bool overPieces = range.length > 0 && range.start < greatest && range.start + range.length > least->start;
            return (overLineEnd(range) || (overPieces && severalAreas))
                   && (range.start > least->start || range.start + range.length < greatest
                       || range.format.foreground().style() == Qt::NoBrush
                       || range.format.background().style() == Qt::NoBrush);
        }))
        return nullptr;

    const MixedStretch *stretch = mixedStretchFor(block, std::move(pieces), stops, checks);
    if (stretch)
        left = origin.x() + leftOf(*stretch, stops, checks.first);
    return stretch;
}

bool WideRowPainter::drawMixed(QPainter &painter, const QTextBlock &block, const NoteDocumentLayout::RowStops &stops,
                               QPointF origin, const QList<QTextLayout::FormatRange> &selections, const QRectF &clip)
{
    qreal left = 0;
    int laidOut = 0;
    bool toRowEnd = false;
    const MixedStretch *stretch = mixedPart(block, stops, origin, selections, clip, left, laidOut, toRowEnd);
    if (!stretch)
        return false;
    const QTextLine row = block.layout()->lineAt(0);
    if (!drawSelectedPieces(painter, *stretch, row, origin, left, selections, clip, toRowEnd)) {
        for (const Piece &piece : stretch->pieces) {
            const int length = int(piece.text.size());
            QList<QTextLayout::FormatRange> shifted;
            for (const QTextLayout::FormatRange &range : selections) {
                const int from = std::max(range.start - piece.start, 0);
                const int to = std::min(range.start + range.length - piece.start, length);
                if (to > from)
                    shifted.append({from + int(piece.context.size()), to - from, range.format});
            }
            piece.layout->draw(&painter, QPointF(left + piece.x, origin.y() + row.y()), shifted, clip);
        }
    }
    ++m_rowsDrawing;
    m_charactersLaying += laidOut;
    m_piecesDrawing += int(stretch->pieces.size());
    return true;
}

bool WideRowPainter::drawSelectedPieces(QPainter &painter, const MixedStretch &stretch, const QTextLine &row,
                                        QPointF origin, qreal left, const QList<QTextLayout::FormatRange> &selections,
                                        const QRectF &clip, bool toRowEnd)
{
    // Drawn one after the other, each piece with its own part of a selection, a piece would hide
    // under its selection's background a glyph of the piece before it reaching into it; and a
    // piece knows nothing of the line's end past the row. Qt fills a selection's background over
    // the row and then draws the text in its colours there: so is it done here, for the
    // selections mixedPart() lets through, which cover every piece.
    const auto least = std::min_element(stretch.pieces.begin(), stretch.pieces.end(), [](const Piece &a, const Piece &b) {
        return a.start < b.start;
    });
    const int textLength = row.textStart() + row.textLength();
    const auto covers = [&](const QTextLayout::FormatRange &range) {
        return range.length > 0 && range.start <= least->start && range.start + range.length > least->start;
    };
    const auto covering = std::find_if(selections.begin(), selections.end(), covers);
    if (covering == selections.end())
        return false;
    if (stretch.pieces.size() < 2
        && !(toRowEnd && std::any_of(covering, selections.end(), [&](const QTextLayout::FormatRange &range) {
                 return covers(range) && range.start + range.length > textLength;
             })))
        return false;
    QRectF lineRect = row.naturalTextRect().translated(origin);
    lineRect.setBottom(std::ceil(lineRect.bottom()));
    for (auto range = covering; range != selections.end(); ++range) {
        if (!covers(*range))
            continue;
        const QPainterPath area = selectedArea(row, lineRect, clip, *range, toRowEnd);
        painter.save();
        painter.setPen(range->format.penProperty(QTextFormat::OutlinePen));
        painter.setBrush(range->format.brushProperty(QTextFormat::BackgroundBrush));
        painter.drawPath(area);
        painter.restore();
        // The text in the selection's colours, over no background of its own. A glyph may reach
        // past its piece, as in the row; the characters laid out before a piece's text (on its
        // left, or its right when written right to left) stay out of sight.
        QTextLayout::FormatRange text{-1, std::numeric_limits<int>::max() / 2, range->format};
        text.format.setProperty(QTextFormat::BackgroundBrush, QBrush());
        text.format.clearProperty(QTextFormat::OutlinePen);
        for (const Piece &piece : stretch.pieces) {
            painter.save();
            painter.setClipPath(area, Qt::IntersectClip);
            if (!piece.context.isEmpty()) {
                QRectF shown = area.boundingRect();
                const QRectF own = pieceRect(piece, left, lineRect);
                if (piece.rightToLeft)
                    shown.setRight(std::min(shown.right(), own.right()));
                else
                    shown.setLeft(std::max(shown.left(), own.left()));
                painter.setClipRect(shown, Qt::IntersectClip);
                text.start = int(piece.context.size());
            } else {
                text.start = -1;
            }
            piece.layout->draw(&painter, QPointF(left + piece.x, origin.y() + row.y()), {text}, clip);
            painter.restore();
        }
    }
    return true;
}

QPainterPath WideRowPainter::selectedArea(const QTextLine &row, const QRectF &lineRect, const QRectF &clip,
                                          const QTextLayout::FormatRange &range, bool toRowEnd)
{
    // As QTextLayout::draw() makes it. A selection starting or ending in the row is made of the
    // rectangles of its runs, each widened to whole pixels (here one: the selection covers the
    // part drawn whole); one running through the row is the row's rectangle as it is. The line's
    // end, selected, is a quarter of the row's height wide.
    const auto clipped = [&clip](const QRectF &rect) { return clip.isValid() ? rect & clip : rect; };
    const QRectF bounds = clipped(lineRect);
    const int textLength = row.textStart() + row.textLength();
    const bool endsInRow = range.start + range.length <= textLength;
    QPainterPath area;
    area.setFillRule(Qt::WindingFill);
    if (range.start >= row.textStart() || endsInRow)
        area.addRect(QRectF((bounds & QRectF(bounds.left(), lineRect.top(), bounds.width(), row.height())).toAlignedRect()));
    else
        area.addRect(bounds);
    if (toRowEnd && !endsInRow)
        area.addRect(clipped(QRectF(lineRect.right(), lineRect.top(), lineRect.height() / 4, lineRect.height())));
    return area;
}

QRectF WideRowPainter::pieceRect(const Piece &piece, qreal left, const QRectF &lineRect)
{
    const qreal edges[] = {piece.cursorToX(piece.start), piece.cursorToX(piece.start + int(piece.text.size()))};
    const auto [x1, x2] = std::minmax(edges[0], edges[1]);
    return {left + piece.x + x1, lineRect.top(), x2 - x1, lineRect.height()};
}

const WideRowPainter::MixedStretch *WideRowPainter::mixedStretchFor(const QTextBlock &block, std::vector<Piece> pieces,
                                                                    const NoteDocumentLayout::RowStops &stops,
                                                                    std::pair<int, int> checks)
{
    const QTextLayout *row = block.layout();
    const QList<QTextLayout::FormatRange> formats = row->formats();
    const QFont font = block.document()->defaultFont();
    const auto samePieces = [&pieces](const std::vector<Piece> &kept) {
        return std::equal(kept.begin(), kept.end(), pieces.begin(), pieces.end(), [](const Piece &a, const Piece &b) {
            return a.start == b.start && a.rightToLeft == b.rightToLeft && a.text == b.text && a.context == b.context;
        });
    };
    const auto kept = std::find_if(m_mixedStretches.begin(), m_mixedStretches.end(),
                                   [&](const std::unique_ptr<MixedStretch> &stretch) {
                                       return stretch->row == row && stretch->rowFormats.constData() == formats.constData()
                                              && stretch->rowFormats.size() == formats.size() && stretch->font == font
                                              && samePieces(stretch->pieces);
                                   });
    MixedStretch *stretch = nullptr;
    if (kept != m_mixedStretches.end()) {
        stretch = kept->get();
    } else {
        auto made = std::make_unique<MixedStretch>();
        made->row = row;
        made->rowFormats = formats;
        made->font = font;
        made->pieces = std::move(pieces);
        layOutPieces(*made, block, stops, checks);
        m_mixedStretches.push_back(std::move(made));
        ++m_shaping;
        stretch = m_mixedStretches.back().get();
    }
    stretch->used = true;
    return stretch->exact ? stretch : nullptr;
}

void WideRowPainter::layOutPieces(MixedStretch &stretch, const QTextBlock &block, const NoteDocumentLayout::RowStops &stops,
                                  std::pair<int, int> checks)
{
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        if (!it.fragment().charFormat().properties().isEmpty())
            return;
    }
    const QTextLine rowLine = block.layout()->lineAt(0);
    qreal x = 0;
    for (Piece &piece : stretch.pieces) {
        // Laid out in its run's direction from the layout's left edge, whatever the row's alignment.
        QTextOption option = block.layout()->textOption();
        option.setTextDirection(piece.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        option.setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
        piece.layout = layOutLike(rowLine, piece.text, piece.start, stretch.rowFormats, stretch.font, option, piece.context);
        if (!piece.layout)
            return;
        const qreal edges[] = {piece.cursorToX(piece.start), piece.cursorToX(piece.start + int(piece.text.size()))};
        const auto [leftEdge, rightEdge] = std::minmax(edges[0], edges[1]);
        piece.x = x - leftEdge;
        x += rightEdge - leftEdge;
    }
    // The pieces stand for the row only where the stops inside them land where the row has them.
    const qreal left = leftOf(stretch, stops, checks.first);
    for (int index = checks.first; index <= checks.second; ++index) {
        const int run = stops.runOfStop[size_t(index)];
        const int position = stops.positions[size_t(index)];
        // A piece joining runs of both directions holds the stops of each.
        const auto piece = std::find_if(stretch.pieces.begin(), stretch.pieces.end(), [&](const Piece &piece) {
            return position >= piece.start && position < piece.start + piece.text.size()
                   && (piece.rightToLeft || !stops.runs[size_t(run)].rightToLeft);
        });
        if (piece == stretch.pieces.end()
            || !samePlace(left + piece->x + piece->cursorToX(position), stops.xs[size_t(index)]))
            return;
    }
    stretch.exact = true;
}

std::vector<WideRowPainter::Piece> WideRowPainter::joinedRightToLeft(std::vector<Piece> pieces)
{
    // Pieces side by side whose characters follow one another from the right to the left are
    // runs of one stretch written right to left as a whole, with runs of higher levels inside (a
    // group of digits, a word written left to right): laid out in one piece, right to left, the
    // bidirectional algorithm orders them as the row does. Each group of digits among words
    // written right to left made a piece of its own, and laying out a screenful of rows of them,
    // some eighty pieces a row, took a tenth of a second. A joined stretch ends on both sides
    // with a run written right to left, whose edges are those of the piece; a run of the other
    // direction at its ends stays a piece of its own (its edge inside a layout written right to
    // left is not the piece's).
    std::vector<Piece> joined;
    joined.reserve(pieces.size());
    for (size_t first = 0; first < pieces.size();) {
        size_t last = first;
        while (last + 1 < pieces.size() && pieces[last + 1].start + pieces[last + 1].text.size() == pieces[last].start)
            ++last;
        while (first < last && !pieces[first].rightToLeft)
            joined.push_back(std::move(pieces[first++]));
        size_t end = last + 1;
        while (last > first && !pieces[last].rightToLeft)
            --last;
        if (last > first) {
            Piece piece;
            piece.start = pieces[last].start;
            piece.rightToLeft = true;
            for (size_t index = last + 1; index-- > first;)
                piece.text += pieces[index].text;
            joined.push_back(std::move(piece));
            first = last + 1;
        }
        for (; first < end; ++first)
            joined.push_back(std::move(pieces[first]));
    }
    return joined;
}

qreal WideRowPainter::leftOf(const MixedStretch &stretch, const NoteDocumentLayout::RowStops &stops, int stop)
{
    const int position = stops.positions[size_t(stop)];
    for (const Piece &piece : stretch.pieces) {
        if (position >= piece.start && position < piece.start + piece.text.size())
            return stops.xs[size_t(stop)] - piece.x - piece.cursorToX(position);
    }
    return 0;
}

void WideRowPainter::endPaint()
{
    std::erase_if(m_stretches, [](const std::unique_ptr<Stretch> &stretch) { return !stretch->used; });
    for (const std::unique_ptr<Stretch> &stretch : m_stretches)
        stretch->used = false;
    std::erase_if(m_mixedStretches, [](const std::unique_ptr<MixedStretch> &stretch) { return !stretch->used; });
    for (const std::unique_ptr<MixedStretch> &stretch : m_mixedStretches)
        stretch->used = false;
    m_rowsDrawn = std::exchange(m_rowsDrawing, 0);
    m_charactersLaidOut = std::exchange(m_charactersLaying, 0);
    m_piecesDrawn = std::exchange(m_piecesDrawing, 0);
    m_shaping = 0;
}

void WideRowPainter::clear()
{
    m_stretches.clear();
    m_mixedStretches.clear();
}
