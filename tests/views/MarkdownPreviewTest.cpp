/*
 * Tests the Markdown preview at two levels: the builder that turns parsed blocks into a
 * QTextDocument, and the scrolling preview widget that shows it. Most builder cases go through
 * page(), which parses, builds into a fresh document at base size 13 with the light palette, and
 * flattens the frame tree into one comparable string through dump, dumpCell and dumpBlock. Other
 * cases read character formats, block alignments or frame depth straight from the built document.
 * The widget fixture shows a 900x300 preview and records each URL handed to onOpenLink, so tests
 * can tell in-page anchor scrolling from links sent out.
 */
#include "MarkdownParser.h"
#include "Views/Preview/MarkdownDocument.h"
#include "Views/Preview/MarkdownPreview.h"
#include "Views/Theme.h"

#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <gtest/gtest.h>

namespace {

// The page's structure in one line: "h1:" headings, "p:" other text blocks, "—" rulers,
// "code{…}" framed code, "grid RxC{…}" tables (lists and quotes are tables too), cells and
// items separated by " | ". Empty blocks (the ones Qt keeps around frames) are left out.
QString dump(QTextFrame *frame);

QString dumpBlock(const QTextBlock &block)
{
    const QTextBlockFormat format = block.blockFormat();
    // The ruler test comes before the empty-text test because a ruler block has no text and would
    // otherwise be dropped like the filler blocks.
    if (format.hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth))
        return QStringLiteral("—");
    // An empty result tells both callers to skip the block, which is how Qt's empty blocks around
    // frames stay out of the dump.
    if (block.text().isEmpty())
        return {};
    // A heading level of 0 means an ordinary block; for example, level 3 with the text "Tre" gives
    // "h3:Tre".
    if (format.headingLevel() > 0)
        return QStringLiteral("h%1:").arg(format.headingLevel()) + block.text();
    return QStringLiteral("p:") + block.text();
}

// A cell can hold frames as well as blocks, so a list nested in a list item turns into a grid
// inside the cell's text.
QString dumpCell(const QTextTableCell &cell)
{
    QStringList parts;
    for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
        const QString part = it.currentFrame() ? dump(it.currentFrame()) : dumpBlock(it.currentBlock());
        if (!part.isEmpty())
            parts.append(part);
    }
    // An empty cell gives an empty string, which dump still joins, so a missing table cell shows
    // as "| }" at the end of the grid.
    return parts.join(u' ');
}

QString dump(QTextFrame *frame)
{
    // Tables are handled first because a QTextTable is also a frame; their cells are read row by
    // row through cellAt, not through the frame iterator.
    if (auto *table = qobject_cast<QTextTable *>(frame)) {
        QStringList cells;
        for (int row = 0; row < table->rows(); ++row) {
            for (int column = 0; column < table->columns(); ++column)
                cells.append(dumpCell(table->cellAt(row, column)));
        }
        // For example, a two-item bullet list is 2 rows of marker and text, giving "grid 2x2{p:• |
        // p:uno | p:• | p:due}".
        return QStringLiteral("grid %1x%2{").arg(table->rows()).arg(table->columns()) + cells.join(QStringLiteral(" | "))
               + u'}';
    }
    QStringList parts;
    for (QTextFrame::iterator it = frame->begin(); !it.atEnd(); ++it) {
        const QString part = it.currentFrame() ? dump(it.currentFrame()) : dumpBlock(it.currentBlock());
        if (!part.isEmpty())
            parts.append(part);
    }
    const QString inner = parts.join(u' ');
    // Only the root frame has no parent, so every other frame that is not a table is written as a
    // code block.
    return frame->parentFrame() ? QStringLiteral("code{") + inner + u'}' : inner;
}

QString page(const QString &markdown)
{
    QTextDocument document;
    MarkdownDocument::build(&document, MarkdownParser::parse(markdown), 13, Theme::lightPalette());
    return dump(document.rootFrame());
}

TEST(MarkdownPreviewTest, BlocksBecomeThePageStructure)
{
    // The expectations also record rules of the builder: an unclosed fence keeps everything after
    // it as code, a list starting at 0 is numbered from 1, a short table row is padded with an
    // empty cell, an image shows its alt text, and raw HTML stays literal text.
    const std::pair<const char *, const char *> cases[] = {
            {"", ""},
            {"# Titolo\n\ntesto", "h1:Titolo — p:testo"},
            {"### Tre\n###### Sei", "h3:Tre h6:Sei"},
            {"riga uno\nriga due", "p:riga uno p:riga due"},
            {"a *b* `c` [d](e.md)", "p:a b c d"},
            {"```js\nlet x = 1;\n```", "code{p:js p:let x = 1;}"},
            {"```\nnon chiuso\n\n# resta codice", "code{p:non chiuso p:# resta codice}"},
            {"    rientrato", "code{p:rientrato}"},
            {"- uno\n- due", "grid 2x2{p:• | p:uno | p:• | p:due}"},
            {"3. tre\n4. quattro", "grid 2x2{p:3. | p:tre | p:4. | p:quattro}"},
            {"0. zero", "grid 1x2{p:1. | p:zero}"},
            {"- [x] fatto\n- [ ] da fare", "grid 2x2{p:\u2611 | p:fatto | p:\u2610 | p:da fare}"},
            {"1. a\n   - b", "grid 1x2{p:1. | p:a grid 1x2{p:• | p:b}}"},
            {"> citato\n> ancora", "grid 1x2{ | p:citato p:ancora}"},
            {"| a | b |\n|:--|--:|\n| 1 | 2 |\n| 3 |", "grid 3x2{p:a | p:b | p:1 | p:2 | p:3 | }"},
            {"---", "—"},
            {"<script>alert(1)</script>", "p:<script>alert(1)</script>"},
            {"![gatto](gatto.png)", "p:gatto"},
    };
    // The markdown is streamed into the failure message so a failing case names itself.
    for (const auto &[markdown, expected] : cases)
        EXPECT_EQ(page(QString::fromUtf8(markdown)), QString::fromUtf8(expected)) << markdown;
}

TEST(MarkdownPreviewTest, InlineStylesLinksAndCodeColours)
{
    QTextDocument document;
    MarkdownDocument::build(&document,
                            MarkdownParser::parse(u"*i* **b** ~~s~~ `c` [l](x.md)\n\n```js\nvar a\n```\n```diagram\nvar a\n```"),
                            13, Theme::lightPalette());
    // document.find returns the first match from the start, so each single-letter lookup below
    // depends on the styled word coming before any other occurrence of that letter in the
    // document.
    const auto formatAt = [&document](const QString &text) {
        const QTextCursor found = document.find(text);
        EXPECT_FALSE(found.isNull()) << text.toStdString();
        return found.charFormat();
    };
    EXPECT_TRUE(formatAt(QStringLiteral("i")).fontItalic());
    EXPECT_GE(formatAt(QStringLiteral("b")).fontWeight(), QFont::Bold);
    EXPECT_TRUE(formatAt(QStringLiteral("s")).fontStrikeOut());
    // Inline code passes if it is either monospaced or given a background.
    EXPECT_TRUE(formatAt(QStringLiteral("c")).fontFixedPitch() || formatAt(QStringLiteral("c")).background().style() != Qt::NoBrush);
    const QTextCharFormat link = formatAt(QStringLiteral("l"));
    EXPECT_TRUE(link.isAnchor());
    EXPECT_EQ(link.anchorHref(), QStringLiteral("x.md"));

    // "var" is a keyword in the JavaScript block and plain in the unknown language's.
    QTextCursor first = document.find(QStringLiteral("var"));
    // Searching from the first match lands in the second code block, the one with the unknown
    // language.
    QTextCursor second = document.find(QStringLiteral("var"), first);
    ASSERT_FALSE(second.isNull());
    // The colour is resolved against the same palette the document was built with, so the two
    // colours can be compared directly.
    const QColor keyword = Theme::syntaxColor(SyntaxTokenKind::keyword).resolved(Theme::lightPalette());
    EXPECT_EQ(first.charFormat().foreground().color(), keyword);
    EXPECT_NE(second.charFormat().foreground().color(), keyword);
    // The unknown language's name still appears in the page, as the "js" name does in the
    // structure cases above.
    EXPECT_FALSE(document.find(QStringLiteral("diagram")).isNull());
}

// Three header columns but only two alignments and a one-cell body row: the third column falls
// back to left alignment and the missing cell comes out empty.
TEST(MarkdownPreviewTest, TableCellsGetTheirColumnAlignmentEvenPastShortAlignmentLists)
{
    MarkdownTable table;
    table.header = {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")};
    table.alignments = {MarkdownTable::Alignment::center, MarkdownTable::Alignment::trailing};
    table.rows = {{QStringLiteral("1")}};
    QTextDocument document;
    MarkdownDocument::build(&document, {MarkdownBlock::table(table)}, 13, Theme::lightPalette());
    QTextTable *grid = nullptr;
    // The loop keeps the last table among the root's children; with a single table block, that is
    // the grid.
    for (QTextFrame *child : document.rootFrame()->childFrames())
        grid = qobject_cast<QTextTable *>(child);
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->rows(), 2);
    // Row 1 is the first body row, because the header takes row 0; the mask drops the vertical
    // alignment bits.
    EXPECT_EQ(grid->cellAt(1, 0).firstCursorPosition().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);
    EXPECT_EQ(grid->cellAt(1, 1).firstCursorPosition().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignRight);
    EXPECT_EQ(grid->cellAt(0, 2).firstCursorPosition().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignLeft);
    EXPECT_TRUE(grid->cellAt(1, 2).firstCursorPosition().block().text().isEmpty());
}

TEST(MarkdownPreviewTest, HostileShapesAreLaidOutBounded)
{
    // 100,000 nested quotes, a 1 MB table row and a 1 MB line.
    QTextDocument quotes;
    // Each '>' opens one more quote level, giving 100,000 levels around the text.
    MarkdownDocument::build(&quotes, MarkdownParser::parse(QString(100'000, u'>') + QStringLiteral(" fondo")), 13,
                            Theme::lightPalette());
    int depth = 0;
    // Depth is counted by following the first child frame down until a frame has no children.
    for (QTextFrame *frame = quotes.rootFrame(); !frame->childFrames().isEmpty(); frame = frame->childFrames().first())
        ++depth;
    EXPECT_LE(depth, MarkdownDocument::maxVisualNesting);
    EXPECT_FALSE(quotes.find(QStringLiteral("fondo")).isNull());

    const QString cell(500'000, u'x');
    QTextDocument row;
    MarkdownDocument::build(&row, MarkdownParser::parse(QStringLiteral("|a|b|\n|-|-|\n|") + cell + u'|' + cell + u'|'),
                            13, Theme::lightPalette());
    // Setting a width forces a layout, and a positive height shows that the layout finished.
    row.setTextWidth(700);
    EXPECT_GT(row.size().height(), 0);
    qsizetype longest = 0;
    for (QTextBlock block = row.begin(); block.isValid(); block = block.next())
        longest = std::max<qsizetype>(longest, block.length());
    // block.length() includes the block separator, hence the +1.
    EXPECT_LE(longest, MarkdownDocument::maxLineLength + 1);
    // Nothing is dropped: two 500,000-character cells plus the header's "a" and "b", plus one
    // separator per block, so long cells are split into shorter blocks rather than cut off.
    EXPECT_EQ(row.characterCount(), 2 * cell.size() + 2 + row.blockCount());
}

class MarkdownPreviewWidgetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        preview.resize(900, 300);
        // Each URL the preview sends out lands in opened.
        preview.onOpenLink = [this](const QUrl &url) { opened.append(url); };
        preview.show();
    }

    MarkdownPreview preview;
    QList<QUrl> opened;
};

TEST_F(MarkdownPreviewWidgetTest, AnchorsScrollWithinThePageAndOtherLinksGoOut)
{
    QString text = QStringLiteral("# Intro\n\n");
    for (int i = 0; i < 60; ++i)
        text += QStringLiteral("paragrafo %1\n\n").arg(i);
    // The 60 paragraphs push the repeated heading past the first written piece of the page, and
    // the quoted heading checks that headings inside quotes give no anchor.
    text += QStringLiteral("# Intro\n\nfine\n\n> # Citato\n");
    preview.setText(text);
    // The second heading lies past the first piece of the page; following its link writes
    // the page down to it.
    EXPECT_FALSE(preview.isPageComplete());
    // The repeated heading's anchor takes a "-1" suffix, and it does not exist yet because its
    // part of the page has not been written.
    EXPECT_FALSE(preview.anchors().contains(QStringLiteral("intro-1")));
    preview.followLink(QUrl(QStringLiteral("#intro-1")));
    const int second = preview.verticalScrollBar()->value();
    EXPECT_GT(second, 0);
    preview.completePage();
    // Only the two top-level headings give anchors.
    EXPECT_EQ(preview.anchors().keys().size(), 2);
    EXPECT_FALSE(preview.anchors().contains(QStringLiteral("citato")));
    preview.followLink(QUrl(QStringLiteral("#Intro")));
    const int first = preview.verticalScrollBar()->value();
    EXPECT_LT(first, second);
    preview.followLink(QUrl(QStringLiteral("#nessuno")));
    preview.followLink(QUrl(QStringLiteral("#citato")));
    // An unknown anchor and the quoted heading's leave the scroll position unchanged and are not
    // sent out.
    EXPECT_EQ(preview.verticalScrollBar()->value(), first);
    EXPECT_TRUE(opened.isEmpty());

    preview.followLink(QUrl(QStringLiteral("https://example.com")));
    preview.followLink(QUrl(QStringLiteral("altra.md")));
    // A web link and a relative file link both go to onOpenLink.
    EXPECT_EQ(opened.size(), 2);
}

TEST_F(MarkdownPreviewWidgetTest, ParsesOncePerTextAndKeepsTheColumnCentred)
{
    preview.setText(QStringLiteral("# A\n\ntesto"));
    preview.setText(QStringLiteral("# A\n\ntesto"));
    preview.setBaseSize(20);
    preview.resize(1200, 300);
    // Setting the same text twice and changing the base size both left the parse count at 1.
    EXPECT_EQ(preview.parseCount(), 1);
    const QTextFrameFormat root = preview.document()->rootFrame()->frameFormat();
    // At 1200 wide the text column is capped at maxColumnWidth, and the root frame's margins take
    // up the rest.
    const double column = preview.viewport()->width() - root.leftMargin() - root.rightMargin();
    EXPECT_NEAR(column, MarkdownPreview::maxColumnWidth, 1);
    preview.resize(500, 300);
    // At 500 wide the column no longer needs the cap, so the margin falls back to
    // horizontalPadding.
    EXPECT_EQ(preview.document()->rootFrame()->frameFormat().leftMargin(), MarkdownPreview::horizontalPadding);
    // A larger base size gives a larger heading.
    const QTextCursor heading = preview.document()->find(QStringLiteral("A"));
    // The heading's font is compared with the body font at base size 20.
    EXPECT_GT(heading.charFormat().font().pointSizeF(), Theme::font(20).pointSizeF());
}

} // namespace
