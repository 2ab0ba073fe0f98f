/*
 * Turns a note's parsed Markdown blocks into the flat, top-to-bottom list of page items that the
 * preview writes. A Planner walks the blocks recursively, keeping a stack of drawn quote and list
 * levels plus pending state (gap, quote starts, list markers) that push() stamps onto the next
 * item and then resets. The secondary and dimmed flags are kept the same way, set for a quote's or
 * a done task's contents and restored after. Text and code are cut into lines by splitLines, and a
 * table becomes rows, or segments of long rows, that share one MarkdownPageTable. Cancellation is
 * checked before each top-level block, list item and table row.
 */
#include "MarkdownPagePlan.h"

#include "QuilloryCore/Markdown/MarkdownInlineParser.h"
#include "QuilloryCore/Markdown/MarkdownLinks.h"
#include "QuilloryCore/Markdown/MarkdownParser.h"
#include "QuilloryCore/Syntax/SyntaxFenceName.h"
#include "QuilloryCore/Syntax/SyntaxHighlighter.h"

#include <algorithm>

namespace {

// Between blocks of a page or a quote, and between the items of a list, as factors of the base
// size.
constexpr double blockSpacing = 0.85;
constexpr double itemSpacing = 0.35;
// Extra space above a level 1 or 2 heading.
constexpr double majorHeadingGap = 0.4;
// What a table cell costs to lay out beyond its characters.
constexpr qsizetype cellCost = 20;

} // namespace

// Prose runs carry syntaxKind -1, the value that marks a piece as not being code.
QList<MarkdownPageRun> MarkdownPagePlan::inlineRuns(QStringView text)
{
    QList<MarkdownPageRun> runs;
    for (MarkdownInlineRun &run : MarkdownInlineParser::parse(text))
        runs.append({std::move(run.text), run.style, std::move(run.link), -1});
    return runs;
}

// A line is cut at a space near the limit when there is one, never inside a surrogate pair.
QList<QList<MarkdownPageRun>> MarkdownPagePlan::splitLines(const QList<MarkdownPageRun> &runs)
{
    // Starts with one open line, so empty input still gives one empty line, and text ending in a
    // line break gives a trailing empty line ("a\n" gives ["a"] and []).
    QList<QList<MarkdownPageRun>> lines(1);
    // Carried across runs, so a line built from several runs is limited as a whole.
    qsizetype lineLength = 0;
    for (const MarkdownPageRun &run : runs) {
        QStringView text = run.text;
        const auto add = [&](QStringView piece) {
            if (!piece.isEmpty())
                lines.last().append({piece.toString(), run.style, run.link, run.syntaxKind});
        };
        while (!text.isEmpty()) {
            // What the open line can still take before it reaches maxLineLength.
            const qsizetype room = MarkdownPagePlan::maxLineLength - lineLength;
            const qsizetype lineBreak = text.indexOf(u'\n');
            const qsizetype limit = std::min(text.size(), room);
            // A line break within reach ends the line before any cut is needed; a break exactly at
            // the limit still counts.
            if (lineBreak >= 0 && lineBreak <= limit) {
                add(text.first(lineBreak));
                lines.emplaceBack();
                lineLength = 0;
                text = text.sliced(lineBreak + 1);
                continue;
            }
            // The rest of the run fits: the line stays open for the next run.
            if (text.size() <= room) {
                add(text);
                lineLength += text.size();
                break;
            }
            // The piece ends just before the space, so the space begins the next line. With a
            // limit of 4000, a last space at 2500 cuts at 2500; a space before 2000, or none (-1),
            // cuts hard at 4000.
            qsizetype cut = text.first(limit).lastIndexOf(u' ');
            if (cut < limit / 2)
                cut = limit;
            if (cut > 0 && text[cut - 1].isHighSurrogate())
                --cut;
            // Each pass consumes at least one character, so the loop always ends.
            cut = std::max<qsizetype>(cut, 1);
            add(text.first(cut));
            lines.emplaceBack();
            lineLength = 0;
            text = text.sliced(cut);
        }
    }
    return lines;
}

namespace {

// One more than the characters, so an empty line still counts as work.
qsizetype costOf(const QList<MarkdownPageRun> &runs)
{
    qsizetype cost = 1;
    for (const MarkdownPageRun &run : runs)
        cost += run.text.size();
    return cost;
}

class Planner
{
public:
    explicit Planner(const std::atomic_bool *cancelled)
        : m_cancelled(cancelled)
    {
    }

    bool run(const QList<MarkdownBlock> &blocks, MarkdownPagePlan &plan)
    {
        // All slugs are made first so that repeated heading texts get distinct slugs. They are
        // then handed out in block order by the heading counter.
        QStringList headingTexts;
        for (const MarkdownBlock &block : blocks) {
            if (block.kind() == MarkdownBlock::Kind::heading)
                headingTexts.append(block.text());
        }
        const QStringList slugs = MarkdownLinks::uniqueSlugs(headingTexts);
        qsizetype heading = 0;
        for (qsizetype i = 0; i < blocks.size(); ++i) {
            if (isCancelled())
                return false;
            const MarkdownBlock &block = blocks.at(i);
            // Only a top-level heading takes an anchor; any other block clears it, so a heading
            // nested in a quote or list gets none.
            m_anchor = block.kind() == MarkdownBlock::Kind::heading ? slugs.at(heading++) : QString();
            // The first block of the page has no space above it.
            add(block, i == 0 ? 0 : blockSpacing);
        }
        plan.items = std::move(m_items);
        plan.blockCount = blocks.size();
        return true;
    }

private:
    // A null flag means the plan is never cancelled.
    bool isCancelled() const { return m_cancelled && m_cancelled->load(std::memory_order_relaxed); }

    // A new item at the current levels, taking the pending gap, quote starts and markers.
    MarkdownPageItem &push(MarkdownPageItem::Kind kind, double gap)
    {
        MarkdownPageItem item;
        item.kind = kind;
        // A pending gap belongs to the quote or list item this item begins and takes the place of
        // the block's own gap, which is 0 for a first inner block.
        item.gap = m_pendingGap ? *m_pendingGap : gap;
        m_pendingGap.reset();
        item.levels = m_levels;
        item.quoteStarts = m_pendingQuoteStarts;
        m_pendingQuoteStarts = 0;
        // The moved-from list is left in an unspecified state; clearing it makes sure the next
        // item starts with no markers.
        item.markers = std::move(m_pendingMarkers);
        m_pendingMarkers.clear();
        item.secondary = m_secondary;
        item.dimmed = m_dimmed;
        m_items.append(std::move(item));
        return m_items.last();
    }

    void addBlocks(const QList<MarkdownBlock> &blocks, double spacing)
    {
        for (qsizetype i = 0; i < blocks.size(); ++i)
            add(blocks.at(i), i == 0 ? 0 : spacing);
    }

    // Quotes and list items recurse once per level; the parser nests at most
    // MarkdownParser::maxNesting levels.
    void add(const MarkdownBlock &block, double gap)
    {
        switch (block.kind()) {
        case MarkdownBlock::Kind::heading:
            addHeading(block, gap);
            break;
        case MarkdownBlock::Kind::paragraph:
            addLines(MarkdownPagePlan::inlineRuns(block.text()), 0, gap);
            break;
        case MarkdownBlock::Kind::code:
            addCode(block, gap);
            break;
        case MarkdownBlock::Kind::quote:
            addQuote(block.blocks(), gap);
            break;
        case MarkdownBlock::Kind::list:
            addList(block.list(), gap);
            break;
        case MarkdownBlock::Kind::table:
            addTable(block.table(), gap);
            break;
        case MarkdownBlock::Kind::rule:
            push(MarkdownPageItem::Kind::rule, gap);
            break;
        }
    }

    void addHeading(const MarkdownBlock &block, double gap)
    {
        // Keeps headingLevel within 1 to 6.
        const int level = std::clamp(block.level(), 1, 6);
        const QString anchor = std::exchange(m_anchor, QString());
        const qsizetype first = m_items.size();
        // The extra space of a level 1 or 2 heading goes where the gap is taken from: the pending
        // gap when a container's start owns it. As the second top-level block, a level 1 heading
        // gets 0.85 + 0.4 = 1.25.
        if (level <= 2 && !m_pendingGap)
            gap += majorHeadingGap;
        else if (level <= 2)
            *m_pendingGap += majorHeadingGap;
        addLines(MarkdownPagePlan::inlineRuns(block.text()), level, gap);
        // splitLines always returns at least one line, so index first always exists.
        m_items[first].anchor = anchor;
        if (level <= 2)
            push(MarkdownPageItem::Kind::headingRule, 0);
    }

    void addLines(const QList<MarkdownPageRun> &runs, int headingLevel, double gap)
    {
        bool first = true;
        for (QList<MarkdownPageRun> &line : MarkdownPagePlan::splitLines(runs)) {
            // Only a block's first line carries its gap; the lines that follow sit flush.
            MarkdownPageItem &item = push(MarkdownPageItem::Kind::text, first ? gap : 0);
            item.headingLevel = headingLevel;
            item.cost = costOf(line);
            item.runs = std::move(line);
            first = false;
        }
    }

    void addCode(const MarkdownBlock &block, double gap)
    {
        const QString &code = block.text();
        QList<MarkdownPageRun> runs;
        qsizetype position = 0;
        // Appends the code from position up to end as one run of the given kind. position never
        // moves back, so each character lands in at most one run.
        const auto plain = [&](qsizetype end, int kind) {
            if (end > position)
                runs.append({code.sliced(position, end - position), 0, {}, kind});
            position = std::max(position, end);
        };
        if (block.language()) {
            if (const std::optional<SyntaxLanguage> syntax = SyntaxLanguages::fromFenceName(*block.language())) {
                for (const SyntaxToken &token : SyntaxHighlighter::tokens(code, *syntax)) {
                    const qsizetype start = token.range.location;
                    const qsizetype end = start + token.range.length;
                    // Tokens are taken in order; one that overlaps text already placed, runs past
                    // the code's end or is empty is skipped and its text stays plain. For "int x"
                    // with a token over 0..3, "int" gets the token's kind and " x" is added plain
                    // afterwards.
                    if (start < position || end > code.size() || token.range.length <= 0)
                        continue;
                    plain(start, -1);
                    plain(end, int(token.kind));
                }
            }
        }
        // The text after the last token, or the whole code when there is no fence name or it names
        // no known language.
        plain(code.size(), -1);
        // One box number for all lines of the block. The counter is shared with tables, so boxes
        // are numbered in page order.
        const int id = m_nextBox++;
        QList<QList<MarkdownPageRun>> lines = MarkdownPagePlan::splitLines(runs);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            MarkdownPageItem &item = push(MarkdownPageItem::Kind::code, i == 0 ? gap : 0);
            item.box = id;
            // Empty code still yields one line, which is then both first and last.
            item.firstCodeLine = i == 0;
            item.lastCodeLine = i == lines.size() - 1;
            if (i == 0)
                item.language = block.language().value_or(QString());
            item.cost = costOf(lines.at(i));
            item.runs = std::move(lines[i]);
        }
    }

    // Deeper quotes and lists push no level, so their contents stay inside the deepest drawn one.
    bool canDrawLevel() const { return m_levels.size() < MarkdownPagePlan::maxVisualNesting; }

    void addQuote(const QList<MarkdownBlock> &blocks, double gap)
    {
        // Marks the contents as secondary; the earlier value is restored on the way out.
        const bool secondary = std::exchange(m_secondary, true);
        const bool drawn = canDrawLevel();
        // An outer container's pending gap wins, since the first item begins both.
        if (!m_pendingGap)
            m_pendingGap = gap;
        if (drawn) {
            m_levels.append(MarkdownPageLevel{true, {}});
            // Level indexes stay below maxVisualNesting (16), so the bit fits the 32-bit mask.
            m_pendingQuoteStarts |= 1u << (m_levels.size() - 1);
        }
        // An empty quote still gets an item so that its bar is drawn.
        if (blocks.isEmpty())
            push(MarkdownPageItem::Kind::text, gap);
        else
            addBlocks(blocks, blockSpacing);
        if (drawn)
            m_levels.removeLast();
        m_secondary = secondary;
    }

    void addList(const MarkdownList &list, double gap)
    {
        // An empty list adds nothing, not even its gap.
        if (list.items.isEmpty())
            return;
        const bool drawn = canDrawLevel();
        QStringList markers;
        QString widest;
        for (qsizetype i = 0; i < list.items.size(); ++i) {
            const MarkdownListItem &item = list.items.at(i);
            QString marker;
            if (item.checked)
                marker = *item.checked ? QStringLiteral("\u2611") : QStringLiteral("\u2610");
            else if (list.ordered)
                marker = QString::number(qint64(list.start) + i) + u'.';
            else
                marker = QStringLiteral("\u2022");
            // Widest by characters: starting at 9 with three items, "10." is wider than "9." and
            // is kept.
            if (marker.size() > widest.size())
                widest = marker;
            markers.append(marker);
        }
        if (drawn)
            m_levels.append(MarkdownPageLevel{false, widest});
        const bool dimmed = m_dimmed;
        for (qsizetype i = 0; i < list.items.size(); ++i) {
            if (isCancelled())
                break;
            const MarkdownListItem &item = list.items.at(i);
            const double itemGap = i == 0 ? gap : itemSpacing;
            // The first item takes the list's own gap and later items itemSpacing, unless an
            // enclosing container's start already owns it.
            if (!m_pendingGap)
                m_pendingGap = itemGap;
            if (drawn) {
                const auto style = !item.checked ? MarkdownPageMarker::Style::plain
                                   : *item.checked ? MarkdownPageMarker::Style::doneTask
                                                   : MarkdownPageMarker::Style::openTask;
                // The marker waits for the next pushed item, so the first line of a nested list
                // can carry one marker per list it begins.
                m_pendingMarkers.append({int(m_levels.size() - 1), markers.at(i), style});
            }
            // A done task dims everything inside it, and the dimming is inherited by nested items.
            m_dimmed = dimmed || item.checked.value_or(false);
            // An empty item still needs a line to carry its marker.
            if (item.blocks.isEmpty() && drawn)
                push(MarkdownPageItem::Kind::text, itemGap);
            else
                addBlocks(item.blocks, itemSpacing);
        }
        m_dimmed = dimmed;
        if (drawn)
            m_levels.removeLast();
    }

    // A cell's inline runs on one line: a cell holds no line break of its own.
    static QList<MarkdownPageRun> cellRuns(const QString &cell)
    {
        QList<MarkdownPageRun> runs = MarkdownPagePlan::inlineRuns(cell);
        for (MarkdownPageRun &run : runs)
            run.text.replace(u'\n', u' ');
        return runs;
    }

    static qsizetype length(const QList<MarkdownPageRun> &runs)
    {
        qsizetype size = 0;
        for (const MarkdownPageRun &run : runs)
            size += run.text.size();
        return size;
    }

    // Takes up to count characters from the front of runs, cut at a space in the second half
    // when there is one, never inside a surrogate pair.
    static QList<MarkdownPageRun> takeFront(QList<MarkdownPageRun> &runs, qsizetype count)
    {
        QList<MarkdownPageRun> taken;
        while (!runs.isEmpty() && count > 0) {
            MarkdownPageRun &run = runs.first();
            if (run.text.size() <= count) {
                count -= run.text.size();
                taken.append(std::move(run));
                runs.removeFirst();
                continue;
            }
            // Unlike splitLines, the cut falls after the space, which ends the taken piece. With
            // count 40 and a last space at 30, cut is 31; with no space, -1 + 1 = 0 is below 20
            // and the cut is 40.
            qsizetype cut = QStringView(run.text).first(count).lastIndexOf(u' ') + 1;
            if (cut < count / 2)
                cut = count;
            if (run.text[cut - 1].isHighSurrogate())
                cut = cut > 1 ? cut - 1 : cut + 1;
            taken.append({run.text.first(cut), run.style, run.link, run.syntaxKind});
            run.text.remove(0, cut);
            // A partly taken run ends the piece; what is left of it leads the next segment.
            break;
        }
        return taken;
    }

    void addTable(const MarkdownTable &table, double gap)
    {
        // At least one column even with an empty header, and at most maxTableColumns.
        const qsizetype columns = std::clamp<qsizetype>(table.header.size(), 1, MarkdownPagePlan::maxTableColumns);
        const qsizetype rowCount = table.rows.size() + 1;
        const auto cellsOf = [&](qsizetype row) {
            const QList<QString> &cells = row == 0 ? table.header : table.rows.at(row - 1);
            QList<QList<MarkdownPageRun>> runs;
            runs.reserve(columns);
            for (qsizetype column = 0; column < columns; ++column) {
                // Cells past the last column are joined into it: with 100 columns, a row of 103
                // cells shows cells 99 to 102 in column 99, joined by " | ".
                if (column == columns - 1 && cells.size() > columns)
                    runs.append(cellRuns(QStringList(cells.sliced(column)).join(QStringLiteral(" | "))));
                else
                    runs.append(cellRuns(cells.value(column)));
            }
            return runs;
        };

        auto shape = std::make_shared<MarkdownPageTable>();
        shape->alignments = table.alignments.sliced(0, std::min(columns, table.alignments.size()));
        // Missing alignments are filled with leading, and extra ones were cut off above.
        shape->alignments.resize(columns, MarkdownTable::Alignment::leading);
        shape->headerCells = cellsOf(0);
        shape->widestCells.resize(columns);
        QList<qsizetype> widest(columns, 0);
        // Body rows are compared by their source text length; the header is kept separately in
        // headerCells. A column with no body cell keeps empty widestCells.
        for (qsizetype row = 1; row < rowCount; ++row) {
            const QList<QString> &cells = table.rows.at(row - 1);
            for (qsizetype column = 0; column < columns && column < cells.size(); ++column) {
                if (cells.at(column).size() > widest.at(column)) {
                    widest[column] = cells.at(column).size();
                    shape->widestCells[column] = cellRuns(cells.at(column));
                }
            }
        }
        const std::shared_ptr<const MarkdownPageTable> shared = std::move(shape);
        const int box = m_nextBox++;

        for (qsizetype row = 0; row < rowCount; ++row) {
            if (isCancelled())
                return;
            QList<QList<MarkdownPageRun>> rest = cellsOf(row);
            bool first = true;
            // A row of more text than a line's worth is written as segments: each takes an even
            // share of maxLineLength from every cell that has text left.
            for (;;) {
                // total is the row's remaining characters, and left counts the cells that still
                // have text.
                qsizetype left = 0;
                qsizetype total = 0;
                for (const QList<MarkdownPageRun> &cell : std::as_const(rest)) {
                    const qsizetype size = length(cell);
                    total += size;
                    left += size > 0 ? 1 : 0;
                }
                MarkdownPageItem &item = push(MarkdownPageItem::Kind::tableRow, row == 0 && first ? gap : 0);
                item.table = shared;
                item.tableRow = row;
                item.box = box;
                item.rowStart = first;
                qsizetype cost = 1;
                if (total <= MarkdownPagePlan::maxLineLength) {
                    item.cells = std::move(rest);
                    cost += total;
                } else {
                    // An even share with a floor of 40: 10 cells with text take 400 characters
                    // each, and 200 cells take 40 rather than 20. Each non-empty cell gives up at
                    // least one character per pass, so the row always finishes.
                    const qsizetype share = std::max<qsizetype>(40, MarkdownPagePlan::maxLineLength / std::max<qsizetype>(left, 1));
                    item.cells.reserve(columns);
                    for (QList<MarkdownPageRun> &cell : rest) {
                        item.cells.append(takeFront(cell, share));
                        cost += length(item.cells.last());
                    }
                }
                // Each column adds a fixed amount on top of the characters placed.
                item.cost = cost + cellCost * columns;
                first = false;
                // Only the segment that takes the rest of every cell ends the row.
                const bool done = total <= MarkdownPagePlan::maxLineLength;
                item.rowEnd = done;
                if (done)
                    break;
            }
        }
    }

    const std::atomic_bool *m_cancelled;
    QList<MarkdownPageItem> m_items;
    // The drawn quotes and lists around the current block, outermost first.
    QList<MarkdownPageLevel> m_levels;
    // What the next item takes: the gap of the quote or list item it begins (the gap of the
    // first block inside is the container's), the quotes it begins and the markers it carries.
    std::optional<double> m_pendingGap;
    quint32 m_pendingQuoteStarts = 0;
    QList<MarkdownPageMarker> m_pendingMarkers;
    bool m_secondary = false;
    bool m_dimmed = false;
    // Set for each top-level block and taken by addHeading.
    QString m_anchor;
    // Box numbers shared by code blocks and tables.
    int m_nextBox = 0;
};

} // namespace

std::shared_ptr<const MarkdownPagePlan> MarkdownPagePlan::make(const QList<MarkdownBlock> &blocks,
                                                               const std::atomic_bool *cancelled)
{
    auto plan = std::make_shared<MarkdownPagePlan>();
    // run returns false only when it sees the cancel flag before a top-level block.
    if (!Planner(cancelled).run(blocks, *plan))
        return nullptr;
    return plan;
}

std::shared_ptr<const MarkdownPagePlan> MarkdownPagePlan::make(const QString &text, const std::atomic_bool *cancelled)
{
    // The same flag is passed to both the parser and the planner.
    return make(MarkdownParser::parse(text, cancelled), cancelled);
}
