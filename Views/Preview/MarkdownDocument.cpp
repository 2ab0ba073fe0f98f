/*
 * Turns a page plan into the blocks of a QTextDocument, a piece per call. Builder keeps the
 * cursor, the index of the next plan item and the caches for table columns and font metrics across
 * calls, so each write carries on where the last one stopped. Writer wraps every Builder::write in
 * one edit block, and build keeps writing until the plan is used up. Every block stores its item
 * index as its user state, and itemOf and itemCount read that back for the page's painting.
 */
#include "MarkdownDocument.h"

#include "QuilloryCore/Markdown/MarkdownInlineParser.h"
#include "QuilloryCore/Syntax/SyntaxHighlighter.h"
#include "Views/Shared/Theme.h"

#include <QFontMetricsF>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <algorithm>
#include <array>

namespace {

// A heading level's size as a multiple of the base size and its weight, looked up by level minus
// one.
struct HeadingStyle
{
    double factor;
    QFont::Weight weight;
};

// Level 1 at base size 13 comes out at 13 × 1.7 = 22.1; level 5 keeps the base size.
constexpr std::array<HeadingStyle, 6> headingStyles = {{
        {1.7, QFont::DemiBold},
        {1.4, QFont::DemiBold},
        {1.18, QFont::Medium},
        {1.05, QFont::Medium},
        {1.0, QFont::Medium},
        {0.92, QFont::Medium},
}};

class Builder
{
public:
    // m_baseMetrics measures list markers for Geometry::of. The two cell formats are made once
    // here and shared by every table.
    Builder(QTextDocument *document, std::shared_ptr<const MarkdownPagePlan> plan, double baseSize,
            const QPalette &palette)
        : m_document(document)
        , m_plan(std::move(plan))
        , m_base(baseSize)
        , m_palette(palette)
        , m_cursor(document)
        , m_baseMetrics(Theme::font(baseSize))
    {
        m_bodyCell = charFormat(m_base * 0.95, QFont::Normal, m_palette.color(QPalette::Text));
        m_headerCell = charFormat(m_base * 0.95, QFont::DemiBold, m_palette.color(QPalette::Text));
    }

    // Takes items while their summed cost stays within budget. The first item is taken whatever
    // its cost, because m_lastCost is still 0. With budget 10 and costs 4, 5, 3: 4 is taken, 9 ≤
    // 10 takes the 5, 12 > 10 stops, and lastCost is 9. A budget of 3 with a first item costing 20
    // still writes that item.
    bool write(qsizetype budget)
    {
        const QList<MarkdownPageItem> &items = m_plan->items;
        m_lastCost = 0;
        // Later pieces append after what earlier calls wrote.
        m_cursor.movePosition(QTextCursor::End);
        while (m_next < items.size() && (m_lastCost == 0 || m_lastCost + items.at(m_next).cost <= budget)) {
            m_lastCost += items.at(m_next).cost;
            insertItem(items.at(m_next), m_next);
            ++m_next;
        }
        // m_fresh still set here means no block was ever begun, so the plan was empty and its lone
        // block is flattened.
        if (m_next == items.size() && !m_finished) {
            if (m_fresh)
                m_cursor.setBlockFormat(spacerFormat());
            m_finished = true;
        }
        return m_finished;
    }

    bool isDone() const { return m_finished; }
    qsizetype written() const { return m_next; }
    qsizetype lastCost() const { return m_lastCost; }
    const MarkdownDocument::Anchors &anchors() const { return m_anchors; }

    // Null until columnsOf has measured this box, which happens at its first row.
    const MarkdownDocument::TableColumns *tableColumns(int box) const
    {
        const auto found = m_tables.constFind(box);
        return found == m_tables.cend() ? nullptr : &*found;
    }

    // Searches every plan item, written or not, so a heading further down can be found before it
    // is on the page. Items without an anchor never match, even for an empty slug.
    std::optional<qsizetype> headingItem(const QString &slug) const
    {
        const QList<MarkdownPageItem> &items = m_plan->items;
        for (qsizetype i = 0; i < items.size(); ++i) {
            if (!items.at(i).anchor.isEmpty() && items.at(i).anchor == slug)
                return i;
        }
        return std::nullopt;
    }

private:
    // A dimmed item keeps its colour at 55% of its alpha: 1.0 becomes 0.55.
    QColor foreground(const MarkdownPageItem &item) const
    {
        QColor colour = item.secondary ? Theme::secondaryText().resolved(m_palette) : m_palette.color(QPalette::Text);
        if (item.dimmed)
            colour.setAlphaF(colour.alphaF() * 0.55f);
        return colour;
    }

    // FontPropertiesAll replaces every font property of the format, so nothing carries over from
    // an earlier format.
    QTextCharFormat charFormat(double size, QFont::Weight weight, const QColor &colour, bool monospaced = false) const
    {
        QTextCharFormat format;
        format.setFont(monospaced ? Theme::monospacedFont(size, weight) : Theme::font(size, weight),
                       QTextCharFormat::FontPropertiesAll);
        format.setForeground(colour);
        return format;
    }

    // The last start is where the item's own text begins, past all its quote bars and marker
    // columns.
    double indent(const MarkdownPageItem &item) const
    {
        return MarkdownDocument::Geometry::of(item.levels, m_base, m_baseMetrics).starts.last();
    }

    // An empty page's one block takes no room.
    static QTextBlockFormat spacerFormat()
    {
        QTextBlockFormat format;
        format.setLineHeight(0, QTextBlockFormat::FixedHeight);
        return format;
    }

    // Starts a text block: takes over the empty block the cursor stands in, or adds one.
    void beginBlock(QTextBlockFormat format, const QTextCharFormat &charFormat)
    {
        // The extra padding is applied once: the exchange clears the flag for the blocks after
        // this one.
        if (std::exchange(m_afterTableRow, false))
            format.setTopMargin(format.topMargin() + MarkdownDocument::cellPaddingY);
        // Reusing the empty block keeps the page from opening with a blank line.
        if (m_fresh) {
            m_cursor.setBlockFormat(format);
            m_cursor.setCharFormat(charFormat);
            m_fresh = false;
        } else {
            m_cursor.insertBlock(format, charFormat);
        }
        // The user state set here is what itemOf returns later, so m_item has to be set before any
        // block is begun.
        m_cursor.block().setUserState(m_item);
    }

    // Records the index first, so every block this item begins carries it.
    void insertItem(const MarkdownPageItem &item, qsizetype index)
    {
        m_item = int(index);
        switch (item.kind) {
        case MarkdownPageItem::Kind::text:
            insertText(item, index);
            break;
        case MarkdownPageItem::Kind::code:
            insertCode(item, index);
            break;
        case MarkdownPageItem::Kind::rule:
        case MarkdownPageItem::Kind::headingRule:
            insertRule(item, index);
            break;
        case MarkdownPageItem::Kind::tableRow:
            insertTableRow(item, index);
            break;
        }
    }

    // Adds each style on top of base. Strong raises the weight by 200 and to at least Bold: Normal
    // 400 becomes 700, and a DemiBold 600 heading becomes 800. The syntax colour comes last, so it
    // overrides the link colour.
    QTextCharFormat runFormat(const MarkdownPageRun &run, const QTextCharFormat &base) const
    {
        QTextCharFormat format = base;
        if (run.style & MarkdownInlineRun::emphasis)
            format.setFontItalic(true);
        if (run.style & MarkdownInlineRun::strong)
            format.setFontWeight(std::max<int>(base.fontWeight() + 200, QFont::Bold));
        if (run.style & MarkdownInlineRun::strikethrough)
            format.setFontStrikeOut(true);
        if (run.style & MarkdownInlineRun::code) {
            // The same size in a heading as in a paragraph.
            const QFont code = Theme::monospacedFont(m_base * 0.9);
            // Only the properties the code font sets are taken, so italic or weight from base
            // survive. The point size is then set explicitly.
            format.setFont(code, QTextCharFormat::FontPropertiesSpecifiedOnly);
            format.setFontPointSize(code.pointSizeF());
            format.setBackground(Theme::subtleFill().resolved(m_palette));
        }
        if (!run.link.isEmpty()) {
            format.setAnchor(true);
            format.setAnchorHref(run.link);
            format.setForeground(m_palette.color(QPalette::Link));
            format.setFontUnderline(true);
        }
        if (run.syntaxKind >= 0)
            format.setForeground(Theme::syntaxColor(SyntaxTokenKind(run.syntaxKind)).resolved(m_palette));
        return format;
    }

    void insertRuns(const QList<MarkdownPageRun> &runs, const QTextCharFormat &base)
    {
        for (const MarkdownPageRun &run : runs)
            m_cursor.insertText(run.text, runFormat(run, base));
    }

    // Headings get their size and weight from headingStyles, and body text gets a 130% line
    // height. Only items with an anchor enter m_anchors.
    void insertText(const MarkdownPageItem &item, qsizetype index)
    {
        QTextBlockFormat format;
        format.setTopMargin(m_base * item.gap);
        format.setLeftMargin(indent(item));
        QTextCharFormat base;
        if (item.headingLevel > 0) {
            const int level = std::clamp(item.headingLevel, 1, 6);
            const HeadingStyle &style = headingStyles[std::size_t(level - 1)];
            format.setHeadingLevel(level);
            QColor colour = foreground(item);
            // Level 6 takes the secondary colour outright, which also drops the dimming from
            // foreground.
            if (level == 6)
                colour = Theme::secondaryText().resolved(m_palette);
            base = charFormat(m_base * style.factor, style.weight, colour);
        } else {
            format.setLineHeight(130, QTextBlockFormat::ProportionalHeight);
            base = charFormat(m_base, QFont::Normal, foreground(item));
        }
        // The block number is worked out before beginBlock. A fresh block is taken over and keeps
        // its number, while a new block is the next one after the cursor's.
        const int blockNumber = m_cursor.blockNumber() + (m_fresh ? 0 : 1);
        beginBlock(format, base);
        insertRuns(item.runs, base);
        if (!item.anchor.isEmpty())
            m_anchors.insert(item.anchor, blockNumber);
    }

    // A code block is a run of line blocks. Only the first gets the top padding and only the last
    // the bottom padding, so together they fill one padded frame. Non-breakable lines keep long
    // code lines from wrapping.
    void insertCode(const MarkdownPageItem &item, qsizetype index)
    {
        QTextBlockFormat format;
        format.setNonBreakableLines(true);
        format.setLineHeight(120, QTextBlockFormat::ProportionalHeight);
        format.setLeftMargin(indent(item) + MarkdownDocument::codePaddingX);
        format.setRightMargin(MarkdownDocument::codePaddingX);
        format.setTopMargin(m_base * item.gap + (item.firstCodeLine ? MarkdownDocument::codePaddingY : 0));
        format.setBottomMargin(item.lastCodeLine ? MarkdownDocument::codePaddingY : 0);
        const QTextCharFormat base = charFormat(m_base * 0.92, QFont::Normal, foreground(item), true);
        beginBlock(format, base);
        insertRuns(item.runs, base);
    }

    // A heading rule is a 6 px line with no margins. A plain rule is 2 px, with 0.4 of the base
    // size added above the item's gap and 0.4 below.
    void insertRule(const MarkdownPageItem &item, qsizetype index)
    {
        QTextBlockFormat format;
        format.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                           QTextLength(QTextLength::PercentageLength, 100));
        format.setLeftMargin(indent(item));
        if (item.kind == MarkdownPageItem::Kind::headingRule) {
            format.setLineHeight(6, QTextBlockFormat::FixedHeight);
        } else {
            format.setTopMargin(m_base * (item.gap + 0.4));
            format.setBottomMargin(m_base * 0.4);
            format.setLineHeight(2, QTextBlockFormat::FixedHeight);
        }
        beginBlock(format, QTextCharFormat());
    }

    // The width of runs as the page lays them out in a cell.
    double advance(const QList<MarkdownPageRun> &runs, const QTextCharFormat &base)
    {
        // Adds up the widths of the runs measured one by one in their own fonts.
        double width = 0;
        for (const MarkdownPageRun &run : runs)
            width += metricsFor(run, base).horizontalAdvance(run.text);
        return width;
    }

    // Measures with metrics cached per run style and row weight, built on the first use of a key.
    const QFontMetricsF &metricsFor(const MarkdownPageRun &run, const QTextCharFormat &base)
    {
        // The font of a run depends only on its style and on the row's weight.
        const int key = run.style | (base.fontWeight() << 8);
        auto found = m_metrics.find(key);
        if (found == m_metrics.end())
            found = m_metrics.insert(key, QFontMetricsF(runFormat(run, base).font()));
        return *found;
    }

    // Worked out once per table box from the header cells and the widest sampled body cells; later
    // rows reuse the cached edges. The header's cell count sets the number of columns.
    const MarkdownDocument::TableColumns &columnsOf(const MarkdownPageItem &item)
    {
        auto found = m_tables.find(item.box);
        if (found != m_tables.end())
            return *found;
        const MarkdownPageTable &table = *item.table;
        MarkdownDocument::TableColumns columns;
        columns.edges.append(0);
        // At base 13 the minimum is 2 × 10 + 13 = 33.
        const double minimum = 2 * MarkdownDocument::cellPaddingX + m_base;
        for (qsizetype column = 0; column < table.headerCells.size(); ++column) {
            const double text = std::max(advance(table.headerCells.at(column), m_headerCell),
                                         advance(table.widestCells.value(column), m_bodyCell));
            // A little room for what measuring runs apart misses of their joined shaping.
            const double width = std::clamp(std::ceil(text) + 2 + 2 * MarkdownDocument::cellPaddingX, minimum,
                                            MarkdownDocument::maxTableColumnWidth);
            // A measured text of 47.3 gives ceil 48 + 2 + 20 = 70, so the edges start 0, 70, …
            columns.edges.append(columns.edges.last() + width);
        }
        return *m_tables.insert(item.box, columns);
    }

    // How many characters from the start of text fit in room, never ending inside a surrogate
    // pair: a guess from the average width, corrected by measuring, so a long word costs a few
    // measurements per line rather than one per character.
    static qsizetype fitting(const QFontMetricsF &metrics, QStringView text, double room)
    {
        // Measures the first count characters.
        const auto widthOf = [&](qsizetype count) { return metrics.horizontalAdvance(text.first(count).toString()); };
        const double average = std::max(1.0, metrics.averageCharWidth());
        // The first guess comes from the average width: room 100 with an average of 8 gives 12.
        qsizetype count = std::clamp<qsizetype>(qsizetype(room / average), 0, text.size());
        double width = widthOf(count);
        // Steps back by about the overflow in average characters, at least one. A width of 110
        // against room 100 takes 12 down to 11.
        while (count > 0 && width > room) {
            count -= std::max<qsizetype>(1, qsizetype((width - room) / average));
            count = std::max<qsizetype>(count, 0);
            width = widthOf(count);
        }
        // Then moves forward one character at a time while the next one still fits.
        while (count < text.size() && widthOf(count + 1) <= room)
            ++count;
        // Zero is possible when not even one character fits the room.
        if (count > 0 && count < text.size() && text[count - 1].isHighSurrogate())
            --count;
        return count;
    }

    // Breaks a cell's runs into lines no wider than width: at spaces, or inside a word longer
    // than a line.
    QList<QList<MarkdownPageRun>> wrapCell(const QList<MarkdownPageRun> &runs, double width,
                                           const QTextCharFormat &base)
    {
        // A cell that fits is returned whole as a single line.
        if (advance(runs, base) <= width)
            return {runs};
        QList<QList<MarkdownPageRun>> lines(1);
        double x = 0;
        // A piece joins the line's last run when style and link match, so a wrapped line holds as
        // few runs as possible.
        const auto append = [&](const MarkdownPageRun &run, QStringView piece) {
            if (!lines.last().isEmpty() && lines.last().last().style == run.style && lines.last().last().link == run.link)
                lines.last().last().text += piece;
            else
                lines.last().append({piece.toString(), run.style, run.link, run.syntaxKind});
        };
        for (const MarkdownPageRun &run : runs) {
            const QFontMetricsF &metrics = metricsFor(run, base);
            QStringView text = run.text;
            while (!text.isEmpty()) {
                // A word keeps its trailing space, so the spaces stay in the text.
                qsizetype end = text.indexOf(u' ');
                end = end < 0 ? text.size() : end + 1;
                const QStringView word = text.first(end);
                text = text.sliced(end);
                // The word is judged without its trailing space, so that space never forces a
                // break. x does advance by the space.
                const double wordWidth = metrics.horizontalAdvance(word.trimmed().toString());
                // Moves to a new line only when the current one already holds text and the word
                // would overflow it.
                if (x > 0 && x + wordWidth > width) {
                    lines.emplaceBack();
                    x = 0;
                }
                if (wordWidth <= width) {
                    append(run, word);
                    x += metrics.horizontalAdvance(word.toString());
                    continue;
                }
                // A word wider than the column: as many characters per line as fit.
                for (QStringView rest = word; !rest.isEmpty();) {
                    // Fills whatever room is left on the current line.
                    qsizetype count = fitting(metrics, rest, width - x);
                    // Nothing fits after earlier text, so the piece starts again on an empty line.
                    if (count == 0 && x > 0) {
                        lines.emplaceBack();
                        x = 0;
                        continue;
                    }
                    // On an empty line at least one character is taken, or a whole surrogate pair,
                    // so the loop always moves forward even in a column narrower than one
                    // character.
                    count = std::max<qsizetype>(count, rest[0].isHighSurrogate() && rest.size() > 1 ? 2 : 1);
                    append(run, rest.first(count));
                    x += metrics.horizontalAdvance(rest.first(count).toString());
                    rest = rest.sliced(count);
                    if (!rest.isEmpty()) {
                        lines.emplaceBack();
                        x = 0;
                    }
                }
            }
        }
        return lines;
    }

    // Lays out one table row item. Every cell is preceded by a tab, and each column's tab stop is
    // set at the cell's left edge, centre or right edge by its alignment. Wrapped cells make the
    // row as many lines as its tallest cell.
    void insertTableRow(const MarkdownPageItem &item, qsizetype index)
    {
        const MarkdownDocument::TableColumns &columns = columnsOf(item);
        const bool isHeader = item.tableRow == 0;
        const QTextCharFormat &base = isHeader ? m_headerCell : m_bodyCell;
        const QColor colour = foreground(item);

        QTextBlockFormat format;
        format.setLeftMargin(indent(item));
        format.setNonBreakableLines(true);
        QList<QTextOption::Tab> tabs;
        QList<QList<QList<MarkdownPageRun>>> cellLines;
        qsizetype lineCount = 1;
        for (qsizetype column = 0; column + 1 < columns.edges.size(); ++column) {
            const double left = columns.edges.at(column) + MarkdownDocument::cellPaddingX;
            const double right = columns.edges.at(column + 1) - MarkdownDocument::cellPaddingX;
            switch (item.table->alignments.value(column)) {
            case MarkdownTable::Alignment::leading:
                tabs.append(QTextOption::Tab(left, QTextOption::LeftTab));
                break;
            case MarkdownTable::Alignment::center:
                tabs.append(QTextOption::Tab((left + right) / 2, QTextOption::CenterTab));
                break;
            case MarkdownTable::Alignment::trailing:
                tabs.append(QTextOption::Tab(right, QTextOption::RightTab));
                break;
            }
            // One pixel narrower than the padded cell, as a margin against rounding.
            cellLines.append(wrapCell(item.cells.value(column), right - left - 1, base));
            // lineCount starts at 1, so a row of empty cells still gets one line.
            lineCount = std::max(lineCount, cellLines.last().size());
        }
        format.setTabPositions(tabs);
        // The rows of one table follow each other with their own padding.
        if (!isHeader)
            m_afterTableRow = false;
        QTextCharFormat cellFormat = base;
        cellFormat.setForeground(colour);
        const QString tab(u'\t');
        const auto insertCells = [&](qsizetype line) {
            // A line ends after its last cell with text.
            qsizetype cells = cellLines.size();
            // Trailing empty cells are dropped from the line, but the first cell always keeps its
            // tab.
            while (cells > 1 && cellLines.at(cells - 1).value(line).isEmpty())
                --cells;
            for (qsizetype column = 0; column < cells; ++column) {
                m_cursor.insertText(tab, cellFormat);
                insertRuns(cellLines.at(column).value(line), cellFormat);
            }
        };
        // Body rows of one line share blocks, a line each: a long table then makes a few thousand
        // blocks rather than one per row, and the document never grows its block and piece arrays
        // in one long step. A table's last row keeps a block of its own, so that what follows the
        // table keeps its usual distance.
        const QList<MarkdownPageItem> &items = m_plan->items;
        // A row may share a block only if it is a body row, the item is the whole row, it has one
        // line and the next item is a row of the same table. The table's last row therefore never
        // shares.
        const bool sharesBlock = !isHeader && item.rowStart && item.rowEnd && lineCount == 1
                                 && index + 1 < items.size()
                                 && items.at(index + 1).kind == MarkdownPageItem::Kind::tableRow
                                 && items.at(index + 1).box == item.box;
        // Joins the open shared block on a new line while it holds fewer than maxRowsPerBlock
        // rows. The 49th such row falls through and opens a new block.
        if (sharesBlock && m_sharedRows > 0 && m_sharedRows < MarkdownDocument::maxRowsPerBlock) {
            m_cursor.insertText(QString(QChar::LineSeparator), cellFormat);
            insertCells(0);
            ++m_sharedRows;
            m_afterTableRow = true;
            return;
        }
        // After a shared block the spacing under its last line parts the rows.
        const bool afterShared = std::exchange(m_sharedRows, 0) > 0;
        if (sharesBlock) {
            // LineDistanceHeight adds twice the cell padding between the lines, giving each shared
            // row the same spacing a row block of its own would have. Both edge bits are set,
            // since each line is a whole row.
            format.setTopMargin(afterShared ? 0 : 2 * MarkdownDocument::cellPaddingY);
            format.setBottomMargin(0);
            format.setLineHeight(2 * MarkdownDocument::cellPaddingY, QTextBlockFormat::LineDistanceHeight);
            format.setProperty(MarkdownDocument::rowEdgesProperty, MarkdownDocument::rowTop | MarkdownDocument::rowBottom);
            format.setProperty(MarkdownDocument::sharedRowsProperty, true);
            beginBlock(format, cellFormat);
            insertCells(0);
            m_sharedRows = 1;
            m_afterTableRow = true;
            return;
        }
        // A block per line of the row: Qt places a right or centred tab by measuring the rest of
        // its paragraph, so a paragraph of many lines of tabs costs their square.
        for (qsizetype line = 0; line < lineCount; ++line) {
            const bool top = item.rowStart && line == 0;
            const bool bottom = item.rowEnd && line == lineCount - 1;
            // Between rows the padding of both; the page's margins between blocks overlap.
            format.setTopMargin(!top || afterShared ? 0
                                : isHeader          ? m_base * item.gap + MarkdownDocument::cellPaddingY
                                                    : 2 * MarkdownDocument::cellPaddingY);
            format.setBottomMargin(bottom ? MarkdownDocument::cellPaddingY : 0);
            format.setProperty(MarkdownDocument::rowEdgesProperty,
                               (top ? MarkdownDocument::rowTop : 0) | (bottom ? MarkdownDocument::rowBottom : 0));
            beginBlock(format, cellFormat);
            insertCells(line);
        }
        // A row split across several items sets this only on its last part.
        m_afterTableRow = item.rowEnd;
    }

    // Builder keeps but does not free the document.
    QTextDocument *m_document;
    const std::shared_ptr<const MarkdownPagePlan> m_plan;
    const double m_base;
    const QPalette m_palette;
    QTextCursor m_cursor;
    const QFontMetricsF m_baseMetrics;
    MarkdownDocument::Anchors m_anchors;
    // The index of the next plan item to write; it equals the number of items already on the page.
    qsizetype m_next = 0;
    // The item being written.
    int m_item = -1;
    // The summed cost of the items the latest write took.
    qsizetype m_lastCost = 0;
    // The cursor stands in an empty block that the next item may take over.
    bool m_fresh = true;
    // The last block written ends a table row: the next one keeps clear of its grid.
    bool m_afterTableRow = false;
    // How many rows the block being written shares (see insertTableRow); 0 when it is no such block.
    qsizetype m_sharedRows = 0;
    bool m_finished = false;
    // Column edges by table box, filled by columnsOf.
    QHash<int, MarkdownDocument::TableColumns> m_tables;
    // Font metrics by run style in the low bits and weight shifted left by 8.
    QHash<int, QFontMetricsF> m_metrics;
    // Cell text at 0.95 of the base size, normal for body rows and demibold for the header.
    QTextCharFormat m_bodyCell;
    QTextCharFormat m_headerCell;
};

} // namespace

namespace MarkdownDocument {

// A block that was never given an item keeps a negative user state (Qt's default is -1) and yields
// no item.
std::optional<int> itemOf(const QTextBlock &block)
{
    const int state = block.userState();
    return state >= 0 ? std::optional<int>(state) : std::nullopt;
}

// A shared block with two line separators holds three rows: its own item and the two after it.
int itemCount(const QTextBlock &block)
{
    if (!itemOf(block).has_value())
        return 0;
    if (!block.blockFormat().boolProperty(sharedRowsProperty))
        return 1;
    return int(block.text().count(QChar::LineSeparator)) + 1;
}

// A quote level adds bar plus gap, 13.5 px, with its marker right at its start. A list level is at
// least the base size wide, or the widest marker plus 2, then the marker gap. At base 13 with a 20
// px marker, the column is 22 wide and the text begins at 30. starts has one entry more than
// levels, so with no levels it is [0].
Geometry Geometry::of(const QList<MarkdownPageLevel> &levels, double baseSize, const QFontMetricsF &metrics)
{
    Geometry geometry;
    geometry.starts.reserve(levels.size() + 1);
    geometry.markerRights.reserve(levels.size());
    double x = 0;
    for (const MarkdownPageLevel &level : levels) {
        geometry.starts.append(x);
        if (level.isQuote) {
            geometry.markerRights.append(x);
            x += quoteBarWidth + quoteGap;
        } else {
            const double width = std::max(baseSize, metrics.horizontalAdvance(level.widestMarker) + 2);
            geometry.markerRights.append(x + width);
            x += width + markerGap;
        }
    }
    geometry.starts.append(x);
    return geometry;
}

// Keeps the document pointer beside the builder so that Writer::write can open an edit block on
// it.
struct Writer::Private
{
    Private(QTextDocument *document, std::shared_ptr<const MarkdownPagePlan> plan, double baseSize,
            const QPalette &palette)
        : builder(document, std::move(plan), baseSize, palette)
        , document(document)
    {
    }
    Builder builder;
    QTextDocument *document;
};

// The document is cleared before the Builder's cursor is made, so the cursor starts in the empty
// block that m_fresh counts on. Undo is turned off, so the writes leave no undo history.
Writer::Writer(QTextDocument *document, std::shared_ptr<const MarkdownPagePlan> plan, double baseSize,
               const QPalette &palette)
{
    document->setUndoRedoEnabled(false);
    document->clear();
    document->setDefaultFont(Theme::font(baseSize));
    d = std::make_unique<Private>(document, std::move(plan), baseSize, palette);
}

Writer::~Writer() = default;

bool Writer::write(qsizetype budget)
{
    // One edit: the layout runs once over the piece, not once per block.
    QTextCursor editBlock(d->document);
    editBlock.beginEditBlock();
    const bool done = d->builder.write(budget);
    editBlock.endEditBlock();
    return done;
}

bool Writer::isDone() const
{
    return d->builder.isDone();
}

qsizetype Writer::written() const
{
    return d->builder.written();
}

qsizetype Writer::lastCost() const
{
    return d->builder.lastCost();
}

const Anchors &Writer::anchors() const
{
    return d->builder.anchors();
}

std::optional<qsizetype> Writer::headingItem(const QString &slug) const
{
    return d->builder.headingItem(slug);
}

const TableColumns *Writer::tableColumns(int box) const
{
    return d->builder.tableColumns(box);
}

Anchors build(QTextDocument *document, const QList<MarkdownBlock> &blocks, double baseSize, const QPalette &palette)
{
    Writer writer(document, MarkdownPagePlan::make(blocks), baseSize, palette);
    // With an unbounded budget the first call normally writes everything; the loop covers any call
    // that returns before the page is done.
    while (!writer.write(std::numeric_limits<qsizetype>::max())) {
    }
    return writer.anchors();
}

// Levels out of range are clamped: 0 gives 1.7, and 9 gives 0.92.
double headingFactor(int level)
{
    return headingStyles[std::size_t(std::clamp(level, 1, 6) - 1)].factor;
}

} // namespace MarkdownDocument
