/*
 * Tests the block Markdown parser: lines, headings, rules, fenced and indented code, quotes,
 * lists, task items and tables. Each case is one input line compared with a compact picture built
 * by the local describe helpers. Later tests cover structural equality and shared copies, the
 * nesting bound, bounded work on hostile input, the table cell budget and cancellation through an
 * atomic flag. Deep trees built by hand must compare and be destroyed without recursing.
 */
#include "QuilloryCore/Markdown/MarkdownParser.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace {

// A compact picture of a block list, so that a case reads as (input, expected) on one line:
// H2(text) heading, P(text) paragraph, C[lang](text) code, Q{...} quote, R rule,
// UL{...}/OL3{...} bullet and ordered (start 3) lists of I{...}, I[ ]{...}, I[x]{...} items,
// T[header|cells][alignments l c r][row|cells]... table. A line break inside a text is "⏎".
QString describe(const QList<MarkdownBlock> &blocks);

// The argument is const, so replace works on a local copy.
QString escaped(const QString &text)
{
    QString result = text;
    return result.replace(u'\n', u'⏎');
}

QString describe(const MarkdownBlock &block)
{
    // Quotes and lists recurse through the list overload. Only this helper recurses, not the
    // parser, and the parser's nesting bound keeps the depth it sees small.
    switch (block.kind()) {
    case MarkdownBlock::Kind::heading:
        return QStringLiteral("H%1(%2)").arg(block.level()).arg(escaped(block.text()));
    case MarkdownBlock::Kind::paragraph:
        return QStringLiteral("P(%1)").arg(escaped(block.text()));
    case MarkdownBlock::Kind::code:
        return QStringLiteral("C%1(%2)")
            .arg(block.language() ? u'[' + *block.language() + u']' : QString(), escaped(block.text()));
    case MarkdownBlock::Kind::quote:
        return u"Q{"_qs + describe(block.blocks()) + u'}';
    case MarkdownBlock::Kind::list: {
        const MarkdownList &list = block.list();
        QStringList items;
        for (const MarkdownListItem &item : list.items) {
            // An absent checked state prints nothing, so plain items and task items differ in the
            // picture.
            const QString state = !item.checked ? QString() : *item.checked ? u"[x]"_qs : u"[ ]"_qs;
            items.append(u'I' + state + u'{' + describe(item.blocks) + u'}');
        }
        const QString kind = list.ordered ? u"OL"_qs + QString::number(list.start) : u"UL"_qs;
        return kind + u'{' + items.join(u' ') + u'}';
    }
    case MarkdownBlock::Kind::table: {
        const MarkdownTable &table = block.table();
        QStringList alignments;
        // Any alignment other than leading or center prints as "r".
        for (MarkdownTable::Alignment alignment : table.alignments)
            alignments.append(alignment == MarkdownTable::Alignment::leading  ? u"l"_qs
                              : alignment == MarkdownTable::Alignment::center ? u"c"_qs
                                                                              : u"r"_qs);
        QString result = u"T["_qs + table.header.join(u'|') + u"]["_qs + alignments.join(u',') + u']';
        for (const QList<QString> &row : table.rows)
            result += u'[' + row.join(u'|') + u']';
        return result;
    }
    case MarkdownBlock::Kind::rule:
        return u"R"_qs;
    }
    // Reached only for a kind value outside the enumerators.
    return {};
}

QString describe(const QList<MarkdownBlock> &blocks)
{
    QStringList parts;
    for (const MarkdownBlock &block : blocks)
        parts.append(describe(block));
    return parts.join(u' ');
}

struct Case
{
    const char *input;
    const char *expected;
};

// Taking the array by reference lets N be deduced, so each test can pass its local case table
// directly.
template<std::size_t N>
void expectParses(const Case (&cases)[N])
{
    for (const Case &c : cases) {
        const QString input = QString::fromUtf8(c.input);
        // Both sides go through std::string, so a failure shows readable text.
        EXPECT_EQ(describe(MarkdownParser::parse(input)).toStdString(), c.expected) << c.input;
    }
}

} // namespace

// Readable failures: gtest finds this through the type's namespace.
void PrintTo(const MarkdownBlock &block, std::ostream *out)
{
    *out << describe(block).toStdString();
}

TEST(MarkdownParser, LinesAndLeadingTabs)
{
    // Tabs advance to the next multiple of four columns. In "    \tx" the four spaces open the
    // code block and the tab, from column 4 to 8, stays as four spaces of content. Both "\r\n" and
    // a lone "\r" end a line.
    const Case cases[] = {
        {"", ""},
        {"\n\n\r\n \t\n", ""},
        {"a\r\nb\rc", "P(a⏎b⏎c)"},
        {"\tx", "C(x)"},
        {"  \tx", "C(x)"},
        {" \t- x", "UL{I{P(x)}}"},
        {"    \tx", "C(    x)"},
        {"a\tb", "P(a\tb)"},
    };
    expectParses(cases);
}

TEST(MarkdownParser, HeadingsAndRules)
{
    // A setext underline may be one "-" and turns every line of the paragraph above into the
    // heading. An underline indented four spaces is only a continuation line. "#" needs a space
    // after it (a tab does not count), and a closing run of "#" needs a space before it.
    const Case cases[] = {
        {"Title\n---", "H2(Title)"},
        {"Title\n===", "H1(Title)"},
        {"a\nb\n-", "H2(a⏎b)"},
        {"a\n    ---", "P(a⏎---)"},
        {"a\n   === ", "H1(a)"},
        {"---", "R"},
        {"- - -", "R"},
        {"***", "R"},
        {"_ _ _", "R"},
        {"   ---", "R"},
        {"--", "P(--)"},
        {"-\t-\t-", "P(-\t-\t-)"},
        {"#Title", "P(#Title)"},
        {"#\tTitle", "P(#\tTitle)"},
        {"####### x", "P(####### x)"},
        {"###### x", "H6(x)"},
        {"# Title ##", "H1(Title)"},
        {"# Title\t##  ", "H1(Title)"},
        {"# Title#", "H1(Title#)"},
        {"# a # b", "H1(a # b)"},
        {"#", "H1()"},
        {"## ###", "H2()"},
        {"   # a", "H1(a)"},
        {"    # a", "C(# a)"},
    };
    expectParses(cases);
}

TEST(MarkdownParser, FencedAndIndentedCode)
{
    // A closing fence has to use the same character, be at least as long and carry nothing after
    // it. A backtick fence whose info string holds a backtick is not a fence, and only the first
    // word of the info string becomes the language. The fence's own indent is removed from each
    // content line, and an unclosed fence runs to the end. Indented code drops trailing blank
    // lines but keeps inner ones.
    const Case cases[] = {
        {"```js run\nx\n```", "C[js](x)"},
        {"~~~\nx\n```", "C(x⏎```)"},
        {"````\nx\n```\n````", "C(x⏎```)"},
        {"```\nx\n`````  ", "C(x)"},
        {"```\nx\n``` y", "C(x⏎``` y)"},
        {"```\n\nx\n", "C(⏎x⏎)"},
        {"```\n```", "C()"},
        {"``` a`b\nx", "P(``` a`b⏎x)"},
        {"~~~ a`b\nx\n~~~", "C[a`b](x)"},
        {"  ```\n x\n   y\n  ```", "C(x⏎ y)"},
        {"``\nx", "P(``⏎x)"},
        {"    a\n\n    b\n\n", "C(a⏎⏎b)"},
        {"    a\n      b\nc", "C(a⏎  b) P(c)"},
    };
    expectParses(cases);
}

TEST(MarkdownParser, Quotes)
{
    // A line without ">" continues the quote's paragraph lazily but cannot extend an empty quote.
    // A blank line between quotes makes two quotes, and a list or heading ends the quote.
    const Case cases[] = {
        {"> a\nb", "Q{P(a⏎b)}"},
        {">\nb", "Q{} P(b)"},
        {"> a\n- b", "Q{P(a)} UL{I{P(b)}}"},
        {"    > a", "C(> a)"},
        {"> a\n>\n> b", "Q{P(a) P(b)}"},
        {"> a\n\n> b", "Q{P(a)} Q{P(b)}"},
        {">> a\n> b", "Q{Q{P(a⏎b)}}"},
        {"> # T\n> ---", "Q{H1(T) R}"},
        {"> a\n# b", "Q{P(a)} H1(b)"},
    };
    expectParses(cases);
}

TEST(MarkdownParser, Lists)
{
    // Start numbers allow up to nine digits and leading zeros, and a start of 0 is read as 1. A
    // marker needs a space after it, not a tab. A change of bullet character or of "." and ")"
    // keeps the same list, while switching between bullets and numbers starts a new one. A task
    // box needs x, X or a space, followed by a space or the end of the line.
    const Case cases[] = {
        {"1. a\n2. b", "OL1{I{P(a)} I{P(b)}}"},
        {"3) a", "OL3{I{P(a)}}"},
        {"0. a", "OL1{I{P(a)}}"},
        {"007. a", "OL7{I{P(a)}}"},
        {"123456789. a", "OL123456789{I{P(a)}}"},
        {"1234567890. a", "P(1234567890. a)"},
        {"-a", "P(-a)"},
        {"1.a", "P(1.a)"},
        {"-\tx", "P(-\tx)"},
        {"-", "UL{I{}}"},
        {"- a\n* b\n+ c", "UL{I{P(a)} I{P(b)} I{P(c)}}"},
        {"1. a\n2) b", "OL1{I{P(a)} I{P(b)}}"},
        {"- a\n1. b", "UL{I{P(a)}} OL1{I{P(b)}}"},
        {"- a\n\n- b", "UL{I{P(a)} I{P(b)}}"},
        {"- a\n\n  b", "UL{I{P(a) P(b)}}"},
        {"- a\n\nb", "UL{I{P(a)}} P(b)"},
        {"- a\nb", "UL{I{P(a⏎b)}}"},
        {"- a\n  - b", "UL{I{P(a) UL{I{P(b)}}}}"},
        {"- a\n - b", "UL{I{P(a)} I{P(b)}}"},
        {"-     x", "UL{I{C(x)}}"},
        {"    - x", "UL{I{P(x)}}"},
        {"- a\n\n\n  b", "UL{I{P(a) P(b)}}"},
        {"- a\n> b", "UL{I{P(a)}} Q{P(b)}"},
        {"-\nb", "UL{I{}} P(b)"},
        {"- ```\n  x\n  ```", "UL{I{C(x)}}"},
        {"1. a\n   1. b\n2. c", "OL1{I{P(a) OL1{I{P(b)}}} I{P(c)}}"},
        {"- [ ] a", "UL{I[ ]{P(a)}}"},
        {"- [X] a", "UL{I[x]{P(a)}}"},
        {"- [ ]a", "UL{I{P([ ]a)}}"},
        {"- [x]", "UL{I[x]{}}"},
        {"- [y] a", "UL{I{P([y] a)}}"},
        {"2. [x] a\n3. b", "OL2{I[x]{P(a)} I{P(b)}}"},
    };
    expectParses(cases);
}

TEST(MarkdownParser, Tables)
{
    // Extra cells in a row are dropped and missing ones become empty. The delimiter row must have
    // as many cells as the header, and each must be dashes with optional colons. A row goes on
    // until a blank line or a line with no pipe, so "- x | y" is still a row.
    const Case cases[] = {
        {"| a | b |\n|:--|--:|\n| 1 | 2 | 3 |\n| 4 |", "T[a|b][l,r][1|2][4|]"},
        {"a \\| b | c\n-|-", "T[a | b|c][l,l]"},
        {"a|b\n:-:|-:\n", "T[a|b][c,r]"},
        {"a | b\n|- -|-|", "P(a | b⏎|- -|-|)"},
        {"a|b\n-|-|-", "P(a|b⏎-|-|-)"},
        {"a|b\n-|", "P(a|b⏎-|)"},
        {"a|b\n-|-\n1|2\n\nx", "T[a|b][l,l][1|2] P(x)"},
        {"a|b\n-|-\n1|2\nplain", "T[a|b][l,l][1|2] P(plain)"},
        {"a|b\n-|-\n- x | y", "T[a|b][l,l][- x|y]"},
        {"|a\\|\n|-|", "T[a|][l]"},
        {"x\n|a|\n|-|", "P(x) T[a][l]"},
        {"    a|b\n    -|-", "T[a|b][l,l]"},
    };
    expectParses(cases);
}

TEST(MarkdownParser, ParagraphsEndAtBlockStarts)
{
    // An indented line continues a paragraph rather than opening code, and each line is trimmed. A
    // numbered item can interrupt a paragraph even when it does not start at 1.
    const Case cases[] = {
        {"a\n    b", "P(a⏎b)"},
        {"  a  \n  b  ", "P(a⏎b)"},
        {"a\n> b", "P(a) Q{P(b)}"},
        {"a\n# b", "P(a) H1(b)"},
        {"a\n```", "P(a) C()"},
        {"a\n- b", "P(a) UL{I{P(b)}}"},
        {"a\n7. b", "P(a) OL7{I{P(b)}}"},
        {"a\n***", "P(a) R"},
        {"a\n\nb", "P(a) P(b)"},
    };
    expectParses(cases);
}

// A marker that carries a combining mark is another character and opens nothing.
TEST(MarkdownParser, MarkersAreWholeCharacters)
{
    const Case cases[] = {
        {"-\u0301 x", "P(-\u0301 x)"},
        {"#\u0301 x", "P(#\u0301 x)"},
        {">\u0301 a", "P(>\u0301 a)"},
        {"1\u0301. a", "P(1\u0301. a)"},
        {"``\u0301`\nx", "P(``\u0301`⏎x)"},
        {"```\nx\n``\u0301`", "C(x⏎``\u0301`)"},
        {"- [x\u0301] a", "UL{I{P([x\u0301] a)}}"},
        {"--\u0301-", "P(--\u0301-)"},
        {"a|b\n-|-\u0301", "P(a|b⏎-|-\u0301)"},
        {"-  \u0301x", "UL{I{P(\u0301x)}}"},
        {"# a #\u0301", "H1(a #\u0301)"},
    };
    expectParses(cases);
}

TEST(MarkdownParser, EqualityIsStructuralAndCopiesShareSubtrees)
{
    // The input mixes a quote, nested lists, a task item and a table, so equality is checked
    // through every kind of subtree.
    const QString text = u"> a\n> - b\n>   - [x] c\n\n| x |\n|---|\n| 1 |"_qs;
    const QList<MarkdownBlock> blocks = MarkdownParser::parse(text);
    EXPECT_EQ(blocks, MarkdownParser::parse(text));
    EXPECT_NE(blocks, MarkdownParser::parse(QString(text).replace(u'c', u'd')));
    EXPECT_NE(blocks, MarkdownParser::parse(QString(text).replace(u"[x]"_qs, u"[ ]"_qs)));
    EXPECT_NE(MarkdownBlock::heading(1, u"a"_qs), MarkdownBlock::heading(2, u"a"_qs));
    EXPECT_NE(MarkdownBlock::code(std::nullopt, u"a"_qs), MarkdownBlock::code(u""_qs, u"a"_qs));
    // A default-constructed block is expected to equal a rule.
    EXPECT_EQ(MarkdownBlock::rule(), MarkdownBlock());

    const MarkdownBlock copy = blocks.first();
    // The copy's child list has the same address as the original's, so copying shares the subtree
    // rather than cloning it.
    EXPECT_EQ(&copy.blocks(), &blocks.first().blocks());
}

namespace {

// The number of nested quotes and list items around the deepest block, and that block.
std::pair<int, MarkdownBlock> deepest(const QList<MarkdownBlock> &blocks)
{
    // Depth counts each quote entered and each list item whose blocks are entered.
    int depth = 0;
    // Only the last block of each level is followed; the top-level list has to be non-empty, and
    // deeper levels are entered only when they are non-empty.
    const QList<MarkdownBlock> *level = &blocks;
    for (;;) {
        const MarkdownBlock &last = level->last();
        if (last.kind() == MarkdownBlock::Kind::quote && !last.blocks().isEmpty())
            level = &last.blocks();
        else if (last.kind() == MarkdownBlock::Kind::list && !last.list().items.last().blocks.isEmpty())
            level = &last.list().items.last().blocks;
        else
            return {depth, last};
        ++depth;
    }
}

} // namespace

TEST(MarkdownParser, NestingDeeperThanTheBoundIsParagraphText)
{
    // Each input is 150 units followed by "x". The expected innermost text holds the last 50 units
    // unparsed, so everything past the bound stays literal paragraph text.
    const struct
    {
        QString unit;
        QString innermost;
    } cases[] = {
        {u">"_qs, QString(50, u'>') + u"x"_qs},
        {u"> "_qs, (u"> "_qs).repeated(49) + u"> x"_qs},
        {u"- "_qs, (u"- "_qs).repeated(50) + u'x'},
        {u"1. "_qs, (u"1. "_qs).repeated(50) + u'x'},
    };
    for (const auto &c : cases) {
        // A repeated "1. " line keeps making nested ordered lists, so its depth is counted through
        // list items.
        const QList<MarkdownBlock> blocks = MarkdownParser::parse(c.unit.repeated(150) + u"x"_qs);
        const auto [depth, block] = deepest(blocks);
        EXPECT_EQ(depth, MarkdownParser::maxNesting) << c.unit.toStdString();
        EXPECT_EQ(block, MarkdownBlock::paragraph(c.innermost)) << c.unit.toStdString();
    }
    // Below the bound, a quote ending at the bound and a list inside it keep their structure.
    const auto [depth, block] = deepest(MarkdownParser::parse(QString(99, u'>') + u" - x"_qs));
    EXPECT_EQ(depth, 100);
    EXPECT_EQ(block, MarkdownBlock::paragraph(u"x"_qs));
}

TEST(MarkdownParser, DeepHandBuiltTreesCompareAndDieWithoutRecursion)
{
    // Far past what the call stack would survive one level per call.
    constexpr int depth = 200'000;
    // Levels alternate between a one-item list and a quote, so both kinds of child storage are
    // nested in turn.
    auto build = [](QString leaf) {
        MarkdownBlock block = MarkdownBlock::paragraph(std::move(leaf));
        for (int i = 0; i < depth; ++i) {
            if (i % 2)
                block = MarkdownBlock::quote({block});
            else
                block = MarkdownBlock::list(MarkdownList{false, 1, {MarkdownListItem{std::nullopt, {block}}}});
        }
        return block;
    };
    {
        const MarkdownBlock a = build(u"x"_qs);
        EXPECT_EQ(a, build(u"x"_qs));
        EXPECT_NE(a, build(u"y"_qs));
    }
    // Reaching this line without a stack overflow is what passes the test.
    SUCCEED();
}

TEST(MarkdownParser, HostileInputStaysBounded)
{
    // 100,000 nested ">" on one line and on as many lines.
    EXPECT_EQ(deepest(MarkdownParser::parse(QString(100'000, u'>'))).first, MarkdownParser::maxNesting);
    // 500 lines of 200 ">" each still nest no deeper than the bound.
    EXPECT_EQ(deepest(MarkdownParser::parse((QString(200, u'>') + u'\n').repeated(500))).first,
              MarkdownParser::maxNesting);
    EXPECT_TRUE(MarkdownParser::parse(QString(1'000'000, u'\n')).isEmpty());

    const QString longLine = (u"word "_qs).repeated(200'000);
    const QList<MarkdownBlock> paragraph = MarkdownParser::parse(longLine);
    ASSERT_EQ(paragraph.size(), 1);
    // The paragraph is one character shorter than the line because its trailing space is trimmed.
    EXPECT_EQ(paragraph.first().text().size(), longLine.size() - 1);

    const QList<MarkdownBlock> fence = MarkdownParser::parse(u"```\n"_qs + (u"x\n"_qs).repeated(1000));
    ASSERT_EQ(fence.size(), 1);
    // The fence is never closed, so all 1000 "x\n" lines stay as content: 1000 × 2 = 2000
    // characters.
    EXPECT_EQ(fence.first().text().size(), 2000);

    const QChar loneHigh(char16_t(0xD800)), loneLow(char16_t(0xDC00));
    // Lone surrogates and NUL characters must pass through as ordinary text without breaking any
    // marker.
    const QString odd = QString(u"- "_qs) + loneLow + u"\n# "_qs + loneHigh + u"\n\0\0\n> \0"_qs;
    EXPECT_EQ(describe(MarkdownParser::parse(odd)),
              u"UL{I{P("_qs + loneLow + u")}} H1("_qs + loneHigh + u") P(\0\0) Q{P(\0)}"_qs);
}

// A wide header over many one-bar rows would pad every row to the header's width.
TEST(MarkdownParser, TableCellsStayWithinTheBudget)
{
    // Padding all 5000 one-bar rows to 2000 cells would mean 10,000,000 cells. The budget of 1 <<
    // 20 = 1,048,576 cells allows about 524 rows of 2000, header included, which is why the count
    // must exceed 400 but stay within the limit.
    constexpr int columns = 2000;
    const QString text = (u"|a"_qs).repeated(columns) + u'\n' + (u"|-"_qs).repeated(columns) + u'\n'
                         + (u"|\n"_qs).repeated(5000);
    const QList<MarkdownBlock> blocks = MarkdownParser::parse(text);
    ASSERT_GE(blocks.size(), 2);
    const MarkdownTable &table = blocks.first().table();
    EXPECT_EQ(table.header.size(), columns);
    EXPECT_LE((table.rows.size() + 1) * columns, qsizetype(1) << 20);
    EXPECT_GT(table.rows.size(), 400);
    // Rows beyond the budget are not lost: the last block is a paragraph, so the text after the
    // cut remains.
    EXPECT_EQ(blocks.last().kind(), MarkdownBlock::Kind::paragraph);
}

// A preview nobody waits for any more (another note, the application quitting) must not keep a
// worker reading a long table to its end: the application waits for its workers before it ends.
TEST(MarkdownParser, ACancelledReadStopsWithinATableAndBetweenBlocks)
{
    QString table = u"| n | x |\n|---|---|\n"_qs;
    for (int row = 0; row < 100000; ++row)
        table += u"|1|x|\n"_qs;
    // The flag is already set before parsing starts, yet the parser still returns the first block,
    // cut short.
    const std::atomic_bool cancelled{true};
    const std::atomic_bool going{false};
    const QList<MarkdownBlock> cut = MarkdownParser::parse(table, &cancelled);
    ASSERT_EQ(cut.size(), 1);
    // A cancelled read must stop partway through the rows, while the uncancelled one below reads
    // all 100000.
    EXPECT_LT(cut.first().table().rows.size(), 2000);
    EXPECT_EQ(MarkdownParser::parse(table, &going).first().table().rows.size(), 100000);

    const QString headings = u"# h\n"_qs.repeated(100000);
    // Cancellation is also checked between blocks: of 100000 headings only the first is produced.
    EXPECT_EQ(MarkdownParser::parse(headings, &cancelled).size(), 1);
    EXPECT_EQ(MarkdownParser::parse(headings, &going).size(), 100000);
}
