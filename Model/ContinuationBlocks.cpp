#include "ContinuationBlocks.h"

#include "NoteDocument.h"

#include <QScopeGuard>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

// QTextCursor::insertText starts a new block at each of these (a CRLF pair counting as one).
constexpr char16_t beginningOfFrame = 0xFDD0;
constexpr char16_t endOfFrame = 0xFDD1;

// Zero: cut near ContinuationBlocks::chunkLength.
qsizetype cutLengthForTesting = 0;

std::atomic<quint64> wholeWalkCount{0};

// A word move looks this far each way along the line first, and four times further while the
// word goes on beyond; past the limit the caret stops at the limit (a line with no space for
// megabytes would otherwise be read whole on one key). Each look lays the stretch out anew in a
// document of its own: a reach of 64 Ki characters took 20 ms a key on an idle machine and 50-65
// under load, in a line without spaces or of combining marks only.
constexpr qsizetype wordReach = 256;
constexpr qsizetype wordReachLimit = 16 * 1024;

// Between two characters below U+0300 only a CR followed by LF is no grapheme boundary: every
// mark, joiner, selector, regional indicator, Hangul jamo and prefix the rules join on stands
// higher (a control such as U+00AD breaks on both sides anyway).
bool isPlainBoundary(QChar before, QChar after)
{
    return before.unicode() < 0x300 && after.unicode() < 0x300 && !(before == u'\r' && after == u'\n');
}

// The cut the grapheme finder would choose, when the characters it depends on are plain enough to
// tell without it (its run over every block was a sixth of putting a long line in); none else.
// line holds more than cutLength() units after from.
std::optional<qsizetype> plainCutPosition(QStringView line, qsizetype from, qsizetype length)
{
    const qsizetype limit = from + length;
    for (qsizetype at = limit; at >= from + length * 3 / 4 && at > from; --at) {
        const QChar before = line[at - 1];
        if (before != u' ' && before != u',')
            continue;
        if (!isPlainBoundary(before, line[at]))
            return std::nullopt;
        return at;
    }
    if (isPlainBoundary(line[limit - 1], line[limit]))
        return limit;
    return std::nullopt;
}

// Whether the character at a position of text joins the one before it whatever Qt's grapheme
// finder says there: a pair's second half, a mark, a joiner. The finder calls every position a
// boundary where it takes a run of emoji or digits for part of an Indic script (which depends on
// where the text it is given starts), and a cut there drew the mark alone.
bool joinsPrevious(QStringView text, qsizetype at)
{
    const QChar c = text[at];
    if (c.isLowSurrogate() && at > 0 && text[at - 1].isHighSurrogate())
        return true;
    const char32_t character = c.isHighSurrogate() && at + 1 < text.size() && text[at + 1].isLowSurrogate()
            ? QChar::surrogateToUcs4(c, text[at + 1])
            : c.unicode();
    return QChar::isMark(character) || character == 0x200C || character == 0x200D;
}

// Whether text holds a run of at least length units that could all belong to one cluster: every
// unit a cluster holds after its first stands at U+0300 or above (the only pair below that joins
// is CR LF), so a cluster longer than length units holds such a run.
bool hasLongRunOfClusterParts(QStringView text, qsizetype length)
{
    qsizetype run = 0;
    for (const QChar c : text) {
        run = c.unicode() >= 0x300 ? run + 1 : 0;
        if (run >= length)
            return true;
    }
    return false;
}

// Whether the cluster at the start of window (a block's worth of a line from a boundary, cut
// near length) is longer than ContinuationBlocks::longestCluster units because every unit up to
// that length joins the one before it: then no boundary the finder could give counts, and the
// cut is known without it. In a line of combining marks every block is such a piece, and the
// finder's analysis of a whole block's window for a cut at its 256th unit was most of what
// putting the line in (opening it, pasting it) cost.
bool firstClusterIsLong(QStringView window, qsizetype length)
{
    constexpr qsizetype longest = ContinuationBlocks::longestCluster;
    if (length <= longest || window.size() <= longest)
        return false;
    for (qsizetype at = 1; at <= longest; ++at) {
        if (!joinsPrevious(window, at))
            return false;
    }
    return true;
}

// Whether text holds a grapheme cluster longer than length units (as cuts count them: a boundary
// before a mark or a joiner is none).
bool holdsLongCluster(QStringView text, qsizetype length)
{
    if (!hasLongRunOfClusterParts(text, length))
        return false;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), int(text.size()));
    qsizetype clusterStart = 0;
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary()) {
        if (at < text.size() && joinsPrevious(text, at))
            continue;
        if (at - clusterStart > length)
            return true;
        clusterStart = at;
    }
    return false;
}

bool isSeparator(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator || c == beginningOfFrame
            || c == endOfFrame;
}

// Where a run of whole lines from from on ends, each with its line end, that insertText() puts in
// uncut (the text's end when its last line is one too): from when the first line is cut or the
// run holds no line end.
qsizetype uncutLinesEnd(QStringView text, qsizetype from)
{
    qsizetype end = from;
    for (qsizetype lineStart = from; lineStart < text.size();) {
        qsizetype lineEnd = lineStart;
        while (lineEnd < text.size() && !isSeparator(text[lineEnd]))
            ++lineEnd;
        const QStringView line = text.sliced(lineStart, lineEnd - lineStart);
        if (!line.isEmpty() && ContinuationBlocks::cutPosition(line, 0) < line.size())
            break;
        if (lineEnd == text.size())
            return end > from ? text.size() : from;
        lineStart = lineEnd + 1;
        if (text[lineEnd] == u'\r' && lineStart < text.size() && text[lineStart] == u'\n')
            ++lineStart;
        end = lineStart;
    }
    return end;
}

// Past the blocks an edit touched, cuts are looked at only while the context of one may reach
// across the block before it, and no further than this many characters: a flag typed into a run
// of flags megabytes long pairs every flag after it anew, and moving every cut of the run would
// cost the whole line.
constexpr qsizetype mendReach = 16 * ContinuationBlocks::chunkLength;

// Whether a block holds a boundary that no cluster's context reaches across: the rules that look
// back further than one character (flags pair from the start of their run, a joiner joins an
// emoji after marks) stop at a plain boundary.
bool hasPlainBoundary(const QTextBlock &block)
{
    const QTextDocument *document = block.document();
    const int end = block.position() + block.length() - 1;
    if (block.length() > 2 && isPlainBoundary(document->characterAt(end - 2), document->characterAt(end - 1)))
        return true;
    const QString text = block.text();
    for (qsizetype i = 1; i < text.size(); ++i) {
        if (isPlainBoundary(text[i - 1], text[i]))
            return true;
    }
    return false;
}

} // namespace

// The changes that move cuts: one step with the edit before them in the undo history, the step
// joined only when a cut moves (a keystroke that moves none merges with the ones before it, as in
// any line). The end of the stretch to mend is a cursor, so that it follows the moves.
class ContinuationBlocks::Mending final
{
public:
    Mending(QTextDocument *document, int stretchEnd)
        : m_document(document)
        , m_cursor(document)
        , m_stretchEnd(document)
    {
        m_stretchEnd.setPosition(stretchEnd);
    }
    ~Mending()
    {
        if (m_joined)
            m_cursor.endEditBlock();
    }
    Q_DISABLE_COPY_MOVE(Mending)

    int stretchEnd() const { return m_stretchEnd.position(); }

    // Removes the separator at a document position: the block before it takes in the one after,
    // and keeps whether it continues a line.
    void join(int separator)
    {
        QTextCursor &cursor = editing();
        const bool continued = continues(m_document->findBlock(separator));
        cursor.setPosition(separator);
        cursor.deleteChar();
        if (continues(cursor.block()) != continued)
            cursor.setBlockFormat(blockFormat(cursor.block().blockFormat(), continued));
        of(m_document).m_stale = true;
    }

    // Moves the separator at a document position to another one (counted with the separator
    // still in place); gives the block that starts after it then.
    QTextBlock move(int separator, int to)
    {
        QTextCursor &cursor = editing();
        if (to < separator) {
            cursor.setPosition(to);
            continueLine(cursor);
            join(separator + 1);
            return m_document->findBlock(to + 1);
        }
        join(separator);
        cursor.setPosition(to - 1);
        continueLine(cursor);
        return m_document->findBlock(to);
    }

private:
    QTextCursor &editing()
    {
        if (!m_joined) {
            m_cursor.joinPreviousEditBlock();
            m_joined = true;
        }
        return m_cursor;
    }

    QTextDocument *m_document;
    QTextCursor m_cursor;
    QTextCursor m_stretchEnd;
    bool m_joined = false;
};

ContinuationBlocks::ContinuationBlocks(QTextDocument *document)
    : QObject(document)
    , m_document(document)
{
    setObjectName(QStringLiteral("continuationBlocks"));
    connect(document, &QTextDocument::contentsChange, this, &ContinuationBlocks::followChange);
    connect(document, &QTextDocument::contentsChanged, this, [this] { ++m_editsEnded; });
}

ContinuationBlocks &ContinuationBlocks::of(QTextDocument *document)
{
    Q_ASSERT(document);
    auto *blocks = document->findChild<ContinuationBlocks *>(QString(), Qt::FindDirectChildrenOnly);
    if (!blocks)
        blocks = new ContinuationBlocks(document);
    return *blocks;
}

qsizetype ContinuationBlocks::cutLength()
{
    return cutLengthForTesting > 0 ? cutLengthForTesting : chunkLength;
}

void ContinuationBlocks::setCutLengthForTesting(qsizetype length)
{
    cutLengthForTesting = length > 0 ? std::max<qsizetype>(length, 2) : 0;
}

bool ContinuationBlocks::continues(const QTextBlock &block)
{
    return block.isValid() && block.blockFormat().boolProperty(continuationProperty);
}

QTextBlockFormat ContinuationBlocks::blockFormat(const QTextBlockFormat &base, bool continuation)
{
    QTextBlockFormat format = base;
    if (continuation)
        format.setProperty(continuationProperty, true);
    else
        format.clearProperty(continuationProperty);
    return format;
}

ContinuationBlocks::State ContinuationBlocks::state() const
{
    return {m_document->revision(), m_document->characterCount(), m_document->blockCount()};
}

std::vector<bool> ContinuationBlocks::continuationFormats() const
{
    const QList<QTextFormat> formats = m_document->allFormats();
    std::vector<bool> marks(size_t(formats.size()));
    for (qsizetype index = 0; index < formats.size(); ++index)
        marks[size_t(index)] = formats[index].isBlockFormat() && formats[index].boolProperty(continuationProperty);
    return marks;
}

void ContinuationBlocks::refresh()
{
    const State now = state();
    if (!m_stale && m_state == now)
        return;
    m_stale = false;
    m_state = now;
    m_separators.clear();
    // Qt keeps every format a document ever used: without the mark among them, no block has it.
    const std::vector<bool> marks = continuationFormats();
    if (std::find(marks.cbegin(), marks.cend(), true) == marks.cend())
        return;
    wholeWalkCount.fetch_add(1, std::memory_order_relaxed);
    // The blocks' positions are summed from their lengths and the mark is read by the format's
    // index, as asking each block for its position and format walks Qt's trees and copies the
    // format, for every block.
    QTextBlock block = m_document->firstBlock();
    qsizetype position = block.length();
    for (block = block.next(); block.isValid(); block = block.next()) {
        const int index = block.blockFormatIndex();
        if (index >= 0 && size_t(index) < marks.size() && marks[size_t(index)])
            m_separators.push_back(position - 1);
        position += block.length();
    }
}

std::vector<qsizetype> ContinuationBlocks::separatorsBetween(qsizetype first, qsizetype last) const
{
    std::vector<qsizetype> separators;
    const std::vector<bool> marks = continuationFormats();
    if (std::find(marks.cbegin(), marks.cend(), true) == marks.cend())
        return separators;
    // The first block continues nothing.
    first = std::max<qsizetype>(first, 1);
    QTextBlock block = m_document->findBlock(int(first));
    if (!block.isValid())
        return separators;
    qsizetype start = block.position();
    if (start < first) {
        start += block.length();
        block = block.next();
    }
    for (; block.isValid() && start <= last; block = block.next()) {
        const int index = block.blockFormatIndex();
        if (index >= 0 && size_t(index) < marks.size() && marks[size_t(index)])
            separators.push_back(start - 1);
        start += block.length();
    }
    return separators;
}

void ContinuationBlocks::followChange(int position, int removed, int added)
{
    ++m_changes;
    const State now = state();
    // The last change told is where this one starts from only when no edit but its own ended
    // since: a change told halfway through an edit (Qt's clear()) or an edit told to no one
    // (made by a listener while the document told a change) breaks the chain.
    const bool chained = m_editsEnded == m_editsEndedWhenTold + 1;
    const State before = chained ? m_toldState : State();
    m_toldState = now;
    m_editsEndedWhenTold = m_editsEnded;
    if (m_stale || position < 0 || removed < 0 || added < 0)
        return;
    qsizetype gone = removed;
    if (m_state == now) {
        // Read since the edit began, by someone told of it first or halfway through it: the list
        // holds the blocks as they are now, though perhaps not a mark changed after that read
        // (which moves no count). The blocks of the change are read again, where they are now.
        gone = added;
    } else if (m_state != before || before.characters - removed + added != now.characters) {
        // Not the document the change started from: made again when next read.
        return;
    }
    // Entries stand one before their block's start. Those of blocks that start within the change
    // are read again; those after it move with the text.
    const qsizetype shift = added - gone;
    const auto first = std::lower_bound(m_separators.begin(), m_separators.end(), qsizetype(position) - 1);
    const auto last = std::lower_bound(first, m_separators.end(), qsizetype(position) + gone);
    for (auto after = last; after != m_separators.end(); ++after)
        *after += shift;
    const std::vector<qsizetype> fresh = separatorsBetween(position, qsizetype(position) + added);
    const auto at = m_separators.erase(first, last);
    m_separators.insert(at, fresh.cbegin(), fresh.cend());
    m_state = now;
}

bool ContinuationBlocks::hasContinuations()
{
    refresh();
    return !m_separators.empty();
}

qsizetype ContinuationBlocks::textLength()
{
    refresh();
    return m_document->characterCount() - 1 - qsizetype(m_separators.size());
}

qsizetype ContinuationBlocks::toText(qsizetype documentPosition)
{
    refresh();
    const auto before = std::lower_bound(m_separators.cbegin(), m_separators.cend(), documentPosition);
    return documentPosition - (before - m_separators.cbegin());
}

qsizetype ContinuationBlocks::toDocument(qsizetype textPosition, bool atBlockStart)
{
    refresh();
    // The k-th separator (from 0) stands at text position separator - k; those before
    // textPosition each add one to the document position.
    qsizetype low = 0;
    qsizetype high = qsizetype(m_separators.size());
    while (low < high) {
        const qsizetype middle = (low + high) / 2;
        if (m_separators[size_t(middle)] - middle < textPosition)
            low = middle + 1;
        else
            high = middle;
    }
    qsizetype position = textPosition + low;
    if (atBlockStart && low < qsizetype(m_separators.size()) && m_separators[size_t(low)] == position)
        ++position;
    return position;
}

TextRange ContinuationBlocks::toText(TextRange documentRange)
{
    const qsizetype start = toText(documentRange.location);
    return {start, toText(documentRange.end()) - start};
}

TextRange ContinuationBlocks::toDocument(TextRange textRange)
{
    const qsizetype start = toDocument(textRange.location, true);
    const qsizetype end = textRange.length > 0 ? toDocument(textRange.end(), false) : start;
    return {start, std::max<qsizetype>(end - start, 0)};
}

namespace {
std::atomic<quint64> wholeReadCount{0};
std::atomic<quint64> unitsReadCount{0};
} // namespace

quint64 ContinuationBlocks::unitsRead()
{
    return unitsReadCount.load(std::memory_order_relaxed);
}

quint64 ContinuationBlocks::wholeWalks()
{
    return wholeWalkCount.load(std::memory_order_relaxed);
}

quint64 ContinuationBlocks::wholeReads()
{
    return wholeReadCount.load(std::memory_order_relaxed);
}

QString ContinuationBlocks::text()
{
    wholeReadCount.fetch_add(1, std::memory_order_relaxed);
    refresh();
    QString raw = m_document->toRawText();
    unitsReadCount.fetch_add(quint64(raw.size()), std::memory_order_relaxed);
    // The note's own U+2029 and frame marks are kept as stand-ins in the document.
    if (m_separators.empty())
        return NoteDocument::fromStoredForm(std::move(raw));
    // One pass, in place: each unit is read before anything is written at or after it.
    QChar *out = raw.data();
    const QChar *in = raw.constData();
    const qsizetype length = raw.size();
    auto next = m_separators.cbegin();
    for (qsizetype i = 0; i < length; ++i) {
        if (next != m_separators.cend() && *next == i) {
            ++next;
            continue;
        }
        const QChar c = in[i];
        *out++ = c;
    }
    raw.truncate(out - raw.constData());
    return NoteDocument::fromStoredForm(std::move(raw));
}

QString ContinuationBlocks::text(qsizetype documentFrom, qsizetype documentTo)
{
    QString text = NoteDocument::fromStoredForm(storedText(documentFrom, documentTo));
    unitsReadCount.fetch_add(quint64(text.size()), std::memory_order_relaxed);
    return text;
}

QString ContinuationBlocks::storedText(qsizetype documentFrom, qsizetype documentTo)
{
    refresh();
    // Read from the blocks, not through a cursor: a cursor set at a position works out where it
    // would stand on screen, which lays out the block there, shaping a long row nobody sees (the
    // reads of a save after a replace all spent most of their time there).
    const qsizetype last = qsizetype(m_document->characterCount()) - 1;
    const qsizetype from = std::clamp(std::min(documentFrom, documentTo), qsizetype(0), last);
    const qsizetype to = std::clamp(std::max(documentFrom, documentTo), qsizetype(0), last);
    QString selected;
    selected.reserve(to - from);
    for (QTextBlock block = m_document->findBlock(int(from)); block.isValid() && block.position() < to;
         block = block.next()) {
        const qsizetype start = block.position();
        const QString blockText = block.text();
        const qsizetype begin = std::max(from, start) - start;
        const qsizetype end = std::min(to - start, blockText.size());
        if (end > begin)
            selected += QStringView(blockText).sliced(begin, end - begin);
        if (start + blockText.size() < to)
            selected += QChar::ParagraphSeparator;
    }
    const qsizetype length = selected.size();
    auto next = std::lower_bound(m_separators.cbegin(), m_separators.cend(), from);
    if (next == m_separators.cend() || *next >= from + length)
        return selected;
    // The separators are dropped in place: a second copy of a pasted stretch of megabytes, in
    // memory fresh from the system, made the save after the paste hold the window twice as long.
    QChar *data = selected.data();
    qsizetype written = *next - from;
    qsizetype read = written;
    for (; next != m_separators.cend() && *next < from + length; ++next) {
        const qsizetype separator = *next - from;
        std::memmove(data + written, data + read, size_t(separator - read) * sizeof(QChar));
        written += separator - read;
        read = separator + 1;
    }
    std::memmove(data + written, data + read, size_t(length - read) * sizeof(QChar));
    selected.truncate(written + length - read);
    return selected;
}

QTextBlock ContinuationBlocks::lineStart(const QTextBlock &block)
{
    QTextBlock first = block;
    while (continues(first))
        first = first.previous();
    return first;
}

QTextBlock ContinuationBlocks::lineEnd(const QTextBlock &block)
{
    QTextBlock last = block;
    while (continues(last.next()))
        last = last.next();
    return last;
}

void ContinuationBlocks::moveToLineStart(QTextCursor &cursor, QTextCursor::MoveMode mode)
{
    cursor.setPosition(lineStart(cursor.block()).position(), mode);
}

void ContinuationBlocks::moveToLineEnd(QTextCursor &cursor, QTextCursor::MoveMode mode)
{
    const QTextBlock last = lineEnd(cursor.block());
    cursor.setPosition(last.position() + last.length() - 1, mode);
}

std::optional<std::pair<qsizetype, qsizetype>> ContinuationBlocks::runOnUncutLine(
        qsizetype documentPosition, const std::function<void(QTextCursor &)> &operation)
{
    const QTextBlock block = m_document->findBlock(int(documentPosition));
    const QTextBlock first = lineStart(block);
    const QTextBlock last = lineEnd(block);
    if (first == last)
        return std::nullopt;
    const qsizetype lineFrom = toText(first.position());
    const qsizetype lineTo = toText(last.position() + last.length() - 1);
    const qsizetype at = toText(documentPosition);
    for (qsizetype reach = wordReach;; reach *= 4) {
        const qsizetype from = std::max(lineFrom, at - reach);
        const qsizetype to = std::min(lineTo, at + reach);
        // The stored form: the line's own characters as the document holds them, so that Qt's
        // word rules see what they see in a line that was never cut.
        QTextDocument uncut;
        uncut.setDefaultFont(m_document->defaultFont());
        uncut.setPlainText(storedText(toDocument(from), toDocument(to, false)));
        QTextCursor cursor(&uncut);
        cursor.setVisualNavigation(true);
        cursor.setPosition(int(at - from));
        operation(cursor);
        const qsizetype anchor = from + cursor.anchor();
        const qsizetype position = from + cursor.position();
        const bool clipped = (std::min(anchor, position) == from && from > lineFrom)
                || (std::max(anchor, position) == to && to < lineTo);
        if (!clipped || reach >= wordReachLimit)
            return std::pair{anchor, position};
    }
}

bool ContinuationBlocks::moveByWord(QTextCursor &cursor, QTextCursor::MoveOperation operation,
                                    QTextCursor::MoveMode mode)
{
    ContinuationBlocks &cuts = of(cursor.document());
    const qsizetype at = cuts.toText(cursor.position());
    const auto moved = cuts.runOnUncutLine(cursor.position(), [operation](QTextCursor &uncut) {
        uncut.movePosition(operation);
    });
    if (!moved || moved->second == at)
        return false;
    cursor.setPosition(int(cuts.toDocument(moved->second)), mode);
    return true;
}

bool ContinuationBlocks::selectWordAt(QTextCursor &cursor, qsizetype documentPosition)
{
    ContinuationBlocks &cuts = of(cursor.document());
    const auto word = cuts.runOnUncutLine(documentPosition, [](QTextCursor &uncut) {
        uncut.select(QTextCursor::WordUnderCursor);
    });
    if (!word)
        return false;
    const auto [start, end] = std::minmax(word->first, word->second);
    cursor.setPosition(int(cuts.toDocument(start)));
    cursor.setPosition(int(cuts.toDocument(end, end == start)), QTextCursor::KeepAnchor);
    return true;
}

qsizetype ContinuationBlocks::cutPosition(QStringView line, qsizetype from)
{
    const qsizetype length = cutLength();
    const qsizetype rest = line.size() - from;
    const bool mayHoldLongCluster = hasLongRunOfClusterParts(line.sliced(from, std::min(rest, length)), longestCluster);
    if (!mayHoldLongCluster) {
        if (rest <= length)
            return line.size();
        if (const std::optional<qsizetype> plain = plainCutPosition(line, from, length))
            return *plain;
    }
    // Grapheme boundaries found from a boundary are the text's own: the rules look back no
    // further than the cluster they are in (a run of flags pairs from its start, and the
    // previous cut ended a pair). A little beyond the limit tells whether a cluster ends there.
    const QStringView window = line.sliced(from, std::min<qsizetype>(rest, length + 64));
    qsizetype lastBoundary = -1;
    qsizetype lastPreferred = -1;
    qsizetype clusterStart = 0;
    std::optional<qsizetype> longCluster;
    if (firstClusterIsLong(window, length)) {
        longCluster = 0;
    } else {
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, window.data(), int(window.size()));
        finder.toStart();
        for (qsizetype at = finder.toNextBoundary(); at > 0 && at <= length; at = finder.toNextBoundary()) {
            if (at == window.size() && from + at < line.size())
                break;
            const QChar before = window[at - 1];
            if (joinsPrevious(window, at))
                continue;
            if (at - clusterStart > longestCluster) {
                longCluster = clusterStart;
                break;
            }
            clusterStart = at;
            lastBoundary = at;
            if (at >= length * 3 / 4 && (before == u' ' || before == u','))
                lastPreferred = at;
        }
        if (!longCluster && std::min(rest, length) - clusterStart > longestCluster)
            longCluster = clusterStart;
    }
    // A cluster too long to shape whole on a key starts a block of its own, cut into pieces.
    if (longCluster) {
        if (*longCluster > 0)
            return from + *longCluster;
        qsizetype cut = from + longestCluster;
        if (line[cut - 1].isHighSurrogate() && line[cut].isLowSurrogate())
            --cut;
        return cut;
    }
    if (rest <= length)
        return line.size();
    if (lastPreferred > 0)
        return from + lastPreferred;
    if (lastBoundary > 0)
        return from + lastBoundary;
    const qsizetype limit = from + length;
    // One cluster longer than a block: any code point boundary.
    qsizetype cut = limit;
    if (line[cut - 1].isHighSurrogate() && line[cut].isLowSurrogate())
        --cut;
    return cut;
}

ContinuationBlocks::SelectionRemoval::SelectionRemoval(const QTextCursor &cursor)
{
    if (!cursor.hasSelection())
        return;
    const QTextBlock block = cursor.document()->findBlock(cursor.selectionStart());
    if (block.position() != cursor.selectionStart() || cursor.selectionEnd() <= block.position() + block.length() - 1)
        return;
    m_document = cursor.document();
    m_start = block.position();
    m_continues = continues(block);
}

ContinuationBlocks::SelectionRemoval::~SelectionRemoval()
{
    if (!m_document || m_start >= m_document->characterCount())
        return;
    const QTextBlock block = m_document->findBlock(m_start);
    if (block.position() != m_start || continues(block) == m_continues)
        return;
    QTextCursor cursor(block);
    // One step with the removal in the undo history.
    cursor.joinPreviousEditBlock();
    cursor.setBlockFormat(blockFormat(block.blockFormat(), m_continues));
    cursor.endEditBlock();
    of(m_document).m_stale = true;
}

void ContinuationBlocks::insertText(QTextCursor &cursor, QStringView text)
{
    // Nothing to put in and nothing to replace is no edit: mending a cut now would be one, and
    // would throw away what the user could redo.
    if (text.isEmpty() && !cursor.hasSelection())
        return;
    QTextDocument *document = cursor.document();
    ContinuationBlocks &blocks = of(document);
    cursor.beginEditBlock();
    if (cursor.hasSelection()) {
        const SelectionRemoval removal(cursor);
        cursor.removeSelectedText();
    }
    const int insertedAt = cursor.position();
    qsizetype lineStart = 0;
    while (true) {
        // Lines that need no cut go in together, once the block they start in continues nothing:
        // Qt gives the blocks it makes that block's format. Put in a line and a line end at a
        // time, each looking up the cursor's formats, 32 MiB of short lines took seconds more.
        if (const qsizetype runEnd = continues(cursor.block()) ? lineStart : uncutLinesEnd(text, lineStart);
            runEnd > lineStart) {
            cursor.insertText(text.sliced(lineStart, runEnd - lineStart).toString());
            if (runEnd >= text.size())
                break;
            lineStart = runEnd;
        }
        qsizetype lineEnd = lineStart;
        while (lineEnd < text.size() && !isSeparator(text[lineEnd]))
            ++lineEnd;
        const QStringView line = text.sliced(lineStart, lineEnd - lineStart);
        for (qsizetype from = 0; from < line.size();) {
            const qsizetype cut = cutPosition(line, from);
            cursor.insertText(line.sliced(from, cut - from).toString());
            from = cut;
            if (from < line.size())
                continueLine(cursor);
        }
        if (lineEnd >= text.size())
            break;
        cursor.insertBlock(blockFormat(cursor.blockFormat(), false));
        lineStart = lineEnd + 1;
        if (text[lineEnd] == u'\r' && lineStart < text.size() && text[lineStart] == u'\n')
            ++lineStart;
    }
    // The cuts the text was cut at are boundaries of the text alone; they are the line's too when the
    // text begins a line or follows a plain boundary. Else (a mark, a joiner, a flag's second half
    // put in after what it joins) every cut in it is looked at, else only those at its two ends.
    const QTextBlock first = document->findBlock(insertedAt);
    const bool startsCleanly = text.isEmpty() || insertedAt == 0
            || (insertedAt == first.position() && !continues(first))
            || (insertedAt > first.position() && isPlainBoundary(document->characterAt(insertedAt - 1), text.front()));
    if (startsCleanly) {
        mendCuts(document, insertedAt, insertedAt);
        mendCuts(document, cursor.position(), cursor.position());
    } else {
        mendCuts(document, insertedAt, cursor.position());
    }
    // The block the text went into took its first piece on top of what it held: it may have
    // grown past the bound (the callers see to the block the cursor ends in).
    cutLongBlock(document->findBlock(insertedAt));
    cursor.endEditBlock();
    blocks.m_stale = true;
}

void ContinuationBlocks::insertPasted(QTextCursor &cursor, const QString &paste, TextRange part, Slice slice)
{
    ContinuationBlocks &blocks = of(cursor.document());
    const QStringView text = QStringView(paste).sliced(part.location, part.length);
    if (NoteDocument::readsBackAsItself(text)) {
        const qsizetype start = blocks.toText(cursor.selectionStart());
        blocks.m_pasted = PastedText{SplicedText(paste).sliced(part.location, part.length), start,
                                     blocks.toText(cursor.selectionEnd()) - start};
    }
    const auto done = qScopeGuard([&blocks] { blocks.m_pasted.reset(); });
    // The document tells of the change when the outer block ends: the pasted text is known then.
    if (slice.joinsPrevious)
        cursor.joinPreviousEditBlock();
    else
        cursor.beginEditBlock();
    insertText(cursor, text);
    if (slice.lineGoesOn)
        continueLine(cursor);
    cursor.endEditBlock();
}

qsizetype ContinuationBlocks::sliceEnd(QStringView text, qsizetype from, qsizetype length, bool &lineGoesOn)
{
    lineGoesOn = false;
    if (text.size() - from <= length)
        return text.size();
    const qsizetype limit = from + length;
    for (qsizetype i = limit; i > from; --i) {
        if (isSeparator(text[i - 1]))
            return text[i - 1] == u'\r' && text[i] == u'\n' ? i + 1 : i;
    }
    // No line end within the bound: the cuts are those insertText() makes from the slice's start,
    // read as far as the next line end or a cut's reach past the bound.
    const qsizetype reach = std::min(text.size(), limit + cutLength() + 64);
    qsizetype lineEnd = limit;
    while (lineEnd < reach && !isSeparator(text[lineEnd]))
        ++lineEnd;
    const QStringView line = text.sliced(from, lineEnd - from);
    qsizetype cut = 0;
    while (cut < length && cut < line.size())
        cut = cutPosition(line, cut);
    if (cut < line.size()) {
        lineGoesOn = true;
        return from + cut;
    }
    // The line ends within a cut's reach of the bound: the slice takes its line end too.
    if (lineEnd >= text.size())
        return text.size();
    return text[lineEnd] == u'\r' && lineEnd + 1 < text.size() && text[lineEnd + 1] == u'\n' ? lineEnd + 2
                                                                                            : lineEnd + 1;
}

void ContinuationBlocks::continueLine(QTextCursor &cursor)
{
    of(cursor.document()).m_stale = true;
    cursor.insertBlock(blockFormat(cursor.blockFormat(), true));
}

bool ContinuationBlocks::cutIfLong(const QTextBlock &block)
{
    if (!block.isValid())
        return false;
    QTextDocument *document = const_cast<QTextDocument *>(block.document());
    // While there is something to redo, nothing was edited since the last undo (any edit clears
    // the redo history): the text is one the history held, bounded when it was made. The editor
    // calls this after any key, a caret move included, and a cut moved now would be an edit that
    // changes no text and clears what the user could redo.
    if (document->isRedoAvailable())
        return false;
    // Cuts are mended only when the text changed since they were last looked at, and was edited
    // since it was put in: after a key that only moved the caret, or in a note just opened (its
    // cuts were made as it went in), a cut inside a cluster longer than a block could move when
    // looked at again, and the move would edit the note, join the last step of its history and
    // mark it modified. A block beyond the bound is cut whatever the key (a replacement of every
    // match looks at each block it grew after one change).
    ContinuationBlocks &blocks = of(document);
    const bool edited = blocks.m_changesLookedAt != blocks.m_changes
            && !(document->isUndoRedoEnabled() && !document->isUndoAvailable());
    const int position = block.position();
    if (edited)
        mendCuts(document, position, position + block.length() - 1);
    const bool cut = cutLongBlock(document->findBlock(position));
    if (edited || cut)
        blocks.m_changesLookedAt = blocks.m_changes;
    return cut;
}

void ContinuationBlocks::mendCuts(QTextDocument *document, int from, int to)
{
    Mending mending(document, to);
    QTextBlock block = document->findBlock(from);
    // An empty continuation just before the stretch stands between the two blocks around it.
    while (continues(block) && continues(block.previous()) && block.previous().length() == 1)
        block = block.previous();
    qsizetype beyond = 0;
    for (; block.isValid(); block = block.next()) {
        // The cut at block's start ends a block that starts past the stretch.
        if (block.previous().isValid() && block.previous().position() > mending.stretchEnd()) {
            beyond += block.previous().length();
            if (!continues(block) || beyond > mendReach || hasPlainBoundary(block.previous()))
                break;
        }
        if (continues(block))
            block = mendCut(mending, block);
    }
}

QTextBlock ContinuationBlocks::mendCut(Mending &mending, const QTextBlock &block)
{
    QTextDocument *document = const_cast<QTextDocument *>(block.document());
    const int separator = block.position() - 1;
    // Most cuts: two plain characters, told apart without reading the blocks.
    if (isPlainBoundary(document->characterAt(separator - 1), document->characterAt(separator + 1)))
        return block;
    const QTextBlock before = block.previous();
    const QString a = before.text();
    const QString b = block.text();
    // An empty block parts nothing but shows as a row of its own: it goes, and the text on either
    // side meets at one cut, looked at again.
    if (b.isEmpty()) {
        mending.join(separator);
        return document->findBlock(separator);
    }
    if (a.isEmpty()) {
        const bool continued = continues(before);
        mending.join(separator);
        const QTextBlock joined = document->findBlock(separator);
        return continued ? mendCut(mending, joined) : joined;
    }
    // Boundaries are the text's own when found from a boundary: the last plain one in the block
    // before, else that block's start (a cut already mended, or a line's start).
    qsizetype start = a.size() - 1;
    while (start > 0 && !isPlainBoundary(a[start - 1], a[start]))
        --start;
    const QString window = a.sliced(start) + b;
    const qsizetype cut = a.size() - start;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, window);
    qsizetype previous = start > 0 ? 0 : -1;
    qsizetype next = -1;
    for (qsizetype at = finder.toNextBoundary(); at > 0 && at < window.size(); at = finder.toNextBoundary()) {
        if (joinsPrevious(window, at))
            continue;
        if (at == cut)
            return block;
        if (at > cut) {
            next = at;
            break;
        }
        previous = at;
    }
    // A cluster longer than longestCluster stays cut into pieces: any cut between two characters
    // will do (as in a line of combining marks).
    const bool splitsPair = a.back().isHighSurrogate() && b.front().isLowSurrogate();
    const qsizetype clusterLength = (next >= 0 ? next : window.size()) - std::max<qsizetype>(previous, 0);
    if (clusterLength > longestCluster && !splitsPair)
        return block;
    // The nearest boundary before the cut, so that the cluster moves whole into the block after
    // (where a mark typed at a row's start is drawn); else the next one after it.
    int to = -1;
    if (previous >= 0 && clusterLength <= longestCluster)
        to = before.position() + int(start + previous);
    else if (next >= 0 && clusterLength <= longestCluster)
        to = block.position() + int(next - cut);
    if (to < 0) {
        // One cluster fills both blocks: one block holds them when they fit in one, else the cut
        // only keeps a pair together.
        if (a.size() + b.size() <= std::min(cutLength(), longestCluster) || (splitsPair && a.size() == 1)) {
            mending.join(separator);
            const QTextBlock joined = document->findBlock(separator);
            cutLongBlock(joined);
            return joined;
        }
        if (!splitsPair)
            return block;
        to = separator - 1;
    }
    const QTextBlock after = mending.move(separator, to);
    // The block that took the cluster in may have outgrown its bound.
    cutLongBlock(after);
    cutLongBlock(after.previous());
    return after;
}

bool ContinuationBlocks::cutLongBlock(const QTextBlock &block)
{
    // A block no longer than the longest cluster kept whole can be neither: most lines, on
    // every key, are told so without a copy of their text.
    if (!block.isValid() || block.length() - 1 <= std::min(3 * cutLength(), 3 * longestCluster))
        return false;
    const QString text = block.text();
    if (text.size() <= 3 * cutLength() && !holdsLongCluster(text, 3 * longestCluster))
        return false;
    QTextDocument *document = const_cast<QTextDocument *>(block.document());
    QTextCursor cursor(document);
    cursor.joinPreviousEditBlock();
    // From the end, so that the positions still to cut stay where they are.
    std::vector<qsizetype> cuts;
    for (qsizetype from = 0; (from = cutPosition(text, from)) < text.size();)
        cuts.push_back(from);
    for (auto cut = cuts.crbegin(); cut != cuts.crend(); ++cut) {
        cursor.setPosition(block.position() + int(*cut));
        continueLine(cursor);
    }
    cursor.endEditBlock();
    return true;
}
