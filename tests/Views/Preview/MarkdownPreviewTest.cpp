#include "MarkdownStressTexts.h"
#include "QuilloryCore/Markdown/MarkdownParser.h"
#include "Views/Preview/MarkdownDocument.h"
#include "Views/Preview/MarkdownPreview.h"
#include "Model/TextDocumentRetirement.h"
#include "Model/TurnClock.h"
#include "Views/Shared/Theme.h"

#include <QAbstractEventDispatcher>
#include <QAbstractTextDocumentLayout>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QPointer>
#include <QMutex>
#include <QSemaphore>
#include <QTest>
#include <QThread>
#include <QWheelEvent>
#include <gtest/gtest.h>

namespace {

qsizetype writtenItems(const MarkdownPreview &preview);

// The page's structure in one line, block by block: each level the block sits in (">" a quote,
// "-" a list) and the markers it carries ("[•]"), then "h1:" headings, "p:" other text, "c:"
// code lines ("c[js]:" the first line of a fenced block with its language), "—" rulers, table
// rows as "|a|b|" ("th|a|b|" the header row).
QString dumpItem(const MarkdownPageItem &item)
{
    QString prefix;
    for (const MarkdownPageLevel &level : item.levels)
        prefix += level.isQuote ? u'>' : u'-';
    for (const MarkdownPageMarker &marker : item.markers)
        prefix += u'[' + marker.text + u']';
    return prefix;
}

QString dump(const QTextDocument &document, const MarkdownPagePlan &plan)
{
    QStringList parts;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const std::optional<int> index = MarkdownDocument::itemOf(block);
        if (!index.has_value())
            continue;
        const MarkdownPageItem &item = plan.items.at(*index);
        QString part = dumpItem(item);
        if (item.kind == MarkdownPageItem::Kind::rule || item.kind == MarkdownPageItem::Kind::headingRule)
            part += QStringLiteral("—");
        else if (item.kind == MarkdownPageItem::Kind::code)
            part += (item.language.isEmpty() ? QStringLiteral("c:") : QStringLiteral("c[%1]:").arg(item.language))
                    + block.text();
        else if (item.kind == MarkdownPageItem::Kind::tableRow)
            part += (item.tableRow == 0 ? QStringLiteral("th") : QString()) + QString(block.text()).replace(u'\t', u'|')
                    + u'|';
        else if (item.headingLevel > 0)
            part += QStringLiteral("h%1:").arg(item.headingLevel) + block.text();
        else
            part += QStringLiteral("p:") + block.text();
        parts.append(part);
    }
    return parts.join(u' ');
}

// The whole page of a text, written as the preview writes it.
struct Page
{
    explicit Page(const QString &markdown)
        : plan(MarkdownPagePlan::make(markdown))
    {
        MarkdownDocument::Writer writer(&document, plan, 13, Theme::lightPalette());
        while (!writer.write(MarkdownPreview::stepBudget)) {
        }
    }

    std::shared_ptr<const MarkdownPagePlan> plan;
    QTextDocument document;
};

QString page(const QString &markdown)
{
    const Page written(markdown);
    return dump(written.document, *written.plan);
}

TEST(MarkdownPreviewTest, BlocksBecomeThePageStructure)
{
    const std::pair<const char *, const char *> cases[] = {
            {"", ""},
            {"# Titolo\n\ntesto", "h1:Titolo — p:testo"},
            {"### Tre\n###### Sei", "h3:Tre h6:Sei"},
            {"riga uno\nriga due", "p:riga uno p:riga due"},
            {"a *b* `c` [d](e.md)", "p:a b c d"},
            {"```js\nlet x = 1;\n```", "c[js]:let x = 1;"},
            {"```\nnon chiuso\n\n# resta codice", "c:non chiuso c: c:# resta codice"},
            {"    rientrato", "c:rientrato"},
            {"- uno\n- due", "-[•]p:uno -[•]p:due"},
            {"3. tre\n4. quattro", "-[3.]p:tre -[4.]p:quattro"},
            {"0. zero", "-[1.]p:zero"},
            {"- [x] fatto\n- [ ] da fare", "-[\u2611]p:fatto -[\u2610]p:da fare"},
            {"-", "-[•]p:"},
            // A nested list's first line begins an item of each list.
            {"1. a\n   - b", "-[1.]p:a --[•]p:b"},
            {"- - - x", "---[•][•][•]p:x"},
            {"- 1. x", "--[•][1.]p:x"},
            {"> citato\n> ancora", ">p:citato >p:ancora"},
            {">", ">p:"},
            {"> - a\n>\n>   ```\n>   x\n>   ```", ">-[•]p:a >-c:x"},
            // Table rows sit at their level too; a short row gets its missing cells empty.
            {"> | a |\n> |---|\n> | 1 |", ">th|a| >|1|"},
            {"| a | b |\n|:--|--:|\n| *1* | 2 |\n| 3 |", "th|a|b| |1|2| |3|"},
            {"---", "—"},
            {"<script>alert(1)</script>", "p:<script>alert(1)</script>"},
            {"![gatto](gatto.png)", "p:gatto"},
    };
    for (const auto &[markdown, expected] : cases)
        EXPECT_EQ(page(QString::fromUtf8(markdown)), QString::fromUtf8(expected)) << markdown;
}

TEST(MarkdownPreviewTest, InlineStylesLinksAndCodeColours)
{
    QTextDocument document;
    MarkdownDocument::build(&document,
                            MarkdownParser::parse(u"*i* **b** ~~s~~ `c` [l](x.md)\n\n```js\nvar a\n```\n```diagram\nvar a\n```"),
                            13, Theme::lightPalette());
    const auto formatAt = [&document](const QString &text) {
        const QTextCursor found = document.find(text);
        EXPECT_FALSE(found.isNull()) << text.toStdString();
        return found.charFormat();
    };
    EXPECT_TRUE(formatAt(QStringLiteral("i")).fontItalic());
    EXPECT_GE(formatAt(QStringLiteral("b")).fontWeight(), QFont::Bold);
    EXPECT_TRUE(formatAt(QStringLiteral("s")).fontStrikeOut());
    EXPECT_TRUE(formatAt(QStringLiteral("c")).fontFixedPitch() || formatAt(QStringLiteral("c")).background().style() != Qt::NoBrush);
    const QTextCharFormat link = formatAt(QStringLiteral("l"));
    EXPECT_TRUE(link.isAnchor());
    EXPECT_EQ(link.anchorHref(), QStringLiteral("x.md"));

    // "var" is a keyword in the JavaScript block and plain in the unknown language's.
    QTextCursor first = document.find(QStringLiteral("var"));
    QTextCursor second = document.find(QStringLiteral("var"), first);
    ASSERT_FALSE(second.isNull());
    const QColor keyword = Theme::syntaxColor(SyntaxTokenKind::keyword).resolved(Theme::lightPalette());
    EXPECT_EQ(first.charFormat().foreground().color(), keyword);
    EXPECT_NE(second.charFormat().foreground().color(), keyword);
    // The language is the block's label, drawn over the code rather than written into the page.
    EXPECT_TRUE(document.find(QStringLiteral("diagram")).isNull());
}

// Where each cell of a laid-out table row begins and ends, by the tab that opens it.
QList<std::pair<double, double>> cellSpans(const QTextBlock &block)
{
    QList<std::pair<double, double>> spans;
    const QTextLine line = block.layout()->lineAt(0);
    const QString text = block.text();
    for (qsizetype tab = text.indexOf(u'\t'); tab >= 0;) {
        const qsizetype next = text.indexOf(u'\t', tab + 1);
        const qsizetype end = next < 0 ? text.size() : next;
        spans.append({line.cursorToX(int(tab + 1)), line.cursorToX(int(end))});
        tab = next;
    }
    return spans;
}

TEST(MarkdownPreviewTest, TableColumnsAlignTheirCellsAndTheRowsLineUp)
{
    // Centred, trailing, and a third column past the alignment list that reads as leading.
    MarkdownTable table;
    table.header = {QStringLiteral("a"), QStringLiteral("bb"), QStringLiteral("c")};
    table.alignments = {MarkdownTable::Alignment::center, MarkdownTable::Alignment::trailing};
    table.rows = {{QStringLiteral("1"), QStringLiteral("22222"), QStringLiteral("x")},
                  {QStringLiteral("333"), QStringLiteral("4"), QStringLiteral("cc")}};
    QTextDocument document;
    MarkdownDocument::build(&document, {MarkdownBlock::table(table)}, 13, Theme::lightPalette());
    document.setTextWidth(800);
    document.documentLayout()->documentSize();
    EXPECT_TRUE(document.rootFrame()->childFrames().isEmpty());
    QList<QList<std::pair<double, double>>> rows;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        rows.append(cellSpans(block));
    ASSERT_EQ(rows.size(), 3);
    for (const auto &row : rows) {
        ASSERT_EQ(row.size(), 3);
        EXPECT_NEAR(row[0].first + row[0].second, rows[0][0].first + rows[0][0].second, 1.5);
        EXPECT_NEAR(row[1].second, rows[0][1].second, 0.5);
        EXPECT_NEAR(row[2].first, rows[0][2].first, 0.5);
        // Columns follow each other without overlapping.
        EXPECT_LT(row[0].second, row[1].first);
        EXPECT_LT(row[1].second, row[2].first);
    }
    // The header is bold, the body is not.
    EXPECT_GE(QTextCursor(document.begin()).charFormat().fontWeight(), QFont::DemiBold);
    QTextCursor body(document.lastBlock());
    body.movePosition(QTextCursor::EndOfBlock);
    EXPECT_LT(body.charFormat().fontWeight(), QFont::DemiBold);
}

TEST(MarkdownPreviewTest, LongCellsWrapInsideTheirColumn)
{
    const QString words = QStringLiteral("parola ").repeated(200);
    Page page(QStringLiteral("| a | b |\n|---|--:|\n| ") + words + QStringLiteral(" | ") + QString(3000, u'y')
                    + QStringLiteral(" |\n| x | z |"));
    page.document.setTextWidth(800);
    page.document.documentLayout()->documentSize();
    // A block per line of the long row, each keeping its cells within their columns, so the
    // next row lines up with the header.
    const QTextBlock header = page.document.begin();
    const QTextBlock after = page.document.lastBlock();
    const auto headerSpans = cellSpans(header);
    const auto afterSpans = cellSpans(after);
    EXPECT_NEAR(afterSpans[1].second, headerSpans[1].second, 0.5);
    int lines = 0;
    for (QTextBlock block = header.next(); block != after; block = block.next()) {
        ++lines;
        ASSERT_EQ(block.layout()->lineCount(), 1);
        const auto spans = cellSpans(block);
        EXPECT_LE(spans.first().second, afterSpans[1].first);
        if (spans.size() > 1)
            EXPECT_NEAR(spans[1].second, afterSpans[1].second, 0.5);
    }
    EXPECT_GT(lines, 5);
    EXPECT_EQ(page.document.toRawText().count(QStringLiteral("parola")), 200);
    EXPECT_EQ(page.document.toRawText().count(u'y'), 3000);
}

TEST(MarkdownPreviewTest, NestingIsIndentedNotNestedAndDeepLevelsKeepTheirTextFlat)
{
    // 100,000 nested quotes and a list nested 100 deep: no table holds another, whatever the
    // depth; past the drawn limit the text stays, at the deepest drawn level.
    for (const QString &text : {QString(100'000, u'>') + QStringLiteral(" fondo"), MarkdownStressTexts::nestedList()}) {
        const Page written(text);
        EXPECT_TRUE(written.document.rootFrame()->childFrames().isEmpty());
        qsizetype deepest = 0;
        for (const MarkdownPageItem &item : written.plan->items)
            deepest = std::max(deepest, item.levels.size());
        EXPECT_EQ(deepest, MarkdownPagePlan::maxVisualNesting);
        EXPECT_FALSE(written.document.find(text.endsWith(u"fondo") ? QStringLiteral("fondo") : QStringLiteral("livello 99"))
                             .isNull());
    }
    // Each quote level indents its text by the same step.
    const Page quotes(MarkdownStressTexts::nestedQuotes(3));
    const QTextBlock deepest = quotes.document.find(QStringLiteral("parola")).block();
    EXPECT_DOUBLE_EQ(deepest.blockFormat().leftMargin(),
                     3 * (MarkdownDocument::quoteBarWidth + MarkdownDocument::quoteGap));
}

TEST(MarkdownPreviewTest, LongLinesAndLargeTablesBecomeBoundedPieces)
{
    // A 1 MB table row and a 1 MB line: no block holds more than a piece of a line, and no text
    // is lost.
    const QString cell(500'000, u'x');
    const Page row(QStringLiteral("|a|b|\n|-|-|\n|") + cell + u'|' + cell + u'|');
    qsizetype longest = 0;
    for (QTextBlock block = row.document.begin(); block.isValid(); block = block.next())
        longest = std::max<qsizetype>(longest, block.text().count(u'x'));
    EXPECT_LE(longest, MarkdownPagePlan::maxLineLength + 1);
    EXPECT_EQ(row.document.toRawText().count(u'x'), 2 * cell.size());

    // A long table's rows share a few blocks, a line each, in order, their columns alike; the
    // page has no frame but its own.
    const Page table(MarkdownStressTexts::largeTable(1000));
    EXPECT_TRUE(table.document.rootFrame()->childFrames().isEmpty());
    EXPECT_LE(table.document.blockCount(), 3 + 1000 / MarkdownDocument::maxRowsPerBlock);
    const QList<QTextOption::Tab> columns = table.document.begin().blockFormat().tabPositions();
    EXPECT_EQ(columns.size(), 2);
    int expected = 0;
    for (QTextBlock block = table.document.begin().next(); block.isValid(); block = block.next()) {
        EXPECT_EQ(block.blockFormat().tabPositions(), columns);
        const QStringList lines = block.text().split(QChar::LineSeparator);
        EXPECT_EQ(MarkdownDocument::itemCount(block), lines.size());
        for (const QString &line : lines)
            EXPECT_EQ(line, QStringLiteral("\t%1\tx").arg(expected++));
    }
    EXPECT_EQ(expected, 1000);
    // A column is as wide as its widest cell however far down: a longer number there is not
    // broken across lines.
    const Page late(QStringLiteral("|n|\n|-|\n") + QStringLiteral("|1|\n").repeated(2000) + QStringLiteral("|1234567|\n"));
    EXPECT_FALSE(late.document.find(QStringLiteral("1234567")).isNull());

    // A table wider than can be drawn shows its last columns' text in its last column.
    const Page wide(QStringLiteral("|") + QStringLiteral("h|").repeated(300) + QStringLiteral("\n|")
                    + QStringLiteral("-|").repeated(300) + QStringLiteral("\n|") + QStringLiteral("c|").repeated(299)
                    + QStringLiteral("fine|"));
    const QTextBlock last = wide.document.lastBlock();
    EXPECT_EQ(last.blockFormat().tabPositions().size(), MarkdownPagePlan::maxTableColumns);
    EXPECT_EQ(last.blockFormat().tabPositions().size(), MarkdownPagePlan::maxTableColumns);
    EXPECT_TRUE(last.text().endsWith(QStringLiteral("| fine")));
}

class MarkdownPreviewWidgetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        preview.resize(900, 300);
        QObject::connect(&preview, &MarkdownPreview::openLinkRequested, [this](const QUrl &url) { opened.append(url); });
        preview.show();
    }

    MarkdownPreview preview;
    QList<QUrl> opened;
};

TEST_F(MarkdownPreviewWidgetTest, AnchorsScrollWithinThePageAndOtherLinksGoOut)
{
    QString text = QStringLiteral("# Intro\n\n");
    for (int i = 0; i < 600; ++i)
        text += QStringLiteral("paragrafo %1\n\n").arg(i);
    text += QStringLiteral("# Intro\n\nfine\n\n> # Citato\n");
    preview.setText(text);
    // The second heading lies past the first piece of the page; following its link scrolls
    // there once it is written.
    EXPECT_FALSE(preview.isPageComplete());
    EXPECT_FALSE(preview.anchors().contains(QStringLiteral("intro-1")));
    preview.followLink(QUrl(QStringLiteral("#intro-1")));
    EXPECT_EQ(preview.verticalScrollBar()->value(), 0);
    preview.completePage();
    const int second = preview.verticalScrollBar()->value();
    EXPECT_GT(second, 0);
    EXPECT_EQ(preview.anchors().keys().size(), 2);
    EXPECT_FALSE(preview.anchors().contains(QStringLiteral("citato")));
    preview.followLink(QUrl(QStringLiteral("#Intro")));
    const int first = preview.verticalScrollBar()->value();
    EXPECT_LT(first, second);
    preview.followLink(QUrl(QStringLiteral("#nessuno")));
    preview.followLink(QUrl(QStringLiteral("#citato")));
    EXPECT_EQ(preview.verticalScrollBar()->value(), first);
    EXPECT_TRUE(opened.isEmpty());

    preview.followLink(QUrl(QStringLiteral("https://example.com")));
    preview.followLink(QUrl(QStringLiteral("altra.md")));
    EXPECT_EQ(opened.size(), 2);
}

TEST_F(MarkdownPreviewWidgetTest, ParsesOncePerTextAndKeepsTheColumnCentred)
{
    preview.setText(QStringLiteral("# A\n\ntesto"));
    preview.setText(QStringLiteral("# A\n\ntesto"));
    preview.setBaseSize(20);
    preview.resize(1200, 300);
    EXPECT_EQ(preview.parseCount(), 1);
    const auto column = [this] {
        const QTextFrameFormat root = preview.document()->rootFrame()->frameFormat();
        return preview.viewport()->width() - root.leftMargin() - root.rightMargin();
    };
    EXPECT_NEAR(column(), MarkdownPreview::maxColumnWidth, 1);
    preview.resize(500, 300);
    EXPECT_EQ(preview.document()->rootFrame()->frameFormat().leftMargin(), MarkdownPreview::horizontalPadding);
    // A larger base size gives a larger heading.
    const QTextCursor heading = preview.document()->find(QStringLiteral("A"));
    EXPECT_GT(heading.charFormat().font().pointSizeF(), Theme::font(20).pointSizeF());

    preview.resize(1200, 300);
    // So are the pages of long texts, whose plans arrive from the background (the second one
    // with no change of width around it).
    const QString longText = MarkdownStressTexts::prose(4 * MarkdownPreview::immediatePlanLimit);
    for (const QString &text : {longText, longText + QStringLiteral("\n\naltro")}) {
        preview.setText(text);
        while (preview.isPlanning())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        EXPECT_NEAR(column(), MarkdownPreview::maxColumnWidth, 1);
    }
}

// Items are written in order, some as several blocks.
qsizetype writtenItems(const MarkdownPreview &preview)
{
    for (QTextBlock block = preview.document()->lastBlock(); block.isValid(); block = block.previous()) {
        const std::optional<int> item = MarkdownDocument::itemOf(block);
        if (item.has_value())
            return *item + 1;
    }
    return 0;
}

// Writes the page of text step by step as the event loop would, for at most maxSteps steps; every
// step holds at most the step's budget of work, or a single item that is itself bounded.
void expectBoundedSteps(MarkdownPreview &preview, const QString &text, int maxSteps)
{
    QSignalSpy started(&preview, &MarkdownPreview::pageStarted);
    preview.setText(text);
    if (preview.isPlanning()) {
        ASSERT_TRUE(started.wait(60'000));
    }
    const MarkdownPagePlan *plan = preview.plan();
    ASSERT_NE(plan, nullptr);
    qsizetype total = 0;
    for (const MarkdownPageItem &item : plan->items) {
        total += item.cost;
        if (item.kind == MarkdownPageItem::Kind::tableRow) {
            qsizetype characters = 0;
            for (const QList<MarkdownPageRun> &cell : item.cells) {
                for (const MarkdownPageRun &run : cell)
                    characters += run.text.size();
            }
            EXPECT_LE(characters, MarkdownPagePlan::maxLineLength + MarkdownPagePlan::maxTableColumns);
        } else {
            EXPECT_LE(item.cost, MarkdownPagePlan::maxLineLength + 1);
        }
    }
    qsizetype before = 0;
    const auto expectStepBounded = [&] {
        EXPECT_TRUE(preview.lastStepCost() <= MarkdownPreview::stepBudget || before + 1 == writtenItems(preview))
                << preview.lastStepCost() << " " << before << " " << writtenItems(preview);
        before = writtenItems(preview);
    };
    // The first piece, and any the event loop wrote while the plan was awaited.
    before = writtenItems(preview);
    int steps = 1;
    while (steps < maxSteps && !preview.isPageComplete()) {
        preview.writeStep();
        expectStepBounded();
        ++steps;
    }
    if (total > MarkdownPreview::stepBudget && plan->items.size() > 1)
        EXPECT_GT(steps, 1);
}

TEST_F(MarkdownPreviewWidgetTest, EveryHostileNoteIsWrittenInBoundedSteps)
{
    for (const auto &[name, text] : MarkdownStressTexts::hostile()) {
        SCOPED_TRACE(name);

        expectBoundedSteps(preview, text, 20);
    }
    // Small pages are written whole at once, and the deep ones keep their deepest text.
    preview.setText(MarkdownStressTexts::nestedQuotes());
    EXPECT_TRUE(preview.isPageComplete());
    EXPECT_FALSE(preview.document()->find(QStringLiteral("parola")).isNull());
}

TEST_F(MarkdownPreviewWidgetTest, AZoomStepWritesThePageWithinEachWaitsBudget)
{
    // A long list, planned at once: items of 9 characters, a block each.
    QString text;
    for (int item = 0; item < 1500; ++item)
        text += QStringLiteral("- voce %1\n").arg(item, 4, 10, QLatin1Char('0'));
    preview.setText(text);
    preview.completePage();
    const qsizetype items = preview.plan()->items.size();
    for (int turn = 0; turn < 3; ++turn)
        QCoreApplication::processEvents();
    // Every block written into a page of the preview costs a tenth of a millisecond.
    qsizetype blocks = 0;
    QHash<const QTextDocument *, int> counted;
    TurnClock::setClockForTesting([&] {
        // Pages freed since are forgotten: a new one may take a freed one's address.
        QHash<const QTextDocument *, int> pages;
        for (const QTextDocument *page : preview.findChildren<QTextDocument *>(Qt::FindDirectChildrenOnly)) {
            blocks += std::max(0, page->blockCount() - counted.value(page));
            pages.insert(page, page->blockCount());
        }
        counted = pages;
        return std::chrono::microseconds(100 * blocks);
    });
    const qsizetype perBudget = MarkdownPreview::turnBudget / std::chrono::microseconds(100);
    const qsizetype perPiece = MarkdownPreview::pieceBudget / 9 + 1;

    // A wait's first zoom step writes its share, then a second step in the same wait a piece.
    preview.setBaseSize(20);
    EXPECT_GE(writtenItems(preview), perBudget - perPiece);
    EXPECT_LE(writtenItems(preview), perBudget + perPiece);
    preview.setBaseSize(22);
    EXPECT_LE(writtenItems(preview), perPiece);
    // Each later turn writes within the budget until the page is whole.
    int turns = 0;
    while (!preview.isPageComplete() && turns < 1000) {
        const qsizetype before = writtenItems(preview);
        QCoreApplication::processEvents();
        EXPECT_LE(writtenItems(preview) - before, perBudget + perPiece);
        ++turns;
    }
    TurnClock::setClockForTesting(nullptr);
    EXPECT_TRUE(preview.isPageComplete());
    EXPECT_EQ(writtenItems(preview), items);
    EXPECT_GT(turns, items / (perBudget + perPiece));
}

TEST_F(MarkdownPreviewWidgetTest, AWidthChangeLaysALongPageOutAgainInStepsKeepingTheTextOnShow)
{
    const QString text = MarkdownStressTexts::prose(4 * MarkdownPreview::relayoutLimit);
    const auto showComplete = [&] {
        preview.setText(text);
        QSignalSpy started(&preview, &MarkdownPreview::pageStarted);
        if (preview.isPlanning()) {
            ASSERT_TRUE(started.wait(60'000));
        }
        preview.completePage();
        QScrollBar *bar = preview.verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
    };
    const QTextDocument *page = preview.document();
    const auto topBlock = [&] { return page->findBlock(preview.cursorForPosition(QPoint(0, 0)).position()).blockNumber(); };

    showComplete();
    page = preview.document();
    const int shown = topBlock();
    preview.resize(600, 300);
    ASSERT_TRUE(preview.isRelayingOut());
    // One step lays out a piece, never the page down to its end.
    EXPECT_TRUE(preview.writeStep());
    EXPECT_EQ(page->lastBlock().layout()->lineCount(), 0);
    int steps = 1;
    while (preview.writeStep())
        ++steps;
    EXPECT_GT(steps, 2);
    EXPECT_TRUE(preview.isPageComplete());
    EXPECT_GT(page->lastBlock().layout()->lineCount(), 0);
    EXPECT_EQ(topBlock(), shown);
    // Laid out again inside the new column.
    const QRectF first = page->documentLayout()->blockBoundingRect(page->firstBlock());
    EXPECT_EQ(first.left(), page->rootFrame()->frameFormat().leftMargin());
    EXPECT_EQ(first.top(), MarkdownPreview::verticalPadding);

    // A new note's page stops the relayout of the old one.
    preview.resize(900, 300);
    ASSERT_TRUE(preview.isRelayingOut());
    preview.setText(QStringLiteral("# Altra nota"));
    EXPECT_FALSE(preview.isRelayingOut());
    EXPECT_TRUE(preview.isPageComplete());
}

TEST_F(MarkdownPreviewWidgetTest, CopyingTableRowsGivesTheirCellsATabBetweenAndALinePerRow)
{
    const QString words = QStringLiteral("parola ").repeated(100).trimmed();
    preview.setText(QStringLiteral("prima\n\n| a | **b** |\n|--:|:-:|\n| ") + words + QStringLiteral(" | 2 |\n| 3 |  |\n\ndopo"));
    preview.completePage();
    preview.selectAll();
    preview.copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(),
              QStringLiteral("prima\na\tb\n") + words + QStringLiteral("\t2\n3\t\ndopo"));
    // Within one line of a row, what is selected, without the tab that opens the row.
    QTextCursor cursor = preview.document()->find(QStringLiteral("3"));
    cursor.movePosition(QTextCursor::StartOfBlock);
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    preview.setTextCursor(cursor);
    preview.copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("3"));

    // Rows of one line share a block, a line each: they copy alike, whole across rows, and as
    // selected within one of them.
    preview.setText(QStringLiteral("| a | b |\n|-|-|\n| 1 | uno |\n| 2 | due |\n| 3 | tre |\n| 4 | quattro |"));
    preview.completePage();
    ASSERT_GT(MarkdownDocument::itemCount(preview.document()->find(QStringLiteral("due")).block()), 1);
    preview.selectAll();
    preview.copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("a\tb\n1\tuno\n2\tdue\n3\ttre\n4\tquattro"));
    cursor = preview.document()->find(QStringLiteral("due"));
    preview.setTextCursor(cursor);
    preview.copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("due"));
    cursor.setPosition(preview.document()->find(QStringLiteral("uno")).selectionEnd());
    cursor.setPosition(preview.document()->find(QStringLiteral("tre")).selectionStart(), QTextCursor::KeepAnchor);
    preview.setTextCursor(cursor);
    preview.copy();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("1\tuno\n2\tdue\n3\ttre"));
}

TEST_F(MarkdownPreviewWidgetTest, ALongCodeLineScrollsInsideItsBlockNotThePage)
{
    preview.setText(QStringLiteral("```js\nvar riga = \"") + QString(3000, u'x') + QStringLiteral("\";\n```\n\ndopo"));
    preview.completePage();
    EXPECT_EQ(preview.horizontalScrollBar()->maximum(), 0);
    const QTextBlock code = preview.document()->find(QStringLiteral("riga")).block();
    const QRectF rect = preview.document()->documentLayout()->blockBoundingRect(code);
    const QPointF inside(preview.viewport()->width() / 2.0, rect.center().y() - preview.verticalScrollBar()->value());
    const auto wheel = [&](QPoint delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWheelEvent event(inside, preview.viewport()->mapToGlobal(inside), QPoint(), delta, Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(preview.viewport(), &event);
    };
    wheel(QPoint(-240, 0));
    const double scrolled = preview.sidewaysScroll(0);
    EXPECT_GT(scrolled, 0);
    wheel(QPoint(0, -240), Qt::ShiftModifier);
    EXPECT_GT(preview.sidewaysScroll(0), scrolled);
    // It stops at the end of the line and at its start.
    for (int i = 0; i < 500; ++i)
        wheel(QPoint(-2400, 0));
    const double end = preview.sidewaysScroll(0);
    wheel(QPoint(-2400, 0));
    EXPECT_EQ(preview.sidewaysScroll(0), end);
    EXPECT_LT(end, 3000 * 20);
    for (int i = 0; i < 500; ++i)
        wheel(QPoint(2400, 0));
    EXPECT_EQ(preview.sidewaysScroll(0), 0);
    EXPECT_EQ(preview.horizontalScrollBar()->value(), 0);
}

} // namespace

namespace {

// A child of a page that notes the thread the page is freed on.
class FreedOn final : public QObject
{
public:
    FreedOn(QObject *page, QThread **thread)
        : QObject(page)
        , m_thread(thread)
    {
    }
    ~FreedOn() override { *m_thread = QThread::currentThread(); }

private:
    QThread **m_thread;
};

// Holds the thread that frees retired documents inside one document's end until it goes: a page
// handed over meanwhile waits behind it, as it was handed over.
class HeldRetirement final
{
public:
    HeldRetirement()
    {
        auto *document = new QTextDocument;
        new Gate(document, m_entered, m_release);
        TextDocumentRetirement::retire(document);
        m_entered->acquire();
    }
    ~HeldRetirement()
    {
        m_release->release();
        TextDocumentRetirement::waitForRetired();
    }
    Q_DISABLE_COPY_MOVE(HeldRetirement)

private:
    class Gate final : public QObject
    {
    public:
        Gate(QObject *document, std::shared_ptr<QSemaphore> entered, std::shared_ptr<QSemaphore> release)
            : QObject(document)
            , m_entered(std::move(entered))
            , m_release(std::move(release))
        {
        }
        ~Gate() override
        {
            m_entered->release();
            m_release->acquire();
        }

    private:
        std::shared_ptr<QSemaphore> m_entered;
        std::shared_ptr<QSemaphore> m_release;
    };

    std::shared_ptr<QSemaphore> m_entered = std::make_shared<QSemaphore>();
    std::shared_ptr<QSemaphore> m_release = std::make_shared<QSemaphore>();
};

// The warnings Qt writes about timers and threads, from any thread, while it lives.
class ThreadWarnings final
{
public:
    ThreadWarnings() { s_previous = qInstallMessageHandler(&ThreadWarnings::note); }
    ~ThreadWarnings() { qInstallMessageHandler(s_previous); }
    Q_DISABLE_COPY_MOVE(ThreadWarnings)
    QStringList taken() const
    {
        const QMutexLocker lock(&s_mutex);
        return std::exchange(s_messages, {});
    }

private:
    static void note(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if ((type == QtWarningMsg || type == QtCriticalMsg)
            && (message.contains(u"timer", Qt::CaseInsensitive) || message.contains(u"thread", Qt::CaseInsensitive))) {
            const QMutexLocker lock(&s_mutex);
            s_messages.append(message);
        }
        s_previous(type, context, message);
    }

    static inline QtMessageHandler s_previous = nullptr;
    static inline QMutex s_mutex;
    static inline QStringList s_messages;
};

// The blocks of a page whose lines are laid out.
int blocksWithLines(const QTextDocument &page)
{
    int count = 0;
    for (QTextBlock block = page.firstBlock(); block.isValid(); block = block.next())
        count += block.layout()->lineCount() > 0 ? 1 : 0;
    return count;
}

} // namespace

// Freeing a long page's blocks, their lines and formats held the window for 50-210 ms: a page
// replaced by a new one (another text size) and the page of a preview that closes, also while Qt
// still lays it out after a resize, go to another thread whole, and Qt's layout timers stop here.
TEST(MarkdownPreviewTest, ReplacedAndClosedPagesAreFreedOffTheWindowsThreadLinesAndAll)
{
    enum class End { replacedByAZoomStep, closed, closedWhileLaidOutAgain };
    QString list;
    for (int i = 0; i < 2000; ++i)
        list += QStringLiteral("- voce %1 **in grassetto**\n").arg(i);
    ASSERT_GT(list.size(), MarkdownPreview::relayoutLimit);
    for (const End end : {End::replacedByAZoomStep, End::closed, End::closedWhileLaidOutAgain}) {
        SCOPED_TRACE(int(end));
        const ThreadWarnings warnings;
        QThread *freedOn = nullptr;
        {
            auto preview = std::make_unique<MarkdownPreview>();
            preview->resize(900, 300);
            preview->show();
            preview->setText(list);
            QSignalSpy started(preview.get(), &MarkdownPreview::pageStarted);
            ASSERT_TRUE(started.wait(60'000));
            preview->completePage();
            const QPointer<QTextDocument> page = preview->document();
            new FreedOn(page, &freedOn);
            const int laidOut = blocksWithLines(*page);
            ASSERT_EQ(laidOut, page->blockCount());

            const HeldRetirement held;
            switch (end) {
            case End::replacedByAZoomStep:
                preview->setBaseSize(20);
                ASSERT_TRUE(QTest::qWaitFor([&] { return !page->parent(); }));
                break;
            case End::closed:
                preview.reset();
                break;
            case End::closedWhileLaidOutAgain: {
                preview->resize(600, 300);
                ASSERT_TRUE(preview->isRelayingOut());
                // Qt's layout goes on through the page on a timer of its own.
                ASSERT_FALSE(QAbstractEventDispatcher::instance()->registeredTimers(page->documentLayout()).isEmpty());
                preview.reset();
                break;
            }
            }
            ASSERT_TRUE(page);
            EXPECT_EQ(page->thread(), nullptr);
            // Handed over and not freed yet: nothing of it was freed here. The relayout had
            // dropped most lines already.
            if (end != End::closedWhileLaidOutAgain)
                EXPECT_EQ(blocksWithLines(*page), laidOut);
        }
        ASSERT_NE(freedOn, nullptr);
        EXPECT_NE(freedOn, QThread::currentThread());
        // A timer stopped from another thread, or one left to fire at a page that is gone, says so.
        EXPECT_EQ(warnings.taken(), QStringList());
    }
}

// A paint while a long page is laid out again after a width change looked for the first block
// on screen by asking blocks across the whole page for their place, which laid the page out
// down to the middle at once: 265-316 ms of a resize over a list of 19,000 items.
TEST_F(MarkdownPreviewWidgetTest, APaintWhileThePageIsLaidOutAgainLaysOutNoMoreThanTheScreen)
{
    QString list;
    for (int i = 0; i < 6000; ++i)
        list += QStringLiteral("- voce %1 **in grassetto**\n").arg(i);
    preview.setText(list);
    QSignalSpy started(&preview, &MarkdownPreview::pageStarted);
    ASSERT_TRUE(started.wait(60'000));
    preview.completePage();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&preview));
    const QTextDocument *page = preview.document();

    preview.resize(600, 300);
    ASSERT_TRUE(preview.isRelayingOut());
    // The first step lays out more than the screen at the top, which then shows again.
    ASSERT_TRUE(preview.writeStep());
    const int laidOut = blocksWithLines(*page);
    ASSERT_LT(laidOut, page->blockCount() / 4);
    preview.viewport()->repaint();
    EXPECT_LE(blocksWithLines(*page), laidOut + 20);
    EXPECT_TRUE(preview.isRelayingOut());
}
