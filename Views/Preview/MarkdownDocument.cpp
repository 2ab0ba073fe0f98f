#include "MarkdownDocument.h"

#include "MarkdownInlineParser.h"
#include "MarkdownLinks.h"
#include "SyntaxFenceName.h"
#include "SyntaxHighlighter.h"
#include "Views/Theme.h"

#include <QFontMetricsF>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <algorithm>
#include <array>
#include <optional>

namespace {

// Between blocks of a page or a quote, as a factor of the base size.
constexpr double blockSpacing = 0.85;
// Between the items of a list.
constexpr double itemSpacing = 0.35;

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
    Builder(QTextDocument *document, double baseSize, const QPalette &palette)
        : m_document(document)
        , m_base(baseSize)
        , m_palette(palette)
        , m_cursor(document)
    {
    }

    // Names the top-level headings; nothing is written yet.
    void start(const QList<MarkdownBlock> &blocks)
    {
        m_blocks = blocks;
        QStringList headingTexts;
        QList<qsizetype> headingIndices;
        for (qsizetype i = 0; i < blocks.size(); ++i) {
            if (blocks.at(i).kind() == MarkdownBlock::Kind::heading) {
                headingTexts.append(blocks.at(i).text());
                headingIndices.append(i);
            }
        }
        const QStringList slugs = MarkdownLinks::uniqueSlugs(headingTexts);
        for (qsizetype i = 0; i < slugs.size(); ++i)
            m_headingSlugs.insert(headingIndices.at(i), slugs.at(i));
        m_page = Context{textColour(), 0, true, blockSpacing, true};
    }

    // Writes up to count more top-level blocks; true once all are written.
    bool write(qsizetype count)
    {
        const qsizetype end = std::min(m_blocks.size(), m_next + std::max<qsizetype>(count, 1));
        m_cursor.movePosition(QTextCursor::End);
        for (; m_next < end; ++m_next)
            insertBlock(m_blocks.at(m_next), m_next, m_page);
        if (m_next == m_blocks.size() && !m_finished) {
            finish(m_page);
            m_finished = true;
        }
        return m_finished;
    }

    bool isDone() const { return m_finished; }
    qsizetype written() const { return m_next; }
    const MarkdownDocument::Anchors &anchors() const { return m_anchors; }
    // The top-level block whose heading has this slug, if any.
    std::optional<qsizetype> headingIndex(const QString &slug) const
    {
        for (auto it = m_headingSlugs.cbegin(); it != m_headingSlugs.cend(); ++it) {
            if (it.value() == slug)
                return it.key();
        }
        return std::nullopt;
    }

private:
    struct Context
    {
        QColor foreground;
        int depth = 0;
        // The cursor stands in an empty block that the next block may take over.
        bool fresh = true;
        double spacing = blockSpacing;
        bool topLevel = false;
        bool first = true;
        bool afterFrame = false;
    };

    QColor textColour() const { return m_palette.color(QPalette::Text); }

    QTextCharFormat charFormat(double size, QFont::Weight weight, const QColor &colour, bool monospaced = false) const
    {
        QTextCharFormat format;
        format.setFont(monospaced ? Theme::monospacedFont(size, weight) : Theme::font(size, weight),
                       QTextCharFormat::FontPropertiesAll);
        format.setForeground(colour);
        return format;
    }

    // Starts a text block: takes over the empty block the cursor stands in, or adds one.
    void beginBlock(Context &context, QTextBlockFormat format, const QTextCharFormat &charFormat)
    {
        if (!context.first)
            format.setTopMargin(format.topMargin() + m_base * context.spacing);
        context.first = false;
        context.afterFrame = false;
        if (context.fresh) {
            // Not setBlockCharFormat: in a table cell the first block's character format is
            // the cell's own format (padding, background).
            m_cursor.setBlockFormat(format);
            m_cursor.setCharFormat(charFormat);
            context.fresh = false;
        } else {
            m_cursor.insertBlock(format, charFormat);
        }
    }

    // The empty blocks Qt keeps before and after every frame take no room.
    static QTextBlockFormat spacerFormat()
    {
        QTextBlockFormat format;
        format.setLineHeight(0, QTextBlockFormat::FixedHeight);
        return format;
    }

    // Leaves the cursor in an empty block right before where a frame goes.
    double beginFrame(Context &context)
    {
        const double topMargin = context.first ? 0 : m_base * context.spacing;
        context.first = false;
        if (!context.fresh)
            m_cursor.insertBlock(spacerFormat(), QTextCharFormat());
        else
            m_cursor.setBlockFormat(spacerFormat());
        return topMargin;
    }

    void endFrame(QTextFrame *frame, Context &context)
    {
        m_cursor = frame->lastCursorPosition();
        m_cursor.movePosition(QTextCursor::NextBlock);
        m_cursor.setBlockFormat(spacerFormat());
        context.fresh = true;
        context.afterFrame = true;
    }

    void finish(Context &context)
    {
        if (context.fresh)
            m_cursor.setBlockFormat(spacerFormat());
    }

    void insertBlocks(const QList<MarkdownBlock> &blocks, Context &context)
    {
        for (qsizetype i = 0; i < blocks.size(); ++i)
            insertBlock(blocks.at(i), i, context);
    }

    void insertBlock(const MarkdownBlock &block, qsizetype index, Context &context)
    {
        switch (block.kind()) {
        case MarkdownBlock::Kind::heading:
            insertHeading(block, index, context);
            break;
        case MarkdownBlock::Kind::paragraph: {
            QTextBlockFormat format;
            format.setLineHeight(130, QTextBlockFormat::ProportionalHeight);
            insertInlineLines(block.text(), format, charFormat(m_base, QFont::Normal, context.foreground), context);
            break;
        }
        case MarkdownBlock::Kind::code:
            insertCode(block, context);
            break;
        case MarkdownBlock::Kind::quote:
            insertQuote(block.blocks(), context);
            break;
        case MarkdownBlock::Kind::list:
            insertList(block.list(), context);
            break;
        case MarkdownBlock::Kind::table:
            insertTable(block.table(), context);
            break;
        case MarkdownBlock::Kind::rule:
            insertRule(context);
            break;
        }
    }

    void insertHeading(const MarkdownBlock &block, qsizetype index, Context &context)
    {
        const int level = std::clamp(block.level(), 1, 6);
        const HeadingStyle &style = headingStyles[std::size_t(level - 1)];
        QTextBlockFormat format;
        format.setHeadingLevel(level);
        if (level <= 2)
            format.setTopMargin(m_base * 0.4);
        QColor colour = context.foreground;
        if (level == 6)
            colour = Theme::secondaryText().resolved(m_palette);
        const int firstBlock = m_cursor.blockNumber() + (context.fresh ? 0 : 1);
        insertInlineLines(block.text(), format, charFormat(m_base * style.factor, style.weight, colour), context);
        if (context.topLevel) {
            if (const auto slug = m_headingSlugs.constFind(index); slug != m_headingSlugs.cend())
                m_anchors.insert(*slug, firstBlock);
        }
        if (level <= 2) {
            // The hairline under the heading.
            QTextBlockFormat line;
            line.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                             QTextLength(QTextLength::PercentageLength, 100));
            line.setLineHeight(6, QTextBlockFormat::FixedHeight);
            m_cursor.insertBlock(line, QTextCharFormat());
        }
    }

    void insertRule(Context &context)
    {
        QTextBlockFormat format;
        format.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                           QTextLength(QTextLength::PercentageLength, 100));
        format.setTopMargin(m_base * 0.4);
        format.setBottomMargin(m_base * 0.4);
        format.setLineHeight(2, QTextBlockFormat::FixedHeight);
        // The empty block Qt keeps after a frame draws a ruler beside the frame, not below it.
        if (context.fresh && context.afterFrame) {
            m_cursor.insertBlock(format, QTextCharFormat());
            context.fresh = false;
            context.first = false;
            context.afterFrame = false;
            return;
        }
        beginBlock(context, format, QTextCharFormat());
    }

    // The lines of a block's text, each its own text block so that no text layout holds
    // more than a line, with the inline Markdown of the whole text.
    void insertInlineLines(const QString &text, const QTextBlockFormat &format, const QTextCharFormat &base,
                           Context &context)
    {
        beginBlock(context, format, base);
        QTextBlockFormat following = format;
        following.setTopMargin(0);
        following.setHeadingLevel(format.headingLevel());
        qsizetype lineLength = 0;
        for (const MarkdownInlineRun &run : MarkdownInlineParser::parse(text)) {
            QTextCharFormat runFormat = base;
            if (run.style & MarkdownInlineRun::emphasis)
                runFormat.setFontItalic(true);
            if (run.style & MarkdownInlineRun::strong)
                runFormat.setFontWeight(std::max<int>(base.fontWeight() + 200, QFont::Bold));
            if (run.style & MarkdownInlineRun::strikethrough)
                runFormat.setFontStrikeOut(true);
            if (run.style & MarkdownInlineRun::code) {
                // The same size in a heading as in a paragraph.
                runFormat.setFont(Theme::monospacedFont(m_base * 0.9), QTextCharFormat::FontPropertiesSpecifiedOnly);
                runFormat.setFontPointSize(Theme::monospacedFont(m_base * 0.9).pointSizeF());
                runFormat.setBackground(Theme::subtleFill().resolved(m_palette));
            }
            if (!run.link.isEmpty()) {
                runFormat.setAnchor(true);
                runFormat.setAnchorHref(run.link);
                runFormat.setForeground(m_palette.color(QPalette::Link));
                runFormat.setFontUnderline(true);
            }
            insertSplit(run.text, following, base, runFormat, lineLength);
        }
    }

    // Inserts text, starting a new block at each line break and within lines longer than
    // maxLineLength (at a space when there is one near the limit).
    void insertSplit(QStringView text, const QTextBlockFormat &following, const QTextCharFormat &blockChar,
                     const QTextCharFormat &format, qsizetype &lineLength)
    {
        while (!text.isEmpty()) {
            const qsizetype room = MarkdownDocument::maxLineLength - lineLength;
            qsizetype lineBreak = text.indexOf(u'\n');
            const qsizetype limit = std::min(text.size(), room);
            if (lineBreak >= 0 && lineBreak <= limit) {
                m_cursor.insertText(text.first(lineBreak).toString(), format);
                m_cursor.insertBlock(following, blockChar);
                lineLength = 0;
                text = text.sliced(lineBreak + 1);
                continue;
            }
            if (text.size() <= room) {
                m_cursor.insertText(text.toString(), format);
                lineLength += text.size();
                return;
            }
            qsizetype cut = text.first(limit).lastIndexOf(u' ');
            if (cut < limit / 2)
                cut = limit;
            if (cut > 0 && text[cut - 1].isHighSurrogate())
                --cut;
            cut = std::max<qsizetype>(cut, 1);
            m_cursor.insertText(text.first(cut).toString(), format);
            m_cursor.insertBlock(following, blockChar);
            lineLength = 0;
            text = text.sliced(cut);
        }
    }

    void insertCode(const MarkdownBlock &block, Context &context)
    {
        QTextFrameFormat frame;
        frame.setTopMargin(beginFrame(context));
        frame.setBackground(Theme::subtleFill().resolved(m_palette));
        frame.setBorder(0.5);
        frame.setBorderBrush(Theme::separator().resolved(m_palette));
        frame.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        frame.setPadding(12);
        QTextFrame *codeFrame = m_cursor.insertFrame(frame);

        const std::optional<QString> &language = block.language();
        if (language) {
            QTextBlockFormat labelFormat;
            labelFormat.setAlignment(Qt::AlignRight);
            m_cursor.setBlockFormat(labelFormat);
            const QTextCharFormat label =
                    charFormat(9.5, QFont::Normal, Theme::tertiaryText().resolved(m_palette), true);
            m_cursor.setBlockCharFormat(label);
            m_cursor.insertText(*language, label);
            m_cursor.insertBlock();
        }
        QTextBlockFormat lineFormat;
        lineFormat.setNonBreakableLines(true);
        lineFormat.setLineHeight(120, QTextBlockFormat::ProportionalHeight);
        lineFormat.setLeftMargin(2);
        const QTextCharFormat plain = charFormat(m_base * 0.92, QFont::Normal, context.foreground, true);
        m_cursor.setBlockFormat(lineFormat);
        m_cursor.setBlockCharFormat(plain);

        const QString &code = block.text();
        QList<SyntaxToken> tokens;
        if (language) {
            if (const std::optional<SyntaxLanguage> syntax = SyntaxLanguages::fromFenceName(*language))
                tokens = SyntaxHighlighter::tokens(code, *syntax);
        }
        qsizetype position = 0;
        qsizetype lineLength = 0;
        const auto insertPlain = [&](qsizetype end, const QTextCharFormat &format) {
            if (end > position)
                insertSplit(QStringView(code).sliced(position, end - position), lineFormat, plain, format, lineLength);
            position = std::max(position, end);
        };
        for (const SyntaxToken &token : std::as_const(tokens)) {
            const qsizetype start = token.range.location;
            const qsizetype end = start + token.range.length;
            if (start < position || end > code.size() || token.range.length <= 0)
                continue;
            insertPlain(start, plain);
            QTextCharFormat coloured = plain;
            coloured.setForeground(Theme::syntaxColor(token.kind).resolved(m_palette));
            insertPlain(end, coloured);
        }
        insertPlain(code.size(), plain);
        endFrame(codeFrame, context);
    }

    // A table with the given column widths (null entries take the rest), no borders or gaps.
    QTextTable *insertLayoutTable(Context &context, int rows, const QList<QTextLength> &widths)
    {
        QTextTableFormat format;
        format.setTopMargin(beginFrame(context));
        format.setBorder(0);
        format.setCellSpacing(0);
        format.setCellPadding(0);
        format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        format.setColumnWidthConstraints(widths);
        return m_cursor.insertTable(rows, int(widths.size()), format);
    }

    // Fills one cell with blocks, one nesting level down.
    void fillCell(QTextTableCell cell, const QList<MarkdownBlock> &blocks, const Context &outer, const QColor &colour,
                  double spacing)
    {
        m_cursor = cell.firstCursorPosition();
        Context inner{colour, outer.depth + 1, true, spacing, false};
        insertBlocks(blocks, inner);
        finish(inner);
    }

    void insertQuote(const QList<MarkdownBlock> &blocks, Context &context)
    {
        const QColor colour = Theme::secondaryText().resolved(m_palette);
        if (context.depth >= MarkdownDocument::maxVisualNesting) {
            Context flat = context;
            flat.foreground = colour;
            insertBlocks(blocks, flat);
            context.fresh = flat.fresh;
            context.first = flat.first;
            return;
        }
        QTextTable *table = insertLayoutTable(context, 1, {QTextLength(QTextLength::FixedLength, 1.5),
                                                           QTextLength(QTextLength::VariableLength, 0)});
        QTextTableCellFormat bar;
        bar.setBackground(Theme::secondaryText().withOpacity(0.7).resolved(m_palette));
        table->cellAt(0, 0).setFormat(bar);
        QTextTableCellFormat content;
        content.setLeftPadding(12);
        table->cellAt(0, 1).setFormat(content);
        fillCell(table->cellAt(0, 1), blocks, context, colour, blockSpacing);
        endFrame(table, context);
    }

    void insertList(const MarkdownList &list, Context &context)
    {
        if (list.items.isEmpty())
            return;
        if (context.depth >= MarkdownDocument::maxVisualNesting) {
            for (const MarkdownListItem &item : list.items)
                insertBlocks(item.blocks, context);
            return;
        }
        // The markers are written here, not by a list format: it cannot start at another number
        // than 1, show check boxes or hold code blocks and tables inside an item.
        QStringList markers;
        double markerWidth = m_base;
        const QFont markerFont = Theme::font(m_base);
        const QFontMetricsF metrics(markerFont);
        for (qsizetype i = 0; i < list.items.size(); ++i) {
            const MarkdownListItem &item = list.items.at(i);
            QString marker;
            if (item.checked)
                marker = *item.checked ? QStringLiteral("\u2611") : QStringLiteral("\u2610");
            else if (list.ordered)
                marker = QString::number(qint64(list.start) + i) + u'.';
            else
                marker = QStringLiteral("\u2022");
            markerWidth = std::max(markerWidth, metrics.horizontalAdvance(marker) + 2);
            markers.append(marker);
        }
        QTextTable *table = insertLayoutTable(
                context, int(list.items.size()),
                {QTextLength(QTextLength::FixedLength, markerWidth + 8), QTextLength(QTextLength::VariableLength, 0)});
        const QColor secondary = Theme::secondaryText().resolved(m_palette);
        for (qsizetype i = 0; i < list.items.size(); ++i) {
            const MarkdownListItem &item = list.items.at(i);
            const double gap = i == 0 ? 0 : m_base * itemSpacing;
            QTextTableCellFormat markerCell;
            markerCell.setTopPadding(gap);
            markerCell.setRightPadding(8);
            table->cellAt(int(i), 0).setFormat(markerCell);
            QTextTableCellFormat contentCell;
            contentCell.setTopPadding(gap);
            table->cellAt(int(i), 1).setFormat(contentCell);

            m_cursor = table->cellAt(int(i), 0).firstCursorPosition();
            QTextBlockFormat markerBlock;
            markerBlock.setAlignment(Qt::AlignRight);
            markerBlock.setLineHeight(130, QTextBlockFormat::ProportionalHeight);
            m_cursor.setBlockFormat(markerBlock);
            QColor markerColour = secondary;
            QFont::Weight weight = QFont::Normal;
            if (item.checked) {
                weight = QFont::Light;
                if (*item.checked)
                    markerColour = Theme::accentDot().resolved(m_palette);
            }
            m_cursor.insertText(markers.at(i), charFormat(m_base, weight, markerColour));

            QColor colour = context.foreground;
            if (item.checked.value_or(false))
                colour.setAlphaF(colour.alphaF() * 0.55f);
            fillCell(table->cellAt(int(i), 1), item.blocks, context, colour, itemSpacing);
        }
        endFrame(table, context);
    }

    void insertTable(const MarkdownTable &markdown, Context &context)
    {
        const int columns = int(std::max<qsizetype>(markdown.header.size(), 1));
        QTextTableFormat format;
        format.setTopMargin(beginFrame(context));
        format.setBorder(1);
        format.setBorderBrush(Theme::separator().resolved(m_palette));
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setBorderCollapse(true);
        format.setCellSpacing(0);
        format.setCellPadding(0);
        format.setHeaderRowCount(1);
        QTextTable *table = m_cursor.insertTable(int(markdown.rows.size()) + 1, columns, format);

        const QColor header = Theme::subtleFill().resolved(m_palette);
        for (int row = 0; row <= markdown.rows.size(); ++row) {
            const QStringList cells = row == 0 ? markdown.header : markdown.rows.at(row - 1);
            for (int column = 0; column < columns; ++column) {
                QTextTableCell cell = table->cellAt(row, column);
                QTextTableCellFormat cellFormat;
                cellFormat.setLeftPadding(10);
                cellFormat.setRightPadding(10);
                cellFormat.setTopPadding(6);
                cellFormat.setBottomPadding(6);
                if (row == 0)
                    cellFormat.setBackground(header);
                cell.setFormat(cellFormat);
                // A row or an alignment list shorter than the header reads as empty and leading.
                const MarkdownTable::Alignment alignment =
                        markdown.alignments.value(column, MarkdownTable::Alignment::leading);
                QTextBlockFormat block;
                block.setAlignment(alignment == MarkdownTable::Alignment::center     ? Qt::AlignHCenter
                                   : alignment == MarkdownTable::Alignment::trailing ? Qt::AlignRight
                                                                                     : Qt::AlignLeft);
                m_cursor = cell.firstCursorPosition();
                Context inner{context.foreground, context.depth + 1, true, 0, false};
                insertInlineLines(cells.value(column), block,
                                  charFormat(m_base * 0.95, row == 0 ? QFont::DemiBold : QFont::Normal,
                                             context.foreground),
                                  inner);
            }
        }
        endFrame(table, context);
    }

    QTextDocument *m_document;
    const double m_base;
    const QPalette m_palette;
    QTextCursor m_cursor;
    QHash<qsizetype, QString> m_headingSlugs;
    MarkdownDocument::Anchors m_anchors;
    QList<MarkdownBlock> m_blocks;
    Context m_page;
    qsizetype m_next = 0;
    bool m_finished = false;
};

} // namespace

namespace MarkdownDocument {

struct Writer::Private
{
    Private(QTextDocument *document, double baseSize, const QPalette &palette)
        : builder(document, baseSize, palette)
    {
    }
    Builder builder;
};

Writer::Writer(QTextDocument *document, const QList<MarkdownBlock> &blocks, double baseSize, const QPalette &palette)
    : m_document(document)
{
    document->setUndoRedoEnabled(false);
    document->clear();
    document->setDefaultFont(Theme::font(baseSize));
    d = std::make_unique<Private>(document, baseSize, palette);
    d->builder.start(blocks);
}

Writer::~Writer() = default;

bool Writer::write(qsizetype count)
{
    QTextCursor editBlock(m_document);
    editBlock.beginEditBlock();
    const bool done = d->builder.write(count);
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

const Anchors &Writer::anchors() const
{
    return d->builder.anchors();
}

std::optional<qsizetype> Writer::headingIndex(const QString &slug) const
{
    return d->builder.headingIndex(slug);
}

Anchors build(QTextDocument *document, const QList<MarkdownBlock> &blocks, double baseSize, const QPalette &palette)
{
    Writer writer(document, blocks, baseSize, palette);
    writer.write(blocks.size());
    return writer.anchors();
}

double headingFactor(int level)
{
    return headingStyles[std::size_t(std::clamp(level, 1, 6) - 1)].factor;
}

} // namespace MarkdownDocument
