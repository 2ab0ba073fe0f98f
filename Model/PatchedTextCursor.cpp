/*
 * Edits a text held as a base plus ordered replacement pieces, always working in positions of the
 * edited text. Each read walks the pieces and adds each one's shift to map a position back to the
 * base. at and indexOfEither read through that mapping. replace merges a change with every piece
 * it overlaps or touches, so the pieces stay in order and apart. The moves and deletions call
 * replace, then set anchor and position; where the result would need a layout they answer false
 * and leave the cursor as it was.
 */
#include "PatchedTextCursor.h"

#include <QChar>
#include <algorithm>
#include <utility>

namespace {

// How far a piece moves the text after it.
qsizetype shiftOf(const PatchedTextCursor::Piece &piece)
{
    // Example: base units 1 to 3 replaced by "XYZW" move the later text by 4 - 2 = 2.
    return piece.edited.size() - (piece.baseEnd - piece.baseStart);
}

} // namespace

PatchedTextCursor::PatchedTextCursor(NoteText base, QList<Piece> pieces, qsizetype anchor, qsizetype position)
    : m_base(std::move(base))
    , m_pieces(std::move(pieces))
    , m_anchor(anchor)
    , m_position(position)
{
}

qsizetype PatchedTextCursor::length() const
{
    qsizetype length = m_base.length();
    for (const Piece &piece : m_pieces)
        length += shiftOf(piece);
    return length;
}

// Example: base "abcdef" with piece {1, 3, "XYZW"} reads "aXYZWdef"; at(6) passes the piece (start
// 1, edited end 5), gains shift 2 and reads base unit 4, 'e'.
char16_t PatchedTextCursor::at(qsizetype position) const
{
    qsizetype shift = 0;
    for (const Piece &piece : m_pieces) {
        const qsizetype start = piece.baseStart + shift;
        // A position before this piece's start lies in base text that no piece changed, since
        // later pieces start later still.
        if (position < start)
            break;
        if (position < start + piece.edited.size())
            return piece.edited.at(position - start);
        shift += shiftOf(piece);
    }
    return m_base.at(position - shift);
}

qsizetype PatchedTextCursor::indexOfEither(char16_t first, char16_t second, qsizetype position) const
{
    qsizetype shift = 0;
    qsizetype baseFrom = 0;
    for (const Piece &piece : m_pieces) {
        // The base's units before the piece, then the piece's own.
        const qsizetype start = piece.baseStart + shift;
        if (position < start) {
            // The base search ends at the piece's baseStart, so units the piece replaced are never
            // found.
            const qsizetype found = m_base.indexOfEither(first, second, std::max(baseFrom, position - shift), piece.baseStart);
            if (found >= 0)
                return found + shift;
        }
        const qsizetype found = piece.edited.indexOf([first, second](char16_t c) { return c == first || c == second; },
                                                     std::max<qsizetype>(position - start, 0));
        if (found >= 0)
            return start + found;
        shift += shiftOf(piece);
        baseFrom = piece.baseEnd;
    }
    // The last stretch: the base after the final piece, up to the base's end.
    const qsizetype found = m_base.indexOfEither(first, second, std::max(baseFrom, position - shift), m_base.length());
    return found < 0 ? -1 : found + shift;
}

void PatchedTextCursor::replace(qsizetype start, qsizetype end, const SplicedText &text)
{
    // The pieces the change overlaps or meets become one with it.
    qsizetype shift = 0;
    qsizetype shiftBefore = 0;
    qsizetype first = -1;
    qsizetype last = -1;
    qsizetype insertAt = m_pieces.size();
    for (qsizetype i = 0; i < m_pieces.size(); ++i) {
        const qsizetype pieceStart = m_pieces[i].baseStart + shift;
        const qsizetype pieceEnd = pieceStart + m_pieces[i].edited.size();
        if (pieceStart > end) {
            insertAt = i;
            break;
        }
        // Touching counts: a piece that ends exactly at start, or starts exactly at end, is merged
        // as well.
        if (pieceEnd >= start) {
            if (first < 0) {
                first = i;
                shiftBefore = shift;
            }
            last = i;
        } else {
            // shiftBefore ends as the shift before the first merged piece or, when none is merged,
            // before insertAt.
            shiftBefore = shift + shiftOf(m_pieces[i]);
        }
        shift += shiftOf(m_pieces[i]);
    }
    Piece merged;
    if (first < 0) {
        // No piece is met: start and end map to the base through the shift of the pieces before
        // them, and the new piece goes in at insertAt to keep the order.
        merged = {start - shiftBefore, end - shiftBefore, text};
        m_pieces.insert(insertAt, merged);
        return;
    }
    const Piece &firstPiece = m_pieces[first];
    const Piece &lastPiece = m_pieces[last];
    const qsizetype firstStart = firstPiece.baseStart + shiftBefore;
    // The shift before the last piece: the one before the first and those of the pieces between.
    qsizetype lastShift = shiftBefore;
    for (qsizetype i = first; i < last; ++i)
        lastShift += shiftOf(m_pieces[i]);
    const qsizetype lastStart = lastPiece.baseStart + lastShift;
    const qsizetype lastEnd = lastStart + lastPiece.edited.size();
    // Keeps the first piece's units before start and, further down, the last piece's units after
    // end.
    if (firstStart < start) {
        merged.baseStart = firstPiece.baseStart;
        merged.edited = firstPiece.edited.first(start - firstStart);
    } else {
        merged.baseStart = start - shiftBefore;
    }
    merged.edited += text;
    if (lastEnd > end) {
        merged.baseEnd = lastPiece.baseEnd;
        merged.edited += lastPiece.edited.sliced(end - lastStart);
    } else {
        // Example: base "abcdef", piece {1, 3, "XYZW"}, replace(3, 7, "Q") keeps "XY", adds "Q"
        // and ends at base 7 - 0 - 2 = 5, giving {1, 5, "XYQ"}, which reads "aXYQf".
        merged.baseEnd = end - lastShift - shiftOf(lastPiece);
    }
    m_pieces.remove(first, last - first + 1);
    m_pieces.insert(first, merged);
}

bool PatchedTextCursor::move(Move move, bool select)
{
    qsizetype to = 0;
    switch (move) {
    case Move::textStart:
        to = 0;
        break;
    case Move::textEnd:
        to = length();
        break;
    case Move::lineEnd: {
        // A line separator ends a row of the line: End stops there, as the layout tells.
        const qsizetype found = indexOfEither(u'\n', QChar::LineSeparator, m_position);
        // Returning here leaves caret and anchor untouched, so the caller can play the key into
        // the editor.
        if (found >= 0 && at(found) != u'\n')
            return false;
        to = found < 0 ? length() : found;
        break;
    }
    }
    m_position = to;
    if (!select)
        m_anchor = to;
    return true;
}

void PatchedTextCursor::removeSelection()
{
    const auto [start, end] = std::minmax(m_anchor, m_position);
    replace(start, end, {});
    m_anchor = m_position = start;
}

void PatchedTextCursor::insert(QStringView text)
{
    insertShared(SplicedText(text.toString()));
}

void PatchedTextCursor::insertShared(const SplicedText &text)
{
    removeSelection();
    replace(m_position, m_position, text);
    m_position += text.size();
    m_anchor = m_position;
}

void PatchedTextCursor::deletePrevious()
{
    if (m_anchor != m_position) {
        removeSelection();
        return;
    }
    if (m_position == 0)
        return;
    qsizetype start = m_position - 1;
    // A high surrogate before it means a whole pair is removed; a lone low surrogate goes by
    // itself.
    if (QChar::isLowSurrogate(at(start)) && start > 0 && QChar::isHighSurrogate(at(start - 1)))
        --start;
    replace(start, m_position, {});
    m_anchor = m_position = start;
}

bool PatchedTextCursor::deleteNext()
{
    if (m_anchor != m_position) {
        removeSelection();
        return true;
    }
    // At the text's end Delete changes nothing, yet it is still answered as done.
    if (m_position == length())
        return true;
    // Elsewhere Delete takes a grapheme cluster, which the layout tells.
    if (at(m_position) != u'\n')
        return false;
    replace(m_position, m_position + 1, {});
    return true;
}
