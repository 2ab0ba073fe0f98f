/*
 * Tests the JSON writers, the display-row tree and path building, on values from JSONParser and
 * from a seeded random generator. JSONValue keeps object members in order, including duplicate
 * keys, and keeps numbers as their written lexemes. prettyPrinted and minified must reproduce all
 * of that, and reparsing either form must give an equal value. JSONTree::rows walks containers in
 * document order and asks a callback, given each container's path and depth, whether to open it.
 * JSONPath builds the path strings that serve as row ids.
 */
#include "QuilloryCore/JSON/JSONFormatter.h"
#include "QuilloryCore/JSON/JSONParser.h"
#include "QuilloryCore/JSON/JSONPath.h"
#include "QuilloryCore/JSON/JSONTree.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// On a parse failure it records a test failure with the parser's description and returns a default
// JSONValue, so the calling test can continue.
JSONValue parsed(const char *utf8)
{
    const auto result = JSONParser::parse(QString::fromUtf8(utf8));
    EXPECT_TRUE(result) << utf8 << ": " << (result ? "" : result.error().description().toStdString());
    return result ? *result : JSONValue();
}

// Random documents with everything the writers must carry through unchanged: duplicate keys,
// number lexemes in every legal spelling, control characters, quotes, non-ASCII text.
class DocumentGenerator
{
public:
    // A fixed seed yields the same documents on every run, so a failure reproduces.
    explicit DocumentGenerator(unsigned seed)
        : m_random(seed)
    {
    }

    // depthLeft bounds the nesting: at zero only scalars are made, so value(5) nests at most five
    // containers deep.
    JSONValue value(int depthLeft)
    {
        // Half of the values are containers while depth is left.
        const int kind = pick(depthLeft > 0 ? 10 : 5);
        // Kinds 0–4 are scalars. Kinds 5–9 map to 5 + kind % 2, so 6 and 8 give arrays and 5, 7
        // and 9 give objects. For example, kind 7 becomes 6, an object.
        switch (kind < 5 ? kind : 5 + kind % 2) {
        case 0: return JSONValue::fromString(text());
        case 1: return JSONValue::fromNumber(numberLexeme());
        case 2: return JSONValue::fromBool(pick(2) == 0);
        case 3: return JSONValue::null();
        // A fixed lexeme with a sign, a trailing fractional zero, an upper-case E and an
        // explicitly signed exponent with a leading zero. A writer that reformatted numbers would
        // lose these.
        case 4: return JSONValue::fromNumber(QStringLiteral("-0.50E+07"));
        case 5: {
            std::vector<JSONValue> elements;
            // pick(5) yields 0 to 4 elements, so empty containers occur too.
            for (int i = pick(5); i > 0; --i)
                elements.push_back(value(depthLeft - 1));
            return JSONValue::fromArray(std::move(elements));
        }
        default: {
            std::vector<JSONMember> members;
            for (int i = pick(5); i > 0; --i) {
                // A small key pool makes duplicates frequent.
                const QString key = pick(3) == 0 ? text() : QString(QChar(u'a' + pick(3)));
                members.push_back({key, value(depthLeft - 1)});
            }
            return JSONValue::fromObject(std::move(members));
        }
        }
    }

private:
    // Returns a uniform integer in [0, count); count must be positive.
    int pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(m_random); }

    // Appends between atLeast and atLeast + 2 random decimal digits.
    QString digits(int atLeast)
    {
        QString result;
        for (int i = atLeast + pick(3); i > 0; --i)
            result += QChar(u'0' + pick(10));
        return result;
    }

    QString numberLexeme()
    {
        QString lexeme = pick(2) ? QStringLiteral("-") : QString();
        const QString integer = digits(1);
        // JSON forbids leading zeros, so an integer part starting with 0 collapses to a single 0.
        // For example, "07" becomes "0" while "70" stays.
        lexeme += integer.startsWith(u'0') ? QStringLiteral("0") : integer;
        if (pick(2))
            lexeme += u'.' + digits(1);
        if (pick(2)) {
            // The exponent marker is e or E, with no sign, a plus or a minus.
            static const char16_t *const exponents[] = {u"e", u"E", u"e+", u"E-"};
            lexeme += QString::fromUtf16(exponents[pick(4)]) + digits(1);
        }
        return lexeme;
    }

    QString text()
    {
        // The pool mixes characters that must be escaped (quote, backslash and control characters
        // including NUL) with ones allowed raw (slash, DEL, U+2028, non-ASCII letters, a combining
        // accent and a character outside the BMP). fromUcs4 turns that last one into a surrogate
        // pair.
        static const char32_t pool[] = {U'a', U'Z', U'0', U' ', U'"', U'\\', U'/', U'\b', U'\f', U'\n', U'\r', U'\t',
                                         U'\0', U'\x1b', U'\x1f', U'\x7f', U'é', U'\u2028', U'\uFFFD', U'😀', U'\u0301'};
        QString result;
        for (int i = pick(6); i > 0; --i) {
            const char32_t c = pool[pick(int(std::size(pool)))];
            result += QString::fromUcs4(&c, 1);
        }
        return result;
    }

    std::mt19937 m_random;
};

// Collects the row ids, which are path strings, so whole walks compare as lists.
QStringList ids(const QList<JSONTreeRow> &rows)
{
    QStringList result;
    for (const JSONTreeRow &row : rows)
        result << row.id;
    return result;
}

} // namespace

TEST(JSONFormatter, PrettyAndMinifiedLayouts)
{
    const JSONValue value = parsed(R"({"a":[1,{}],"b":"x"})");
    // Each level indents two more spaces and keys are followed by ": ". An empty container stays
    // on one line as {}.
    EXPECT_EQ(JSONFormatter::prettyPrinted(value, 2), u"{\n  \"a\": [\n    1,\n    {}\n  ],\n  \"b\": \"x\"\n}");
    EXPECT_EQ(JSONFormatter::minified(value), uR"({"a":[1,{}],"b":"x"})");
    EXPECT_EQ(JSONFormatter::prettyPrinted(parsed(" [ ] "), 2), u"[]");
    EXPECT_EQ(JSONFormatter::prettyPrinted(parsed("[[[]]]"), 4), u"[\n    [\n        []\n    ]\n]");
    const JSONValue exact = parsed(R"({"n":1.50E+3,"n":-0,"s":"\u00e9"})");
    EXPECT_EQ(JSONFormatter::minified(exact), u"{\"n\":1.50E+3,\"n\":-0,\"s\":\"é\"}");
    EXPECT_EQ(JSONFormatter::prettyPrinted(exact, 2), u"{\n  \"n\": 1.50E+3,\n  \"n\": -0,\n  \"s\": \"é\"\n}");
}

TEST(JSONFormatter, QuotedEscapesOnlyWhatJSONRequires)
{
    const struct
    {
        QString text;
        QString expected;
    } cases[] = {
        {u"a\tb/é"_qs, uR"("a\tb/é")"_qs},
        {QString(QChar(0x1F)) + QChar(0x1B) + QChar(0) + QChar(0x7F), u"\"\\u001f\\u001b\\u0000\x7f\""_qs},
        {u"\"\\\b\f\n\r"_qs, uR"("\"\\\b\f\n\r")"_qs},
        {u"😀\u2028"_qs, u"\"😀\u2028\""_qs},
        {QString(), u"\"\""_qs},
    };
    for (const auto &c : cases)
        EXPECT_EQ(JSONFormatter::quoted(c.text), c.expected) << c.expected.toStdString();
}

TEST(JSONFormatter, ReparsingEitherFormGivesBackTheSameValue)
{
    DocumentGenerator generator(20261214);
    // 500 documents, each up to depth 5. Both forms must reparse to an equal value, and the
    // reparsed minified form must pretty-print to identical text. isPrettyPrinted must accept that
    // text.
    for (int i = 0; i < 500; ++i) {
        const JSONValue value = generator.value(5);
        const QString pretty = JSONFormatter::prettyPrinted(value, 2);
        const auto fromPretty = JSONParser::parse(pretty);
        ASSERT_TRUE(fromPretty) << pretty.toStdString() << "\n" << fromPretty.error().description().toStdString();
        EXPECT_EQ(*fromPretty, value) << pretty.toStdString();
        const QString minified = JSONFormatter::minified(value);
        const auto fromMinified = JSONParser::parse(minified);
        ASSERT_TRUE(fromMinified) << minified.toStdString();
        EXPECT_EQ(*fromMinified, value) << minified.toStdString();
        EXPECT_EQ(JSONFormatter::prettyPrinted(*fromMinified, 2), pretty);
        EXPECT_TRUE(JSONFormatter::isPrettyPrinted(pretty, value, 2)) << pretty.toStdString();
    }
}

TEST(JSONFormatter, IsPrettyPrintedOnlyForTheWholeIndentedText)
{
    const JSONValue value = parsed(R"({"a":[1,{}],"b":"x\ty"})");
    const QString pretty = JSONFormatter::prettyPrinted(value, 2);
    EXPECT_TRUE(JSONFormatter::isPrettyPrinted(pretty, value, 2));
    // Each miss differs from the exact pretty text in one way: a last character cut, a trailing
    // newline added, a first character cut, an escaped tab made raw (still the same value), the
    // minified form, or empty text.
    const QString misses[] = {
        pretty.chopped(1), pretty + u'\n', pretty.sliced(1), QString(pretty).replace(u"\\t"_qs, u"\t"_qs),
        JSONFormatter::minified(value), QString(),
    };
    for (const QString &text : misses)
        EXPECT_FALSE(JSONFormatter::isPrettyPrinted(text, value, 2)) << text.toStdString();
    // The indent width must match too.
    EXPECT_FALSE(JSONFormatter::isPrettyPrinted(pretty, value, 4));
    EXPECT_TRUE(JSONFormatter::isPrettyPrinted(u"[]", parsed(" [ ] "), 2));
}

TEST(JSONFormatter, DeepValuesBuiltInCodeAreWrittenComparedAndFreedWithoutRecursion)
{
    // Far deeper than the parser accepts; values made in code have no such limit.
    JSONValue deep = JSONValue::fromNumber(QStringLiteral("1"));
    for (int i = 0; i < 200'000; ++i)
        deep = i % 2 ? JSONValue::fromArray({deep}) : JSONValue::fromObject({{QStringLiteral("k"), deep}});
    const QString minified = JSONFormatter::minified(deep);
    // The innermost 1 is one character. Each of the 100'000 objects adds the six characters of
    // {"k":} and each of the 100'000 arrays adds two, for 800'001 in total. The outermost wrapper,
    // made at the odd last index, is an array.
    EXPECT_EQ(minified.size(), 1 + 100'000 * qsizetype(sizeof("{\"k\":}") - 1) + 100'000 * 2);
    EXPECT_TRUE(minified.startsWith(uR"([{"k":[{"k":)"));
    // The copy is compared with the original, and both are destroyed at the end of the scope.
    const JSONValue copy = deep;
    EXPECT_EQ(copy, deep);
    // Row ids are whole paths, so the rows of a deep chain grow with the square of its depth.
    EXPECT_EQ(JSONTree::rows(deep, [](const QString &, int depth) { return depth < 2'000; }).size(), 2'001);
}

TEST(JSONTree, RowsFollowOpenContainersInDocumentOrder)
{
    // Duplicate keys get distinct ids: the first keeps the plain path, and later ones append # and
    // their member index.
    EXPECT_EQ(ids(JSONTree::rows(parsed(R"({"a":1,"a":2,"a":3})"), [](const QString &, int) { return true; })),
              (QStringList{u"$"_qs, u"$.a"_qs, u"$.a#1"_qs, u"$.a#2"_qs}));

    const JSONValue document = parsed(R"({"first name":{"x":[true]},"1st":0,"$ref":0,"è":0,"":0,"b":[],"first name":[]})");
    const auto rows = JSONTree::rows(document, [](const QString &, int) { return true; });
    // Identifier keys, including ones starting with $, use a dot step, and any other key is quoted
    // in brackets. The later duplicate "first name" sits at member index 6.
    EXPECT_EQ(ids(rows), (QStringList{u"$"_qs, uR"($["first name"])"_qs, uR"($["first name"].x)"_qs,
                                      uR"($["first name"].x[0])"_qs, uR"($["1st"])"_qs, u"$.$ref"_qs, uR"($["è"])"_qs,
                                      uR"($[""])"_qs, u"$.b"_qs, uR"($["first name"]#6)"_qs}));
    EXPECT_EQ(rows[3].label, JSONTreeRow::Label::fromIndex(0));
    // true sits below root, "first name" and "x", hence depth 3.
    EXPECT_EQ(rows[3].depth, 3);
    EXPECT_EQ(rows[1].label, JSONTreeRow::Label::fromKey(u"first name"_qs));
    EXPECT_EQ(rows[0].label, JSONTreeRow::Label::root());
    // An open empty container is expanded and has no rows after it; a scalar never is.
    EXPECT_TRUE(rows[8].isExpanded);
    EXPECT_FALSE(rows[3].isExpanded);
    // Each row carries the value at its path, here the whole array under "x".
    EXPECT_EQ(rows[2].value, parsed(R"([true])"));
}

TEST(JSONTree, OnlyReachedContainersAreAsked)
{
    QStringList asked;
    // The callback records every question and opens only the root.
    const auto rows = JSONTree::rows(parsed("[[1]]"), [&](const QString &path, int depth) {
        asked << QStringLiteral("%1@%2").arg(path).arg(depth);
        return path == u"$";
    });
    // $[0] is asked and refused, so nothing below it becomes a row.
    EXPECT_EQ(asked, (QStringList{u"$@0"_qs, u"$[0]@1"_qs}));
    EXPECT_EQ(ids(rows), (QStringList{u"$"_qs, u"$[0]"_qs}));
    EXPECT_TRUE(rows[0].isExpanded);
    EXPECT_FALSE(rows[1].isExpanded);

    asked.clear();
    // A scalar root gives one unexpanded row, and the callback is never called.
    const auto scalar = JSONTree::rows(parsed("42"), [&](const QString &path, int) {
        asked << path;
        return true;
    });
    EXPECT_TRUE(asked.isEmpty());
    ASSERT_EQ(scalar.size(), 1);
    EXPECT_EQ(scalar[0].label, JSONTreeRow::Label::root());
    EXPECT_FALSE(scalar[0].isExpanded);
}

TEST(JSONPath, StepsQuoteEverythingButASCIIIdentifiers)
{
    const struct
    {
        QString key;
        bool isIdentifier;
        QString path;
    } cases[] = {
        {u"name"_qs, true, u"$.name"_qs},         {u"_x$9"_qs, true, u"$._x$9"_qs},
        {u"$ref"_qs, true, u"$.$ref"_qs},         {u"1st"_qs, false, uR"($["1st"])"_qs},
        {u"first name"_qs, false, uR"($["first name"])"_qs}, {u"è"_qs, false, uR"($["è"])"_qs},
        {QString(), false, uR"($[""])"_qs},      {u"a\"b"_qs, false, uR"($["a\"b"])"_qs},
        {u"a-b"_qs, false, uR"($["a-b"])"_qs},
    };
    // Keys made of ASCII letters, digits, _ and $, not starting with a digit, use a dot step.
    // Others are bracketed and quoted, with inner quotes escaped, and the empty key is bracketed
    // too.
    for (const auto &c : cases) {
        EXPECT_EQ(JSONPath::isIdentifier(c.key), c.isIdentifier) << c.key.toStdString();
        EXPECT_EQ(JSONPath::appending(c.key, u"$"_qs), c.path) << c.key.toStdString();
    }
    // An integer index appends a bracketed number to an existing path.
    EXPECT_EQ(JSONPath::appending(12, u"$.a"_qs), u"$.a[12]");
}
