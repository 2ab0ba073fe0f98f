#include "MarkdownParser.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <optional>
#include <vector>

namespace {

// Lines are views into the text, or into one buffer of lines whose leading tabs were expanded.
// Quotes and list items rewrite the views of the lines they hold in place (a prefix dropped,
// a line trimmed or emptied): each line of a nested block comes from exactly one line of its
// parent, and the parent never reads those lines again, so no level copies text.
using Lines = std::vector<QStringView>;

// ---------------------------------------------------------------------------------------------
// Characters

// Whether a user-perceived character begins at position i of s; both ends always count.
bool startsCharacter(QStringView s, qsizetype i)
{
    if (i <= 0 || i >= s.size())
        return true;
    const char16_t current = s[i].unicode();
    const char16_t previous = s[i - 1].unicode();
    // Nothing below U+0300 extends the character before it and nothing below U+0600 joins the
    // character after it, so plain text needs no segmentation.
    if (current < 0x300 && previous < 0x600)
        return true;
    // One code point either side decides it: callers only ask beside an ASCII character, where
    // no segmentation rule looks further back or ahead.
    qsizetype from = i - 1;
    if (QChar::isLowSurrogate(previous) && from > 0 && QChar::isHighSurrogate(s[from - 1].unicode()))
        --from;
    qsizetype to = i + 1;
    if (QChar::isHighSurrogate(current) && to < s.size() && QChar::isLowSurrogate(s[to].unicode()))
        ++to;
    unsigned char attributes[8];
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, s.sliced(from, to - from), attributes,
                               sizeof attributes);
    finder.setPosition(i - from);
    return finder.isAtBoundary();
}

// Whether the character at i is the ASCII character c on its own (not carrying a mark).
bool isCharAt(QStringView s, qsizetype i, char16_t c)
{
    return i >= 0 && i < s.size() && s[i] == QChar(c) && startsCharacter(s, i) && startsCharacter(s, i + 1);
}

bool containsChar(QStringView s, char16_t c)
{
    for (qsizetype i = s.indexOf(QChar(c)); i >= 0; i = s.indexOf(QChar(c), i + 1)) {
        if (isCharAt(s, i, c))
            return true;
    }
    return false;
}

// Number of characters c in a row from `from`; a unit that carries a following mark is another
// character and ends the run.
qsizetype runLength(QStringView s, qsizetype from, char16_t c)
{
    if (!startsCharacter(s, from))
        return 0;
    qsizetype end = from;
    while (end < s.size() && s[end] == QChar(c))
        ++end;
    if (end > from && !startsCharacter(s, end))
        --end;
    return end - from;
}

// Only " " counts; a tab or anything else ends the indentation.
qsizetype indentation(QStringView line)
{
    return runLength(line, 0, u' ');
}

bool isBlank(QStringView line)
{
    return std::all_of(line.begin(), line.end(), [](QChar c) { return c == u' ' || c == u'\t'; });
}

// The white space that trimming removes: the tab and the Unicode space separators.
bool isTrimmable(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

QStringView trimmed(QStringView s)
{
    qsizetype from = 0;
    qsizetype to = s.size();
    while (from < to && isTrimmable(s[from]))
        ++from;
    while (to > from && isTrimmable(s[to - 1]))
        --to;
    return s.sliced(from, to - from);
}

QString joined(const std::vector<QStringView> &parts)
{
    qsizetype size = parts.empty() ? 0 : qsizetype(parts.size()) - 1;
    for (QStringView part : parts)
        size += part.size();
    QString text;
    text.reserve(size);
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            text.append(u'\n');
        text.append(parts[i]);
    }
    return text;
}

// ---------------------------------------------------------------------------------------------
// Lines

// The leading spaces and tabs of the line as spaces, a tab moving to the next multiple of 4;
// nothing when the line keeps its form (no tab in its leading run).
std::optional<QString> expandedLeadingTabs(QStringView line)
{
    qsizetype end = 0;
    bool hasTab = false;
    while (end < line.size() && (line[end] == u' ' || line[end] == u'\t')) {
        hasTab = hasTab || line[end] == u'\t';
        ++end;
    }
    if (end > 0 && line[end - 1] == u' ' && !startsCharacter(line, end))
        --end;
    if (!hasTab)
        return std::nullopt;
    qsizetype width = 0;
    for (qsizetype i = 0; i < end; ++i)
        width = line[i] == u'\t' ? width + 4 - width % 4 : width + 1;
    QString expanded(width, u' ');
    expanded.append(line.sliced(end));
    return expanded;
}

// The text split at CR LF, CR and LF; an empty text is one empty line.
Lines splitLines(QStringView text, QString &expansionBuffer)
{
    Lines lines;
    struct Expansion
    {
        std::size_t line;
        qsizetype offset;
        qsizetype length;
    };
    std::vector<Expansion> expansions;
    auto addLine = [&](QStringView line) {
        if (std::optional<QString> expanded = expandedLeadingTabs(line)) {
            expansions.push_back({lines.size(), expansionBuffer.size(), expanded->size()});
            expansionBuffer.append(*expanded);
        }
        lines.push_back(line);
    };
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\n' && text[i] != u'\r')
            continue;
        addLine(text.sliced(start, i - start));
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    addLine(text.sliced(start));
    // Views into the buffer are made only now that it has stopped growing.
    const QStringView buffer(expansionBuffer);
    for (const Expansion &expansion : expansions)
        lines[expansion.line] = buffer.sliced(expansion.offset, expansion.length);
    return lines;
}

// ---------------------------------------------------------------------------------------------
// Line rules

// Whether the line could open a fence, heading, rule, quote or list: each of those begins,
// after the spaces, with one of a few ASCII characters. The continuation tests run on every
// line of every nesting level; prose lines leave them after one look.
bool mayOpenBlock(QStringView line)
{
    qsizetype i = 0;
    while (i < line.size() && line[i] == u' ')
        ++i;
    if (i == line.size())
        return false;
    const char16_t c = line[i].unicode();
    return (c >= u'0' && c <= u'9') || c == u'`' || c == u'~' || c == u'#' || c == u'-' || c == u'*'
           || c == u'_' || c == u'>' || c == u'+';
}

struct Fence
{
    QChar marker;
    qsizetype length;
    qsizetype indent;
    QStringView info;

    bool isClosedBy(QStringView line) const
    {
        if (indentation(line) >= 4)
            return false;
        const QStringView text = trimmed(line);
        return text.size() >= length && std::all_of(text.begin(), text.end(), [this](QChar c) { return c == marker; });
    }
};

std::optional<Fence> openingFence(QStringView line)
{
    const qsizetype indent = indentation(line);
    if (indent > 3 || indent >= line.size())
        return std::nullopt;
    const QChar marker = line[indent];
    if (marker != u'`' && marker != u'~')
        return std::nullopt;
    const qsizetype length = runLength(line, indent, marker.unicode());
    if (length < 3)
        return std::nullopt;
    const QStringView info = trimmed(line.sliced(indent + length));
    if (marker == u'`' && containsChar(info, u'`'))
        return std::nullopt;
    return Fence{marker, length, indent, info};
}

// The level of an ATX heading line; 0 when the line is none.
int atxLevel(QStringView line)
{
    const qsizetype indent = indentation(line);
    if (indent > 3)
        return 0;
    const qsizetype run = runLength(line, indent, u'#');
    if (run < 1 || run > 6)
        return 0;
    const qsizetype after = indent + run;
    if (after < line.size() && !isCharAt(line, after, u' '))
        return 0;
    return int(run);
}

// The white space of "\s" in the closing-run rule: tab, LF, FF, CR and the separators.
bool isPatternSpace(QChar c)
{
    if (c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r')
        return true;
    const QChar::Category category = c.category();
    return category == QChar::Separator_Space || category == QChar::Separator_Line
           || category == QChar::Separator_Paragraph;
}

// A final line terminator, before which the end of the text also matches.
bool isLineTerminator(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x0a && u <= 0x0d) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

QString atxText(QStringView line, int level)
{
    const QStringView text = trimmed(line.sliced(indentation(line) + level));
    // A closing run of "#" goes with the white space before it; "#" glued to a word stays.
    qsizetype end = text.size();
    if (end > 0 && isLineTerminator(text[end - 1]))
        --end;
    qsizetype run = end;
    while (run > 0 && text[run - 1] == u'#')
        --run;
    if (run == end)
        return text.toString();
    qsizetype cut = run;
    while (cut > 0 && isPatternSpace(text[cut - 1]))
        --cut;
    if (cut == run && run > 0)
        return text.toString();
    return text.first(cut).toString();
}

bool isThematicBreak(QStringView line)
{
    if (indentation(line) > 3)
        return false;
    QChar marker;
    qsizetype count = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        const bool alone = startsCharacter(line, i + 1);
        if (c == u' ' && alone)
            continue;
        if (count == 0) {
            if (c != u'-' && c != u'*' && c != u'_')
                return false;
            marker = c;
        }
        if (c != marker || !alone)
            return false;
        ++count;
    }
    return count >= 3;
}

// 1 for "=", 2 for "-"; 0 when the line underlines nothing.
int setextLevel(QStringView line)
{
    if (indentation(line) > 3)
        return 0;
    const QStringView text = trimmed(line);
    if (text.isEmpty())
        return 0;
    const QChar first = text.front();
    if (first != u'=' && first != u'-')
        return 0;
    if (!std::all_of(text.begin(), text.end(), [first](QChar c) { return c == first; }))
        return 0;
    return first == u'=' ? 1 : 2;
}

bool isQuoteLine(QStringView line)
{
    const qsizetype indent = indentation(line);
    return indent <= 3 && isCharAt(line, indent, u'>');
}

QStringView withoutQuoteMarker(QStringView line)
{
    qsizetype from = indentation(line) + 1;
    if (isCharAt(line, from, u' '))
        ++from;
    return line.sliced(from);
}

struct ListMarker
{
    qsizetype indent;
    bool ordered;
    int number;
    // The column at which the item's content begins.
    qsizetype contentOffset;
    QStringView content;
};

// At most 9 digits, so that every number fits an int.
constexpr qsizetype maxOrderedDigits = 9;

std::optional<ListMarker> listMarker(QStringView line)
{
    const qsizetype indent = indentation(line);
    if (indent >= line.size())
        return std::nullopt;
    ListMarker marker{indent, false, 0, 0, {}};
    qsizetype markerLength = 1;
    const QChar first = line[indent];
    if (first == u'-' || first == u'*' || first == u'+') {
        if (!isCharAt(line, indent, first.unicode()))
            return std::nullopt;
    } else {
        qsizetype end = indent;
        while (end < line.size() && line[end] >= u'0' && line[end] <= u'9' && end - indent <= maxOrderedDigits)
            ++end;
        const qsizetype digits = end - indent;
        if (digits == 0 || digits > maxOrderedDigits)
            return std::nullopt;
        if (!isCharAt(line, end, u'.') && !isCharAt(line, end, u')'))
            return std::nullopt;
        // The digits' own value, whatever the locale.
        int number = 0;
        for (qsizetype i = indent; i < end; ++i)
            number = number * 10 + (line[i].unicode() - u'0');
        marker.ordered = true;
        marker.number = number;
        markerLength = digits + 1;
    }
    const qsizetype after = indent + markerLength;
    if (after < line.size() && !isCharAt(line, after, u' '))
        return std::nullopt;
    const qsizetype spaces = runLength(line, after, u' ');
    // Five spaces or more: the content is indented code one column past the marker.
    const qsizetype width = spaces >= 1 && spaces <= 4 ? spaces : 1;
    marker.contentOffset = indent + markerLength + width;
    marker.content = line.sliced(after + std::min(spaces, width));
    return marker;
}

QList<QString> splitTableRow(QStringView line)
{
    QStringView text = trimmed(line);
    if (isCharAt(text, 0, u'|'))
        text = text.sliced(1);
    const qsizetype last = text.size() - 1;
    if (isCharAt(text, last, u'|') && !isCharAt(text, last - 1, u'\\'))
        text.chop(1);
    QList<QString> cells;
    QString cell;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (isCharAt(text, i, u'\\') && isCharAt(text, i + 1, u'|')) {
            cell.append(u'|');
            ++i;
        } else if (isCharAt(text, i, u'|')) {
            cells.append(trimmed(cell).toString());
            cell.clear();
        } else {
            cell.append(text[i]);
        }
    }
    cells.append(trimmed(cell).toString());
    return cells;
}

std::optional<QList<MarkdownTable::Alignment>> tableSeparator(QStringView line)
{
    if (!containsChar(line, u'|'))
        return std::nullopt;
    QList<MarkdownTable::Alignment> alignments;
    for (const QString &cell : splitTableRow(line)) {
        const bool valid = cell.contains(u'-')
                           && std::all_of(cell.begin(), cell.end(), [](QChar c) { return c == u'-' || c == u':'; });
        if (!valid)
            return std::nullopt;
        if (cell.startsWith(u':') && cell.endsWith(u':'))
            alignments.append(MarkdownTable::Alignment::center);
        else if (cell.endsWith(u':'))
            alignments.append(MarkdownTable::Alignment::trailing);
        else
            alignments.append(MarkdownTable::Alignment::leading);
    }
    return alignments;
}

// ---------------------------------------------------------------------------------------------
// The block grammar

// A block list being read: the lines [i, end) of the shared line array, and what receives its
// blocks when it is done. The dispatcher runs on the innermost frame; a quote or list item
// pushes a frame instead of recursing.
struct Frame
{
    enum class Owner : quint8 { document, quote, item };

    struct PendingList
    {
        ListMarker first;
        QList<MarkdownListItem> items;
        // The first line after the item being read.
        qsizetype next;
    };

    qsizetype end;
    qsizetype i;
    Owner owner;
    std::optional<bool> checked; // the task state, for an item
    QList<MarkdownBlock> blocks;
    std::optional<PendingList> list; // a list whose items are being read
};

class BlockParser final
{
public:
    BlockParser(Lines &lines, qsizetype textLength, const std::atomic_bool *cancelled)
        : m_lines(lines)
        , m_tableCellsLeft(std::max(minTableCellBudget, textLength))
        , m_cancelled(cancelled)
    {
    }

    QList<MarkdownBlock> parse()
    {
        m_stack.reserve(MarkdownParser::maxNesting + 1);
        m_stack.push_back(Frame{qsizetype(m_lines.size()), 0, Frame::Owner::document, std::nullopt, {}, std::nullopt});
        for (;;) {
            Frame &frame = m_stack.back();
            if (frame.list) {
                continueList();
            } else if (frame.i < frame.end) {
                dispatch();
            } else if (m_stack.size() == 1) {
                return std::move(frame.blocks);
            } else {
                closeFrame();
            }
            if (isCancelled())
                return std::move(m_stack.front().blocks);
        }
    }

private:
    // A body row of a table has as many cells as its header, however few it writes. All tables
    // of a text together hold at most this many cells, or as many as the text has characters
    // when that is more, so a wide header over thousands of one-bar lines cannot turn a small
    // text into gigabytes of empty cells; a row past the budget ends its table.
    static constexpr qsizetype minTableCellBudget = qsizetype(1) << 20;

    // How many rows of a table are read between two looks at the cancel flag.
    static constexpr qsizetype cancelCheckInterval = 1024;

    bool isCancelled() const { return m_cancelled && m_cancelled->load(std::memory_order_relaxed); }

    bool canNest() const { return m_stack.size() <= std::size_t(MarkdownParser::maxNesting); }

    void dispatch()
    {
        Frame &frame = m_stack.back();
        const qsizetype i = frame.i;
        const QStringView line = m_lines[i];
        if (isBlank(line)) {
            frame.i = i + 1;
        } else if (std::optional<Fence> fence = openingFence(line)) {
            frame.i = fencedCode(i, frame.end, *fence, frame.blocks);
        } else if (const int level = atxLevel(line)) {
            frame.blocks.append(MarkdownBlock::heading(level, atxText(line, level)));
            frame.i = i + 1;
        } else if (isThematicBreak(line)) {
            frame.blocks.append(MarkdownBlock::rule());
            frame.i = i + 1;
        } else if (canNest() && isQuoteLine(line)) {
            const qsizetype next = collectQuoteLines(i, frame.end);
            frame.i = next;
            m_stack.push_back(Frame{next, i, Frame::Owner::quote, std::nullopt, {}, std::nullopt});
        } else if (std::optional<ListMarker> marker = canNest() ? listMarker(line) : std::nullopt) {
            frame.list = Frame::PendingList{*marker, {}, i};
            startItem(i, *marker);
        } else if (std::optional<qsizetype> next = table(i, frame.end, frame.blocks)) {
            frame.i = *next;
        } else if (indentation(line) >= 4) {
            frame.i = indentedCode(i, frame.end, frame.blocks);
        } else {
            frame.i = paragraph(i, frame.end, frame.blocks);
        }
    }

    void closeFrame()
    {
        Frame done = std::move(m_stack.back());
        m_stack.pop_back();
        Frame &parent = m_stack.back();
        if (done.owner == Frame::Owner::quote)
            parent.blocks.append(MarkdownBlock::quote(std::move(done.blocks)));
        else
            parent.list->items.append(MarkdownListItem{done.checked, std::move(done.blocks)});
    }

    qsizetype fencedCode(qsizetype i, qsizetype end, const Fence &fence, QList<MarkdownBlock> &blocks)
    {
        std::vector<QStringView> body;
        qsizetype j = i + 1;
        for (; j < end && !fence.isClosedBy(m_lines[j]); ++j) {
            const QStringView line = m_lines[j];
            body.push_back(line.sliced(std::min(indentation(line), fence.indent)));
        }
        std::optional<QString> language;
        if (!fence.info.isEmpty()) {
            qsizetype word = 0;
            while (word < fence.info.size() && !isCharAt(fence.info, word, u' '))
                ++word;
            language = fence.info.first(word).toString();
        }
        blocks.append(MarkdownBlock::code(std::move(language), joined(body)));
        return j < end ? j + 1 : end;
    }

    qsizetype collectQuoteLines(qsizetype i, qsizetype end)
    {
        qsizetype j = i;
        for (; j < end; ++j) {
            const QStringView line = m_lines[j];
            if (isQuoteLine(line)) {
                m_lines[j] = withoutQuoteMarker(line);
                continue;
            }
            // The first line is a quote line, so j - 1 is a collected line here.
            if (isBlank(line) || isBlank(m_lines[j - 1]) || (mayOpenBlock(line) && (interruptsContinuation(line) || listMarker(line))))
                break;
            // A lazy continuation line stays as written.
        }
        return j;
    }

    // The caller has seen mayOpenBlock(line).
    static bool interruptsContinuation(QStringView line)
    {
        return openingFence(line) || atxLevel(line) > 0 || isThematicBreak(line);
    }

    // Reads the item that marker opens at line i into a new frame.
    void startItem(qsizetype i, const ListMarker &marker)
    {
        Frame &frame = m_stack.back();
        const qsizetype next = collectItemLines(i, frame.end, marker);
        frame.list->next = next;
        const std::optional<bool> checked = takeTaskState(m_lines[i]);
        m_stack.push_back(Frame{next, i, Frame::Owner::item, checked, {}, std::nullopt});
    }

    // After an item: another item of the same list follows, or the list is done.
    void continueList()
    {
        Frame &frame = m_stack.back();
        Frame::PendingList &list = *frame.list;
        qsizetype k = list.next;
        while (k < frame.end && isBlank(m_lines[k]))
            ++k;
        if (k < frame.end) {
            const std::optional<ListMarker> marker = listMarker(m_lines[k]);
            if (marker && marker->ordered == list.first.ordered && marker->indent < list.first.contentOffset) {
                startItem(k, *marker);
                return;
            }
        }
        MarkdownList done{list.first.ordered, std::max(list.first.number, 1), std::move(list.items)};
        frame.blocks.append(MarkdownBlock::list(std::move(done)));
        frame.i = list.next;
        frame.list.reset();
    }

    qsizetype collectItemLines(qsizetype i, qsizetype end, const ListMarker &marker)
    {
        m_lines[i] = marker.content;
        qsizetype j = i + 1;
        while (j < end) {
            const QStringView line = m_lines[j];
            if (isBlank(line)) {
                qsizetype k = j + 1;
                while (k < end && isBlank(m_lines[k]))
                    ++k;
                if (k == end || indentation(m_lines[k]) < marker.contentOffset)
                    break;
                std::fill(m_lines.begin() + j, m_lines.begin() + k, QStringView());
                j = k;
                continue;
            }
            const qsizetype indent = indentation(line);
            const bool mayOpen = mayOpenBlock(line);
            if (indent >= marker.contentOffset) {
                m_lines[j] = line.sliced(marker.contentOffset);
            } else if (mayOpen && listMarker(line)) {
                if (indent < marker.indent + 2)
                    break;
                m_lines[j] = line.sliced(indent);
            } else {
                if (isBlank(m_lines[j - 1]) || (mayOpen && (interruptsContinuation(line) || isQuoteLine(line))))
                    break;
                m_lines[j] = trimmed(line);
            }
            ++j;
        }
        return j;
    }

    // "[ ]" or "[x]" (either case) opening an item's first line makes it a task; the line
    // then loses them.
    static std::optional<bool> takeTaskState(QStringView &line)
    {
        if (!isCharAt(line, 0, u'[') || !isCharAt(line, 2, u']'))
            return std::nullopt;
        const bool open = isCharAt(line, 1, u' ');
        const bool done = isCharAt(line, 1, u'x') || isCharAt(line, 1, u'X');
        if (!(open || done) || (line.size() > 3 && !isCharAt(line, 3, u' ')))
            return std::nullopt;
        line = trimmed(line.sliced(3));
        return done;
    }

    struct TableHead
    {
        QList<QString> header;
        QList<MarkdownTable::Alignment> alignments;
    };

    std::optional<TableHead> tableHead(qsizetype i, qsizetype end) const
    {
        if (i + 1 >= end || !containsChar(m_lines[i], u'|'))
            return std::nullopt;
        std::optional<QList<MarkdownTable::Alignment>> alignments = tableSeparator(m_lines[i + 1]);
        if (!alignments)
            return std::nullopt;
        QList<QString> header = splitTableRow(m_lines[i]);
        if (header.size() != alignments->size())
            return std::nullopt;
        return TableHead{std::move(header), std::move(*alignments)};
    }

    // The line after the table, or nothing when no table starts at i.
    std::optional<qsizetype> table(qsizetype i, qsizetype end, QList<MarkdownBlock> &blocks)
    {
        std::optional<TableHead> head = tableHead(i, end);
        if (!head)
            return std::nullopt;
        const qsizetype columns = head->header.size();
        MarkdownTable table{std::move(head->header), std::move(head->alignments), {}};
        m_tableCellsLeft -= std::min(m_tableCellsLeft, columns);
        qsizetype j = i + 2;
        for (; j < end && !isBlank(m_lines[j]) && containsChar(m_lines[j], u'|'); ++j) {
            if (m_tableCellsLeft < columns || ((j - i) % cancelCheckInterval == 0 && isCancelled()))
                break;
            m_tableCellsLeft -= columns;
            QList<QString> row = splitTableRow(m_lines[j]);
            row.resize(columns);
            table.rows.append(std::move(row));
        }
        blocks.append(MarkdownBlock::table(std::move(table)));
        return j;
    }

    qsizetype indentedCode(qsizetype i, qsizetype end, QList<MarkdownBlock> &blocks)
    {
        std::vector<QStringView> body;
        qsizetype j = i;
        for (; j < end; ++j) {
            const QStringView line = m_lines[j];
            if (isBlank(line))
                body.emplace_back();
            else if (indentation(line) >= 4)
                body.push_back(line.sliced(4));
            else
                break;
        }
        while (!body.empty() && body.back().isEmpty())
            body.pop_back();
        blocks.append(MarkdownBlock::code(std::nullopt, joined(body)));
        return j;
    }

    qsizetype paragraph(qsizetype i, qsizetype end, QList<MarkdownBlock> &blocks)
    {
        std::vector<QStringView> parts{trimmed(m_lines[i])};
        qsizetype j = i + 1;
        for (; j < end; ++j) {
            const QStringView line = m_lines[j];
            if (isBlank(line))
                break;
            if (const int level = setextLevel(line)) {
                blocks.append(MarkdownBlock::heading(level, joined(parts)));
                return j + 1;
            }
            if (mayOpenBlock(line)
                && (interruptsContinuation(line) || (canNest() && (isQuoteLine(line) || listMarker(line)))))
                break;
            if (tableHead(j, end))
                break;
            parts.push_back(trimmed(line));
        }
        blocks.append(MarkdownBlock::paragraph(joined(parts)));
        return j;
    }

    Lines &m_lines;
    qsizetype m_tableCellsLeft;
    const std::atomic_bool *const m_cancelled;
    std::vector<Frame> m_stack;
};

} // namespace

namespace MarkdownParser {

QList<MarkdownBlock> parse(QStringView text, const std::atomic_bool *cancelled)
{
    QString expansionBuffer;
    Lines lines = splitLines(text, expansionBuffer);
    return BlockParser(lines, text.size(), cancelled).parse();
}

} // namespace MarkdownParser
