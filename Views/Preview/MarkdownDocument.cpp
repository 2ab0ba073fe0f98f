#include "MarkdownDocument.h"

#include "MarkdownInlineParser.h"
#include "SyntaxHighlighter.h"
#include "Views/Shared/Theme.h"

#include <QFontMetricsF>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <algorithm>
#include <array>

namespace {

struct HeadingStyle
{
    double factor;
    QFont::Weight weight;
};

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
    Builder(QTextDocument *document, std::shared_ptr<const MarkdownPagePlan> plan, double baseSize,
            const QPalette &palette)
        : m_document(document)
        , m_plan(std::move(plan))
        , m_base(baseSize)
        , m_palette(palette)
        , m_cursor(document)
        , m_metrics(Theme::font(baseSize))
    {
    }

    bool write(qsizetype budget)
    {
        const QList<MarkdownPageItem> &items = m_plan->items;
        m_lastCost = 0;
        m_cursor.movePosition(QTextCursor::End);
        while (m_next < items.size() && (m_lastCost == 0 || m_lastCost + items.at(m_next).cost <= budget)) {
            m_lastCost += items.at(m_next).cost;
            insertItem(items.at(m_next), m_next);
            ++m_next;
        }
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
    QColor foreground(const MarkdownPageItem &item) const
    {
        QColor colour = item.secondary ? Theme::secondaryText().resolved(m_palette) : m_palette.color(QPalette::Text);
        if (item.dimmed)
            colour.setAlphaF(colour.alphaF() * 0.55f);
        return colour;
    }

    QTextCharFormat charFormat(double size, QFont::Weight weight, const QColor &colour, bool monospaced = false) const
    {
        QTextCharFormat format;
        format.setFont(monospaced ? Theme::monospacedFont(size, weight) : Theme::font(size, weight),
                       QTextCharFormat::FontPropertiesAll);
        format.setForeground(colour);
        return format;
    }

    double indent(const MarkdownPageItem &item) const
    {
        return MarkdownDocument::Geometry::of(item.levels, m_base, m_metrics).starts.last();
    }

    // The empty blocks Qt keeps before and after every table take no room.
    static QTextBlockFormat spacerFormat()
    {
        QTextBlockFormat format;
        format.setLineHeight(0, QTextBlockFormat::FixedHeight);
        return format;
    }

    // Starts a text block: takes over the empty block the cursor stands in, or adds one.
    void beginBlock(const QTextBlockFormat &format, const QTextCharFormat &charFormat)
    {
        m_afterTable = false;
        if (m_fresh) {
            // Not setBlockCharFormat: in a table cell the first block's character format is
            // the cell's own format (padding, background).
            m_cursor.setBlockFormat(format);
            m_cursor.setCharFormat(charFormat);
            m_fresh = false;
        } else {
            m_cursor.insertBlock(format, charFormat);
        }
    }

    void insertItem(const MarkdownPageItem &item, qsizetype index)
    {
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
        case MarkdownPageItem::Kind::table:
            insertTable(item, index);
            break;
        }
    }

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

    void insertText(const MarkdownPageItem &item, qsizetype index)
    {
        QTextBlockFormat format;
        format.setProperty(MarkdownDocument::itemProperty, int(index));
        format.setTopMargin(m_base * item.gap);
        format.setLeftMargin(indent(item));
        QTextCharFormat base;
        if (item.headingLevel > 0) {
            const int level = std::clamp(item.headingLevel, 1, 6);
            const HeadingStyle &style = headingStyles[std::size_t(level - 1)];
            format.setHeadingLevel(level);
            QColor colour = foreground(item);
            if (level == 6)
                colour = Theme::secondaryText().resolved(m_palette);
            base = charFormat(m_base * style.factor, style.weight, colour);
        } else {
            format.setLineHeight(130, QTextBlockFormat::ProportionalHeight);
            base = charFormat(m_base, QFont::Normal, foreground(item));
        }
        const int blockNumber = m_cursor.blockNumber() + (m_fresh ? 0 : 1);
        beginBlock(format, base);
        insertRuns(item.runs, base);
        if (!item.anchor.isEmpty())
            m_anchors.insert(item.anchor, blockNumber);
    }

    void insertCode(const MarkdownPageItem &item, qsizetype index)
    {
        QTextBlockFormat format;
        format.setProperty(MarkdownDocument::itemProperty, int(index));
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

    void insertRule(const MarkdownPageItem &item, qsizetype index)
    {
        QTextBlockFormat format;
        format.setProperty(MarkdownDocument::itemProperty, int(index));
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
        // The empty block Qt keeps after a table draws a ruler beside the table, not below it.
        if (m_fresh && m_afterTable) {
            m_cursor.insertBlock(format, QTextCharFormat());
            m_fresh = false;
            m_afterTable = false;
            return;
        }
        beginBlock(format, QTextCharFormat());
    }

    void insertTable(const MarkdownPageItem &item, qsizetype index)
    {
        const int columns = int(std::max<qsizetype>(item.rows.isEmpty() ? 1 : item.rows.first().size(), 1));
        if (!m_fresh)
            m_cursor.insertBlock(spacerFormat(), QTextCharFormat());
        else
            m_cursor.setBlockFormat(spacerFormat());
        QTextTableFormat format;
        format.setProperty(MarkdownDocument::itemProperty, int(index));
        format.setTopMargin(m_base * item.gap);
        format.setLeftMargin(indent(item));
        format.setBorder(1);
        format.setBorderBrush(Theme::separator().resolved(m_palette));
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setBorderCollapse(true);
        format.setCellSpacing(0);
        format.setCellPadding(0);
        format.setHeaderRowCount(item.hasHeader ? 1 : 0);
        if (!item.columnShares.isEmpty()) {
            QList<QTextLength> widths;
            for (double share : item.columnShares)
                widths.append(QTextLength(QTextLength::PercentageLength, share));
            format.setColumnWidthConstraints(widths);
            format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        }
        QTextTable *table = m_cursor.insertTable(int(item.rows.size()), columns, format);

        const QColor colour = foreground(item);
        const QColor headerFill = Theme::subtleFill().resolved(m_palette);
        const QTextCharFormat body = charFormat(m_base * 0.95, QFont::Normal, colour);
        const QTextCharFormat header = charFormat(m_base * 0.95, QFont::DemiBold, colour);
        for (int row = 0; row < item.rows.size(); ++row) {
            const bool isHeader = item.hasHeader && row == 0;
            const QList<QString> &cells = item.rows.at(row);
            for (int column = 0; column < columns; ++column) {
                QTextTableCell cell = table->cellAt(row, column);
                QTextTableCellFormat cellFormat;
                cellFormat.setLeftPadding(10);
                cellFormat.setRightPadding(10);
                cellFormat.setTopPadding(6);
                cellFormat.setBottomPadding(6);
                if (isHeader)
                    cellFormat.setBackground(headerFill);
                cell.setFormat(cellFormat);
                // An alignment list shorter than the header reads as leading.
                const MarkdownTable::Alignment alignment =
                        item.alignments.value(column, MarkdownTable::Alignment::leading);
                QTextBlockFormat block;
                block.setAlignment(alignment == MarkdownTable::Alignment::center     ? Qt::AlignHCenter
                                   : alignment == MarkdownTable::Alignment::trailing ? Qt::AlignRight
                                                                                     : Qt::AlignLeft);
                m_cursor = cell.firstCursorPosition();
                const QTextCharFormat &base = isHeader ? header : body;
                m_cursor.setBlockFormat(block);
                m_cursor.setCharFormat(base);
                bool first = true;
                for (const QList<MarkdownPageRun> &line :
                     MarkdownPagePlan::splitLines(MarkdownPagePlan::inlineRuns(cells.value(column)))) {
                    if (!first)
                        m_cursor.insertBlock(block, base);
                    first = false;
                    insertRuns(line, base);
                }
            }
        }
        m_cursor = table->lastCursorPosition();
        m_cursor.movePosition(QTextCursor::NextBlock);
        m_cursor.setBlockFormat(spacerFormat());
        m_fresh = true;
        m_afterTable = true;
    }

    QTextDocument *m_document;
    const std::shared_ptr<const MarkdownPagePlan> m_plan;
    const double m_base;
    const QPalette m_palette;
    QTextCursor m_cursor;
    const QFontMetricsF m_metrics;
    MarkdownDocument::Anchors m_anchors;
    qsizetype m_next = 0;
    qsizetype m_lastCost = 0;
    // The cursor stands in an empty block that the next item may take over.
    bool m_fresh = true;
    bool m_afterTable = false;
    bool m_finished = false;
};

} // namespace

namespace MarkdownDocument {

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

Anchors build(QTextDocument *document, const QList<MarkdownBlock> &blocks, double baseSize, const QPalette &palette)
{
    Writer writer(document, MarkdownPagePlan::make(blocks), baseSize, palette);
    while (!writer.write(std::numeric_limits<qsizetype>::max())) {
    }
    return writer.anchors();
}

double headingFactor(int level)
{
    return headingStyles[std::size_t(std::clamp(level, 1, 6) - 1)].factor;
}

} // namespace MarkdownDocument
