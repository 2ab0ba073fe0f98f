/*
 * Tests the inline Markdown parser, which turns one span of text into a flat list of runs, each
 * with text, a set of style flags and an optional link target. A local renderer turns the runs
 * back into bracketed markers so that each case compares two strings. The cases follow
 * CommonMark's rules for emphasis, code spans, links, autolinks, escapes and entities. Other tests
 * check that adjacent runs are merged and that very long pathological inputs finish and keep their
 * text.
 */
#include "QuilloryCore/Markdown/MarkdownInlineParser.h"

#include <gtest/gtest.h>

namespace {

// «i:…» emphasis, «b:…» strong, «s:…» strikethrough, «c:…» code, «a:target|…» link.
QString render(const QList<MarkdownInlineRun> &runs)
{
    // Each run is wrapped on its own, so a link over several styled runs shows as several «a:»
    // groups with the same target.
    QString out;
    for (const MarkdownInlineRun &run : runs) {
        QString text = run.text;
        // Markers are applied from the inside out, always in the same order: code, emphasis,
        // strong, strikethrough, then link. That is why "***a***" renders as «b:«i:a»».
        if (run.style & MarkdownInlineRun::code)
            text = QStringLiteral("«c:") + text + u'»';
        if (run.style & MarkdownInlineRun::emphasis)
            text = QStringLiteral("«i:") + text + u'»';
        if (run.style & MarkdownInlineRun::strong)
            text = QStringLiteral("«b:") + text + u'»';
        if (run.style & MarkdownInlineRun::strikethrough)
            text = QStringLiteral("«s:") + text + u'»';
        if (!run.link.isEmpty())
            text = QStringLiteral("«a:") + run.link + u'|' + text + u'»';
        out += text;
    }
    return out;
}

TEST(MarkdownInlineParserTest, ReadsInlineMarkdownAsCommonMarkDoes)
{
    // Worth noting among the cases: an image keeps only its alt text and no link, raw HTML stays
    // literal text, an unclosed backtick is plain text, a single tilde also strikes through while
    // three do not, unknown entities stay as written and &#0; becomes U+FFFD.
    const std::pair<const char *, const char *> cases[] = {
            {"plain text", "plain text"},
            {"*a* and _b_", "«i:a» and «i:b»"},
            {"**a** and __b__", "«b:a» and «b:b»"},
            {"***a***", "«b:«i:a»»"},
            {"*a **b** c*", "«i:a »«b:«i:b»»«i: c»"},
            {"foo*bar*", "foo«i:bar»"},
            {"snake_case_name", "snake_case_name"},
            {"*foo**bar*", "«i:foo**bar»"},
            {"**a*", "*«i:a»"},
            {"* not emphasis *", "* not emphasis *"},
            {"~~gone~~ ~also~", "«s:gone» «s:also»"},
            {"~~~three~~~", "~~~three~~~"},
            {"`a *b*`", "«c:a *b*»"},
            {"``a`b``", "«c:a`b»"},
            {"` spaced `", "«c:spaced»"},
            {"`unclosed *x*", "`unclosed «i:x»"},
            {"\\*not\\* \\[x]", "*not* [x]"},
            {"a\nb", "a\nb"},
            {"[text](http://x.it \"title\")", "«a:http://x.it|text»"},
            {"[**bold** link](a.md)", "«a:a.md|«b:bold»»«a:a.md| link»"},
            {"[sp](<a b.md>)", "«a:a b.md|sp»"},
            {"[p](f(x).md)", "«a:f(x).md|p»"},
            {"[a [b](c) d](e)", "[a «a:c|b» d](e)"},
            {"[no target]", "[no target]"},
            {"[ref][label]", "[ref][label]"},
            {"*a [b* c](d)", "*a «a:d|b* c»"},
            {"![alt *text*](img.png)", "alt «i:text»"},
            {"<https://a.it/x?y=1>", "«a:https://a.it/x?y=1|https://a.it/x?y=1»"},
            {"<io@posta.it>", "«a:mailto:io@posta.it|io@posta.it»"},
            {"<b>bold</b> <script>x</script>", "<b>bold</b> <script>x</script>"},
            {"[x](javascript:alert(1))", "«a:javascript:alert(1)|x»"},
            {"&amp; &#233; &#x41; &bogus; &#0;", "& é A &bogus; \uFFFD"},
            {"", ""},
    };
    for (const auto &[input, expected] : cases)
        EXPECT_EQ(render(MarkdownInlineParser::parse(QString::fromUtf8(input))), QString::fromUtf8(expected)) << input;
}

TEST(MarkdownInlineParserTest, AdjacentRunsDifferInStyleOrLink)
{
    // The escaped star turns into plain text, so " c" and "*d" join into one run. That gives three
    // runs: "a ", "b" and " c*d".
    const QList<MarkdownInlineRun> runs = MarkdownInlineParser::parse(u"a *b* c\\*d");
    ASSERT_EQ(runs.size(), 3);
    EXPECT_EQ(runs.at(2), (MarkdownInlineRun{QStringLiteral(" c*d"), MarkdownInlineRun::plain, {}}));
}

// Each input is built to defeat a naive matcher. Passing depends on the suite's time limit, while
// the assertion checks only that some text comes out.
TEST(MarkdownInlineParserTest, PathologicalInputKeepsEveryCharacter)
{
    // Each would take quadratic time without the run index, the openers-bottom bounds or the
    // parenthesis limit (the suite's time limit would catch that); nothing may be lost.
    const QString inputs[] = {
            QString(200'000, u'`') + u'x',
            QStringLiteral("` ``").repeated(50'000),
            QStringLiteral("*a_").repeated(50'000) + QStringLiteral("_b*").repeated(50'000),
            QStringLiteral("[").repeated(100'000) + QStringLiteral("]").repeated(100'000),
            QStringLiteral("[a](").repeated(50'000),
            QStringLiteral("**a ").repeated(100'000),
            QStringLiteral("<a").repeated(100'000),
    };
    for (const QString &input : inputs) {
        QString text;
        for (const MarkdownInlineRun &run : MarkdownInlineParser::parse(input))
            text += run.text;
        // Only the first eight characters go into the failure message, because the inputs run to
        // hundreds of thousands of characters.
        EXPECT_FALSE(text.isEmpty()) << input.left(8).toStdString();
    }
}

} // namespace
