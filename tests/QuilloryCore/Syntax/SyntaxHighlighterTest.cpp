/*
 * Tests SyntaxHighlighter::tokens against expected colourings for CSS, JavaScript, JSON, HTML and
 * PHP, each written as "kind:text" pieces joined by " | ". Other cases check the limits: windows
 * that are empty, out of range or overflowing, and texts over maxLength, all give no tokens. A
 * window is tokenised as a text of its own, yet an HTML window still learns of a script or style
 * element opened before it. Fence names map to languages. A fuzz test compares the shipped rule
 * set with a copy whose linear rules are replaced by plain regular expressions. A last test
 * requires the same tokens from several threads at once.
 */
#include "QuilloryCore/Syntax/SyntaxFenceName.h"
#include "QuilloryCore/Syntax/SyntaxHighlighter.h"
#include "QuilloryCore/Syntax/SyntaxRules.h"

#include <gtest/gtest.h>

#include <QStringList>
#include <limits>
#include <random>
#include <thread>
#include <vector>

namespace {

// "kind:text | kind:text ...": what the user sees coloured, in order.
std::string describe(QStringView text, const QList<SyntaxToken> &tokens)
{
    // Each token becomes its kind name and its slice of the text. No tokens gives an empty string,
    // which is how cases write "nothing coloured".
    QStringList parts;
    for (const SyntaxToken &token : tokens)
        parts << SyntaxTokenKinds::rawValue(token.kind) + u':' + text.sliced(token.range.location, token.range.length).toString();
    return parts.join(QStringLiteral(" | ")).toStdString();
}

// Uses the standard rules. A range limits the work to that window, but token locations stay
// relative to the whole text.
std::string describe(QStringView text, SyntaxLanguage language, std::optional<TextRange> range = std::nullopt)
{
    return describe(text, SyntaxHighlighter::tokens(text, language, range));
}

// Raw UTF-16 literals, so that each table of cases can be written as a brace list of u"" pairs.
struct Case
{
    const char16_t *text;
    const char16_t *expected;
};

// Each mismatch is reported with its source text, so a failing case can be picked out among many.
void expectTokens(SyntaxLanguage language, std::initializer_list<Case> cases)
{
    for (const Case &c : cases)
        EXPECT_EQ(describe(QStringView(c.text), language), QString::fromUtf16(c.expected).toStdString()) << QString::fromUtf16(c.text).toStdString();
}

// Sorted, never overlapping, never empty, inside the text.
void expectWellFormed(QStringView text, const QList<SyntaxToken> &tokens)
{
    // A token may start exactly where the previous one ends, but may not start before it. An empty
    // list passes, since previousEnd stays 0.
    qsizetype previousEnd = 0;
    for (const SyntaxToken &token : tokens) {
        ASSERT_GE(token.range.length, 1);
        ASSERT_GE(token.range.location, previousEnd);
        previousEnd = token.range.end();
    }
    ASSERT_LE(previousEnd, text.size());
}

} // namespace

TEST(SyntaxHighlighter, Css)
{
    // Names inside a media query's parentheses come out as tag, not attribute, as the @media case
    // expects for max-width.
    expectTokens(SyntaxLanguage::css, {
        {u"a { color: #fff; }", u"tag:a | attribute:color | number:#fff"},
        // A hex-looking selector before "{" is a selector, not a colour.
        {u"#abc { margin: 0 }", u"tag:#abc | attribute:margin | number:0"},
        {u".card:hover, h1::before {}", u"tag:.card | keyword::hover | tag:h1 | keyword:::before"},
        {u"@media (max-width: 10.5em) { p { width: calc(100% - 2px) !important; } }",
         u"keyword:@media | tag:max-width | number:10.5em | tag:p | attribute:width | function:calc | number:100% | "
         u"number:2px | keyword:!important"},
        {u"/* a { b: c; } */ x { content: \"a;b\" 'c' }", u"comment:/* a { b: c; } */ | tag:x | attribute:content | string:\"a;b\" | string:'c'"},
        {u"p { margin: -0.5rem .25s }", u"tag:p | attribute:margin | number:-0.5rem | number:.25s"},
        // An unclosed comment runs to the end; a string never crosses a line end.
        {u"a { b: \"x\ny\" } /* open", u"tag:a | attribute:b | comment:/* open"},
        // No declaration end after the colon: not an attribute.
        {u"color: red", u""},
        {u"a{background:url(data:image/png;base64,iVBO+Rw0/KGgo=)}",
         u"tag:a | attribute:background | function:url"},
    });
}

TEST(SyntaxHighlighter, JavaScript)
{
    expectTokens(SyntaxLanguage::javascript, {
        {u"const x = foo(1.5e3, 0xFF); // return", u"keyword:const | function:foo | number:1.5e3 | number:0xFF | comment:// return"},
        // A keyword inside a string or a comment stays part of it.
        {u"let s = \"if else\"; /* for\nwhile */ return null;",
         u"keyword:let | string:\"if else\" | comment:/* for\nwhile */ | keyword:return | constant:null"},
        {u"`a\n${b}` + 'c' + \"d\\\"e\"", u"string:`a\n${b}` | string:'c' | string:\"d\\\"e\""},
        {u"$el.on ('x', async () => undefined)", u"function:on | string:'x' | keyword:async | constant:undefined"},
        {u"if (typeof NaN) f\n(x)", u"keyword:if | keyword:typeof | constant:NaN | function:f"},
        // A later match that overlaps an earlier token by one unit is dropped, not shortened.
        {u"'it\"s' \"x\"", u"string:\"s' \""},
        {u"a$b$c d", u""},
    });
}

TEST(SyntaxHighlighter, Json)
{
    // In the last case the unclosed quote stops at the line end, so 12 on the next line is still a
    // number.
    expectTokens(SyntaxLanguage::json, {
        {u"{\"a\" : [1, -2.5E+3, true, null], \"b\":\"c\"}",
         u"attribute:\"a\" | number:1 | number:-2.5E+3 | constant:true | constant:null | attribute:\"b\" | string:\"c\""},
        {u"// c\n{\"k\\\"q\"\n:\"v\" /* x */}", u"comment:// c | attribute:\"k\\\"q\" | string:\"v\" | comment:/* x */"},
        {u"\"open\n12", u"number:12"},
    });
}

TEST(SyntaxHighlighter, Html)
{
    expectTokens(SyntaxLanguage::html, {
        {u"<a href=\"x.html\" data-id='7'>Hi &amp; bye</a>",
         u"tag:<a | attribute:href | string:\"x.html\" | attribute:data-id | string:'7' | tag:> | constant:&amp; | tag:</a | tag:>"},
        {u"<!DOCTYPE html><!-- <b> -->", u"keyword:<!DOCTYPE html> | comment:<!-- <b> -->"},
        // Script and style bodies take the JavaScript and CSS tables; their tags stay HTML.
        {u"<script type=\"m\">if (a) f();</script><STYLE>p { x: 1 }</STYLE>",
         u"tag:<script | attribute:type | string:\"m\" | tag:> | keyword:if | function:f | tag:</script | tag:> | tag:<STYLE | "
         u"tag:> | tag:p | attribute:x | number:1 | tag:</STYLE | tag:>"},
        {u"<br/><!-- open", u"tag:<br | tag:/> | comment:<!-- open"},
    });
}

TEST(SyntaxHighlighter, Php)
{
    // The line comment stops before "?>" and keeps its trailing space, which is why the expected
    // text shows two spaces before the bar.
    expectTokens(SyntaxLanguage::php, {
        {u"<p><?php echo $name; // hi ?></p>",
         u"tag:<p | tag:> | tag:<?php | keyword:echo | variable:$name | comment:// hi  | tag:?> | tag:</p | tag:>"},
        {u"<?= strlen('a\nb') + 0x1F ?>", u"tag:<?= | function:strlen | string:'a\nb' | number:0x1F | tag:?>"},
        // An unclosed region makes the rest PHP, including what looks like HTML.
        {u"<b>x</b><?PHP if (TRUE) # c\n<i>", u"tag:<b | tag:> | tag:</b | tag:> | tag:<?PHP | keyword:if | constant:TRUE | comment:# c"},
        // "<?" is case-sensitive for regions: upper-case stays outside and is coloured as HTML.
        {u"#[Attr] <?php #[Attr] fn() => 1;", u"tag:<?php | keyword:fn | number:1"},
    });
}

TEST(SyntaxHighlighter, RefusesUnusableRanges)
{
    // Ten digits, which JSON colours as a number, so any accepted window yields at least one
    // token, and an empty list marks a refusal.
    const QString text(10, u'1');
    const QString longText(SyntaxHighlighter::maxLength + 1, u'1');
    const qsizetype huge = std::numeric_limits<qsizetype>::max();
    // Refused cases cover an empty window, a negative start, an end past the text, and starts or
    // lengths whose sum overflows qsizetype. A text one unit over maxLength is refused whole,
    // though windows of up to maxLength inside it are accepted.
    const struct
    {
        const QString *text;
        std::optional<TextRange> range;
        bool tokenised;
    } cases[] = {
        {&text, std::nullopt, true},
        {&text, TextRange{0, 10}, true},
        {&text, TextRange{9, 1}, true},
        {&text, TextRange{3, 0}, false},
        {&text, TextRange{-1, 5}, false},
        {&text, TextRange{5, 6}, false},
        {&text, TextRange{10, 1}, false},
        {&text, TextRange{huge, 1}, false},
        {&text, TextRange{1, huge}, false},
        {&text, TextRange{huge - 2, 5}, false},
        {&longText, std::nullopt, false},
        {&longText, TextRange{0, SyntaxHighlighter::maxLength}, true},
        {&longText, TextRange{1, SyntaxHighlighter::maxLength}, true},
        {&longText, TextRange{0, SyntaxHighlighter::maxLength + 1}, false},
    };
    for (const auto &c : cases) {
        const auto tokens = SyntaxHighlighter::tokens(*c.text, SyntaxLanguage::json, c.range);
        // In the failure message, -99 marks a case with no range.
        EXPECT_EQ(!tokens.isEmpty(), c.tokenised)
            << (c.range ? c.range->location : -99) << "," << (c.range ? c.range->length : -99);
    }
    // An empty text gives no tokens even without a range.
    EXPECT_TRUE(SyntaxHighlighter::tokens(QString(), SyntaxLanguage::css).isEmpty());
}

TEST(SyntaxHighlighter, WindowsAreTokenisedAsTextsOfTheirOwn)
{
    // Indices: the opening quote is at 8 and "two" starts at 13. The window [13, 23) is therefore
    // «two"; f(1)», and f sits at 19.
    const QString text = QStringLiteral("var a = \"one two\"; f(1) // tail");
    // Cut through the string: the window sees an unclosed quote, and "two" is no longer a string.
    const auto tokens = SyntaxHighlighter::tokens(text, SyntaxLanguage::javascript, TextRange{13, 10});
    EXPECT_EQ(describe(text, tokens), "function:f | number:1");
    EXPECT_EQ(tokens.front().range.location, 19);
}

TEST(SyntaxHighlighter, HtmlWindowInsideAnOpenElement)
{
    const struct
    {
        const char16_t *before;
        const char16_t *window;
        SyntaxLanguage language;
        const char16_t *expected;
    } cases[] = {
        // Coloured as JavaScript up to the closing tag, as HTML from there.
        {u"<script>\n", u"if (x) f(); </script ><b>", SyntaxLanguage::html,
         u"keyword:if | function:f | tag:</script | tag:> | tag:<b | tag:>"},
        {u"<SCRIPT>", u"return 1;", SyntaxLanguage::html, u"keyword:return | number:1"},
        // Units with a 0x3C byte that are not "<" do not confuse the backward scan.
        {u"<script>\u013C\u3C00<b>\u3C3C", u"return 1;", SyntaxLanguage::html, u"keyword:return | number:1"},
        // A plain substring test: "<scripts" opens too.
        {u"<scripts>", u"new x", SyntaxLanguage::html, u"keyword:new"},
        {u"<script></script>", u"new x", SyntaxLanguage::html, u""},
        {u"<style>", u"p { a: 1 }</style>", SyntaxLanguage::html, u"tag:p | attribute:a | number:1 | tag:</style | tag:>"},
        // Both open: script is tested first and wins.
        {u"<style><script>", u"p { a: 1 }", SyntaxLanguage::html, u"number:1"},
        {u"<script><style>", u"p { a: 1 }", SyntaxLanguage::html, u"number:1"},
        {u"<script></script><style>", u"p { a: 1 }", SyntaxLanguage::html, u"tag:p | attribute:a | number:1"},
        {u"<?php ?><style>", u"p { a: 1 }", SyntaxLanguage::php, u"tag:p | attribute:a | number:1"},
        // Only the part fully before the window counts.
        {u"<scr", u"ipt>return", SyntaxLanguage::html, u"tag:>"},
        // Other languages never have an open block.
        {u"<style>", u"return 1;", SyntaxLanguage::javascript, u"keyword:return | number:1"},
        {u"<script>", u"{\"a\": true}", SyntaxLanguage::json, u"attribute:\"a\" | constant:true"},
    };
    for (const auto &c : cases) {
        const QString before = QString::fromUtf16(c.before);
        // The trailing "<i>" lies outside the window, so it must never appear in the expected
        // tokens.
        const QString text = before + QString::fromUtf16(c.window) + QStringLiteral("<i>");
        // The window starts right after the prefix and covers exactly the window literal, counted
        // in UTF-16 units.
        const TextRange window{before.size(), qsizetype(std::char_traits<char16_t>::length(c.window))};
        EXPECT_EQ(describe(text, c.language, window), QString::fromUtf16(c.expected).toStdString()) << QString(text).toStdString();
    }
}

TEST(SyntaxHighlighter, FenceNames)
{
    const struct
    {
        // Matching ignores letter case (LESS, TSX, Vue) but not surrounding spaces. Unknown names
        // and the empty name map to nullopt.
        const char16_t *name;
        std::optional<SyntaxLanguage> language;
    } cases[] = {
        {u"css", SyntaxLanguage::css},        {u"LESS", SyntaxLanguage::css},       {u"TSX", SyntaxLanguage::javascript},
        {u"cjs", SyntaxLanguage::javascript}, {u"phtml", SyntaxLanguage::php},      {u"Vue", SyntaxLanguage::html},
        {u"svg", SyntaxLanguage::html},       {u"geojson", SyntaxLanguage::json},   {u"JSON5", SyntaxLanguage::json},
        {u" js", std::nullopt},               {u"js ", std::nullopt},               {u"txt", std::nullopt},
        {u"", std::nullopt},                  {u"c++", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SyntaxLanguages::fromFenceName(QStringView(c.name)), c.language) << QString::fromUtf16(c.name).toStdString();
}

// Inputs that would break a naive engine: one huge token, deep backtracking, broken UTF-16.
TEST(SyntaxHighlighter, LargeAndBrokenInputs)
{
    // One token spanning the whole text, quotes included, as the exact equality on kind and range
    // requires.
    const QString longString = u'"' + QString(100000, u'x') + u'"';
    const auto stringTokens = SyntaxHighlighter::tokens(longString, SyntaxLanguage::json);
    ASSERT_EQ(stringTokens.size(), 1);
    EXPECT_EQ(stringTokens.front(), (SyntaxToken{SyntaxTokenKind::string, {0, longString.size()}}));

    // Escapes throughout a full window: one backtracking frame per unit.
    QString escaped = QStringLiteral("`");
    // Each step adds an escaped backtick, two units, so the text stays a single template literal
    // close to maxLength units long. The expected single token spans all of it.
    while (escaped.size() < SyntaxHighlighter::maxLength - 1)
        escaped += QStringLiteral("\\`");
    escaped += u'`';
    const auto templateTokens = SyntaxHighlighter::tokens(escaped, SyntaxLanguage::javascript);
    ASSERT_EQ(templateTokens.size(), 1);
    EXPECT_EQ(templateTokens.front().range.length, escaped.size());

    // A 32 MiB note: refused whole, coloured by windows; the open script is found far back.
    const QString window = QStringLiteral("return 1");
    // The whole text is over maxLength and gives no tokens. The window at its very end is still
    // coloured as JavaScript, because the scan backwards finds the "<script>" 32 MiB earlier.
    const QString huge = QStringLiteral("<script>") + QString(32 * 1024 * 1024, u'x') + u' ' + window;
    EXPECT_TRUE(SyntaxHighlighter::tokens(huge, SyntaxLanguage::html).isEmpty());
    EXPECT_EQ(describe(huge, SyntaxLanguage::html, TextRange{huge.size() - window.size(), window.size()}),
              "keyword:return | number:1");

    // Lone surrogates are ordinary units; a window may split a pair.
    const QString broken = QStringLiteral("a { b: 1 }") + QChar(0xD800) + QStringLiteral("p{c:2}") + QChar(0xDC00)
                           + QStringLiteral("\"") + QChar(0xD83D) + QChar(0xDE00) + QStringLiteral("\"");
    for (SyntaxLanguage language : {SyntaxLanguage::css, SyntaxLanguage::javascript, SyntaxLanguage::php,
                                    SyntaxLanguage::html, SyntaxLanguage::json}) {
        expectWellFormed(broken, SyntaxHighlighter::tokens(broken, language));
        // The last two units are the low half of the pair and the closing quote, so this window
        // splits the pair.
        expectWellFormed(broken, SyntaxHighlighter::tokens(broken, language, TextRange{broken.size() - 2, 2}));
    }
    // The expected string holds the pair in UTF-8, as toStdString produces it.
    EXPECT_EQ(describe(broken, SyntaxLanguage::css),
              "tag:a | attribute:b | number:1 | tag:p | attribute:c | number:2 | string:\"\xF0\x9F\x98\x80\"");
}

// Strings are found by a scan of their own: escapes, unclosed starts, ends of lines.
TEST(SyntaxHighlighter, QuotedStrings)
{
    // The expected tokens show the rules. Only \n ends a double- or single-quoted string, while \r
    // and U+2028 stay inside it. A backslash before \n does not carry a string on. The quotes left
    // over then pair up across the gap, as in string:" ".
    expectTokens(SyntaxLanguage::javascript,
                 {
                     {u"x = \"\\\"\\\"\\\"\ny = \"if\";", uR"(string:"if")"},
                     {uR"("a\"b" "c)", uR"(string:"a\"b")"},
                     {uR"('a\\' 'b\)", uR"(string:'a\\')"},
                     {u"\"a\\\nb\" \"c\"", uR"(string:" ")"},
                     {u"`a\nb` `c\\\nd` `e`", u"string:`a\nb` | string:` `"},
                     {u"\"a\rb\" \"c\u2028d\"", u"string:\"a\rb\" | string:\"c\u2028d\""},
                 });
    // A string followed by optional spaces and a colon is an attribute; otherwise it is a string,
    // even inside an array.
    expectTokens(SyntaxLanguage::json,
                 {
                     {uR"({"a\"b": "c\"d"})", uR"(attribute:"a\"b" | string:"c\"d")"},
                     {uR"(["x\"y" , "z": 1])", uR"(string:"x\"y" | attribute:"z" | number:1)"},
                     {uR"("k"   :"v\\")", uR"(attribute:"k" | string:"v\\")"},
                 });
    // In PHP a double-quoted string crosses a line end, but a single-quoted one broken by an
    // escaped line end is not coloured.
    expectTokens(SyntaxLanguage::php, {{u"<?php \"a\nb\" 'c\\\nd' ?>", u"tag:<?php | string:\"a\nb\" | tag:?>"}});
}

TEST(SyntaxHighlighter, AnUnclosedStringNeverUncoloursLaterLines)
{
    // A line of escaped quotes with no end, long enough that a scan from every quote would
    // take far beyond any time limit; the strings of the next lines keep their colour.
    QString line = QStringLiteral("x = \"");
    while (line.size() < 200000)
        line += QStringLiteral("\\\"");
    const QString text = line + QStringLiteral("\ny = \"if\";\n");
    EXPECT_EQ(describe(text, SyntaxLanguage::javascript), "string:\"if\"");

    // Many script bodies, each with such a line: every later string still coloured.
    QString page;
    // Each script body holds a 5000-pair unclosed single-quoted line, then a line with the string
    // 'if'.
    const QString body = QStringLiteral("<script>a = '") + QStringLiteral("\\'").repeated(5000)
                         + QStringLiteral("\nb = 'if';</script>\n");
    // Bodies are added while the page stays under maxLength, so the page is tokenised whole.
    while (page.size() + body.size() < SyntaxHighlighter::maxLength)
        page += body;
    const auto pageTokens = SyntaxHighlighter::tokens(page, SyntaxLanguage::html);
    qsizetype strings = 0;
    for (const SyntaxToken &token : pageTokens) {
        if (token.kind == SyntaxTokenKind::string && page.mid(token.range.location, token.range.length) == u"'if'")
            ++strings;
    }
    // Every occurrence of 'if' in the page must come out as its own string token.
    EXPECT_EQ(strings, page.count(QStringLiteral("'if'")));
}

// The linear rule forms against the plain forms they replace, on hand-made and random
// texts and windows: the tokens must be identical.
namespace {

// The plain forms of every rule the tables write in a linear form.
struct LiteralRules
{
    // Copies of each language's standard table. The indices below point into those tables and must
    // follow their order.
    std::vector<SyntaxRule> css, javascript, json, php, html;
    SyntaxRuleSet set;

    LiteralRules()
    {
        const SyntaxRuleSet &standard = SyntaxRules::standard();
        css.assign(standard.css.begin(), standard.css.end());
        javascript.assign(standard.javascript.begin(), standard.javascript.end());
        json.assign(standard.json.begin(), standard.json.end());
        php.assign(standard.php.begin(), standard.php.end());
        html.assign(standard.html.begin(), standard.html.end());
        // Sets a plain pattern and resets follow, endsWith, quote and quoteCrossesLines to their
        // neutral values, so that only the regular expression decides the match.
        const auto literal = [](SyntaxRule &rule, const char16_t *pattern) {
            rule.pattern = pattern;
            rule.follow = SyntaxFollow::anything;
            rule.endsWith = 0;
            rule.quote = 0;
            rule.quoteCrossesLines = false;
        };
        // The plain regular expressions used here (QRegularExpression, PCRE) let "." stop at line
        // ends. So \\. cannot take an escaped \n, and [^"\\\n] keeps the string on one line.
        const char16_t *doubleQuoted = uR"x("(?:[^"\\\n]|\\.)*")x";
        const char16_t *singleQuoted = uR"x('(?:[^'\\\n]|\\.)*')x";
        // An identifier, captured as group 1, with only optional spaces before a "(".
        const char16_t *call = uR"x(\b([A-Za-z_$][\w$]*)(?=\s*\())x";
        literal(css[1], doubleQuoted);
        literal(css[2], singleQuoted);
        literal(css[5], uR"x((?:^|[{;\s])([\w-]+)\s*:(?=[^;{}]*[;}]))x");
        literal(css[6], uR"x(#[0-9a-fA-F]{3,8}\b(?![^{};]*\{))x");
        literal(css[8], uR"x(([\w-]+)(?=\())x");
        literal(css[9], uR"x([.#][A-Za-z_][\w-]*(?=[^{};]*\{))x");
        literal(css[10], uR"x(::?[A-Za-z-]+(?=[^{};]*\{))x");
        literal(css[11], uR"x(\b[a-z][\w-]*(?=[^{};]*\{))x");
        literal(javascript[2], uR"x(`(?:[^`\\]|\\.)*`)x");
        literal(javascript[3], doubleQuoted);
        literal(javascript[4], singleQuoted);
        literal(javascript[8], call);
        literal(json[2], uR"x("(?:[^"\\\n]|\\.)*"(?=\s*:))x");
        literal(json[3], doubleQuoted);
        // The PHP string forms leave \n out of their class, so double-quoted strings may span
        // lines.
        literal(php[3], uR"x("(?:[^"\\]|\\.)*")x");
        literal(php[4], uR"x('(?:[^'\\]|\\.)*')x");
        literal(php[9], call);
        // Keeps the rule's own pattern and only clears its linear fields.
        literal(html[1], html[1].pattern);
        // Copies every other part of the standard set, then swaps in the rewritten tables.
        set = standard;
        set.css = css;
        set.javascript = javascript;
        set.json = json;
        set.php = php;
        set.html = html;
        // The script and style bodies are found with one lazy, case-insensitive expression each,
        // with group 1 as the body.
        set.scriptBlock = {{uR"x(<script\b[^>]*>([\s\S]*?)</script>)x", SyntaxTokenKind::tag, SyntaxRule::caseInsensitive, 1}};
        set.styleBlock = {{uR"x(<style\b[^>]*>([\s\S]*?)</style>)x", SyntaxTokenKind::tag, SyntaxRule::caseInsensitive, 1}};
    }
};

// Draws 0 to maxFragments fragments uniformly, with repeats allowed. The text may be empty.
QString randomText(std::mt19937 &random, const std::vector<QString> &fragments, int maxFragments)
{
    QString text;
    const int count = std::uniform_int_distribution<int>(0, maxFragments)(random);
    for (int i = 0; i < count; ++i)
        text += fragments[std::uniform_int_distribution<size_t>(0, fragments.size() - 1)(random)];
    return text;
}

} // namespace

TEST(SyntaxHighlighter, LinearRuleFormsGiveThePlainFormsTokens)
{
    const LiteralRules literal;
    // Fragments chosen to hit edges: hex runs of 3, 6 and 12 digits, braces and semicolons, quotes
    // and escapes, line ends of several kinds, lone surrogate halves, and tags in both letter
    // cases.
    const std::vector<QString> fragments = {
        u"a"_qs,   u"b-c"_qs,  u"x1"_qs,   u"_"_qs,    u"$"_qs,   u"#abc"_qs, u"#aBc123"_qs, u"#12345678ab"_qs,
        u"."_qs,   u".k"_qs,   u"::"_qs,   u":"_qs,    u"{"_qs,   u"}"_qs,    u";"_qs,        u"("_qs,
        u")"_qs,   u" "_qs,    u"\n"_qs,   u"\t"_qs,   u"\u00A0"_qs, u"-"_qs, u"12px"_qs,     u"1.5"_qs,
        u"\""_qs,  u"'"_qs,    u"/*"_qs,   u"*/"_qs,   u"@m"_qs,  u"!important"_qs, u"é"_qs,  u"url(data:x;y,A+/B)"_qs,
        u"<style>"_qs, u"</style>"_qs, u"<script>"_qs, u"</script>"_qs, u"<?php "_qs, u"?>"_qs, u"="_qs, u"\\"_qs,
        u"\\\""_qs, u"`"_qs, u"<STYLE a='>'"_qs, u"<scriptx"_qs, u"</SCRIPT>"_qs, u"<!DOCTYPE"_qs, u">"_qs, u"<"_qs,
        QString(QChar(0xD83D)), QString(QChar(0xDE00)), u"\r"_qs, u"\v"_qs, u"\u2028"_qs, u"\\\n"_qs,
        u"\\\u2028"_qs, u"\": "_qs,
    };
    const QStringList handMade = {
        u"a { color: #fff; }"_qs,
        u"#abc{} .x-y::after, a:hover { b: rgb(1,2,3) }"_qs,
        u"p{background:url(data:image/png;base64,iVBORw0KGgo+AAA/BBB=) no-repeat; x: f(y) }"_qs,
        u"a b c d: e f g: h { i: j }"_qs,
        u"x = \"\\\"\\\"\\\"\n\"a\\\"b\": \"c\" '\\'\\'' `\\\n` \"\\\u2028\""_qs,
        u"#abcdef12 { } #abc; #abcd }"_qs,
        u"<script a='>'>x</script><script>y</SCRIPT ><script><style>p{}</style></script>"_qs,
        u"<style>a{}</style><style x>b{} <!DOCTYPE html <!doctype x> <scriptx>f()</script>"_qs,
    };
    // A fixed seed makes every run draw the same texts and windows.
    std::mt19937 random(20261214);
    const SyntaxLanguage languages[] = {SyntaxLanguage::css, SyntaxLanguage::javascript, SyntaxLanguage::php,
                                        SyntaxLanguage::html, SyntaxLanguage::json};
    // The readable comparison reports a failure first. The full equality then also catches tokens
    // whose text matches but whose kind or range differs.
    auto compare = [&](const QString &text, SyntaxLanguage language, std::optional<TextRange> range) {
        const auto expected = SyntaxHighlighter::tokens(text, language, range, literal.set);
        const auto actual = SyntaxHighlighter::tokens(text, language, range);
        ASSERT_EQ(describe(text, actual), describe(text, expected))
            << SyntaxLanguages::rawValue(language).toStdString() << " in: " << text.toStdString();
        ASSERT_TRUE(actual == expected);
    };
    for (const QString &text : handMade) {
        for (SyntaxLanguage language : languages)
            compare(text, language, std::nullopt);
    }
    // Languages are cycled through in turn. Each text is checked whole and, if longer than 2
    // units, in one random window.
    for (int i = 0; i < 4000; ++i) {
        const QString text = randomText(random, fragments, 40);
        const SyntaxLanguage language = languages[size_t(i) % std::size(languages)];
        compare(text, language, std::nullopt);
        if (text.size() > 2) {
            // The start lies in [0, size - 1] and the length in [1, size - start], so the window
            // is never empty and never runs past the text.
            const qsizetype location = std::uniform_int_distribution<qsizetype>(0, text.size() - 1)(random);
            const qsizetype length = std::uniform_int_distribution<qsizetype>(1, text.size() - location)(random);
            compare(text, language, TextRange{location, length});
        }
    }
}

TEST(SyntaxHighlighter, SameTokensFromSeveralThreads)
{
    // Each of the 200 copies holds HTML, a PHP region and a style block, so all three tables are
    // used.
    const QString text = QStringLiteral("<p a=\"1\"><?php $x = f(2); ?></p><style>b { c: #fff }</style>").repeated(200);
    const auto expected = SyntaxHighlighter::tokens(text, SyntaxLanguage::php);
    // Sized before the threads start, so each thread writes only its own element and no element
    // moves.
    std::vector<QList<SyntaxToken>> results(4);
    std::vector<std::thread> threads;
    for (auto &result : results)
        threads.emplace_back([&] { result = SyntaxHighlighter::tokens(text, SyntaxLanguage::php); });
    for (auto &thread : threads)
        thread.join();
    for (const auto &result : results)
        EXPECT_TRUE(result == expected);
}
