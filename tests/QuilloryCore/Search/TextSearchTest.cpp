#include "QuilloryCore/Search/TextSearch.h"

#include <gtest/gtest.h>

namespace {

SearchOptions opts(const char *flags)
{
    // "c" match case, "w" whole word, "r" regular expression.
    const QByteArray f(flags);
    return SearchOptions{f.contains('c'), f.contains('w'), f.contains('r')};
}

TextSearch make(const QString &query, const SearchOptions &options)
{
    auto search = TextSearch::make(query, options);
    EXPECT_TRUE(search.hasValue()) << query.toStdString();
    return std::move(search).value();
}

QList<TextRange> rangesOf(const QList<TextSearchMatch> &matches)
{
    QList<TextRange> ranges;
    for (const TextSearchMatch &match : matches)
        ranges.append(match.range);
    return ranges;
}

std::string show(const QList<TextRange> &ranges)
{
    std::string out;
    for (const TextRange &r : ranges)
        out += "(" + std::to_string(r.location) + "," + std::to_string(r.length) + ")";
    return out;
}

} // namespace

TEST(TextSearch, FindsWhatTheOptionsSay)
{
    const struct
    {
        QString query;
        const char *options;
        QString text;
        QList<TextRange> expected;
    } cases[] = {
        // Literal text is literal, a regular expression is not.
        {u"a.b"_qs, "", u"a.b axb"_qs, {{0, 3}}},
        {u"a.b"_qs, "r", u"a.b axb"_qs, {{0, 3}, {4, 3}}},
        {uR"((a+)*[x]{2}$^|\?)"_qs, "", uR"(>(a+)*[x]{2}$^|\?<)"_qs, {{1, 16}}},
        {u"  "_qs, "", u"a  b"_qs, {{1, 2}}},
        // Whole words, also for every alternative of an expression.
        {u"cat"_qs, "w", u"a cat. concatenate cat"_qs, {{2, 3}, {19, 3}}},
        {u"cat|dog"_qs, "wr", u"cat dogma dog catalog"_qs, {{0, 3}, {10, 3}}},
        {u"c++"_qs, "w", u"c++ c+++"_qs, {}}, // no word boundary after "+": the engine's rule
        // Letter case.
        {u"CAT"_qs, "", u"cat Cat"_qs, {{0, 3}, {4, 3}}},
        {u"CAT"_qs, "c", u"cat Cat CAT"_qs, {{8, 3}}},
        {u"città"_qs, "", u"CITTÀ"_qs, {{0, 5}}},
        // Lines: anchors at every line, dot stops at line ends.
        {uR"(^\w+)"_qs, "r", u"uno due\ntre quattro\n  cinque"_qs, {{0, 3}, {8, 3}}},
        {uR"(\w+$)"_qs, "r", u"a b\r\nc d"_qs, {{2, 1}, {7, 1}}},
        {u"a.b"_qs, "r", u"a\nb"_qs, {}},
        // Empty matches are no matches.
        {u"^"_qs, "r", u"uno\ndue"_qs, {}},
        {u"x*"_qs, "r", u"axxb"_qs, {{1, 2}}},
        // UTF-16 units: a pair counts two, a lone surrogate is searched like any character.
        {u"b"_qs, "", u"a😀b"_qs, {{3, 1}}},
        {QString(QChar(0xD800)), "", u"x"_qs + QChar(0xD800) + u"y"_qs, {{1, 1}}},
    };
    for (const auto &c : cases) {
        const TextSearch search = make(c.query, opts(c.options));
        EXPECT_EQ(show(rangesOf(search.matches(c.text))), show(c.expected))
            << c.query.toStdString() << " [" << c.options << "]";
    }
}

TEST(TextSearch, RefusesEmptyQueriesAndBadExpressions)
{
    const struct
    {
        QString query;
        const char *options;
        TextSearchError expected;
    } cases[] = {
        {QString(), "", TextSearchError::emptyQuery},
        {QString(), "cwr", TextSearchError::emptyQuery},
        {u"(ab"_qs, "r", TextSearchError::invalidPattern},
        {u"[a"_qs, "rw", TextSearchError::invalidPattern},
        {u"a\\"_qs, "r", TextSearchError::invalidPattern},
        // Wrapped in word boundaries this would compile as "\b(?:a)|(b)\b", bound on one side.
        {u"a)|(b"_qs, "wr", TextSearchError::invalidPattern},
        // Compiling takes time with the square of the groups: pasted garbage is refused.
        {u"(a)"_qs.repeated(1001), "r", TextSearchError::invalidPattern},
    };
    for (const auto &c : cases) {
        auto search = TextSearch::make(c.query, opts(c.options));
        ASSERT_FALSE(search.hasValue()) << c.query.toStdString();
        EXPECT_EQ(search.error(), c.expected) << c.query.toStdString();
    }
    // The same characters typed as literal text are fine.
    for (const char *options : {"", "w", "cw"})
        EXPECT_TRUE(TextSearch::make(u"a)|(b\\"_qs, opts(options)).hasValue()) << options;
    EXPECT_TRUE(TextSearch::make(u"(a)"_qs.repeated(1001), {}).hasValue());
    EXPECT_TRUE(TextSearch::make(u"\\(a\\)"_qs.repeated(1001), opts("r")).hasValue());

    EXPECT_EQ(TextSearchError(TextSearchError::emptyQuery).description(), u"Nessun testo da cercare"_qs);
    EXPECT_EQ(TextSearchError(TextSearchError::invalidPattern).description(), u"Espressione regolare non valida"_qs);
}

TEST(TextSearch, EveryAsciiCharacterOfALiteralQueryMatchesItself)
{
    QString printable;
    for (char16_t c = 0x20; c < 0x7F; ++c)
        printable.append(QChar(c));
    const QString text = u"<"_qs + printable + u">"_qs;
    const QList<TextSearchMatch> found = make(printable, opts("c")).matches(text);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().range, (TextRange{1, printable.size()}));
}

TEST(TextSearch, StopsAtTheLimitInTextOrder)
{
    const QString text(10'005, u'a');
    const QList<TextSearchMatch> found = make(u"a"_qs, {}).matches(text, TextSearch::defaultLimit);
    ASSERT_EQ(found.size(), 10'000);
    EXPECT_EQ(found.last().range, (TextRange{9'999, 1}));
    EXPECT_EQ(make(u"a"_qs, {}).matches(text, 3).size(), 3);
    EXPECT_TRUE(make(u"a"_qs, {}).matches(text, 0).isEmpty());
}

TEST(TextSearch, ReportsCaptureGroups)
{
    const QList<TextSearchMatch> found = make(u"(\\w)(x)?(\\d)"_qs, opts("r")).matches(u"  a1"_qs);
    ASSERT_EQ(found.size(), 1);
    const QList<TextRange> expected{{2, 2}, {2, 1}, {TextSearchMatch::notFound, 0}, {3, 1}};
    EXPECT_EQ(found.first().groups, expected);
    EXPECT_EQ(found.first().group(4).location, TextSearchMatch::notFound);
}

TEST(TextSearch, ExpandsReplacementTemplates)
{
    const QString text = u"Mario Rossi"_qs;
    const struct
    {
        const char *options;
        QString templ;
        QString expected;
    } cases[] = {
        {"", u"$1 \\$0 $"_qs, u"$1 \\$0 $"_qs}, // literal: inserted as typed
        {"r", u"$2, $1"_qs, u"Rossi, Mario"_qs},
        {"r", u"[$0]"_qs, u"[Mario Rossi]"_qs},
        {"r", u"\\$1 costa 5\\\\"_qs, u"$1 costa 5\\"_qs},
        {"r", u"$12"_qs, u"Mario2"_qs},  // only two groups: "$1" then "2"
        {"r", u"<$9>"_qs, u"<>"_qs},     // a group the expression lacks inserts nothing
        {"r", u"$3|$x|$"_qs, u"|$x|$"_qs}, // group 3 did not take part
        {"r", u"fine\\"_qs, u"fine\\"_qs},
    };
    for (const auto &c : cases) {
        const TextSearch search = make(u"(\\w+) (\\w+)( x)?"_qs, opts(c.options));
        const QList<TextSearchMatch> found = search.matches(text);
        if (!search.options().regex) {
            EXPECT_EQ(search.replacement(TextSearchMatch{{0, 1}, {{0, 1}}}, text, c.templ), c.expected);
            continue;
        }
        ASSERT_EQ(found.size(), 1);
        EXPECT_EQ(search.replacement(found.first(), text, c.templ), c.expected) << c.templ.toStdString();
    }
}

TEST(TextSearch, RunawayPatternStopsAndKeepsWhatItFound)
{
    // Catastrophic backtracking: each find of "(a+)+b" over a run of a's without a b takes
    // exponential time; the work limit ends the listing instead.
    const QString text = u"x x "_qs + QString(40, u'a') + u" x"_qs;
    const TextSearch search = make(u"x|(a+)+b"_qs, opts("r"));
    bool interrupted = false;
    const QList<TextSearchMatch> found = search.matches(text, TextSearch::defaultLimit, &interrupted, 200);
    EXPECT_TRUE(interrupted);
    EXPECT_EQ(show(rangesOf(found)), show({{0, 1}, {2, 1}}));

    // Hundreds of groups make every attempt slow, counted in steps or not.
    const TextSearch groups = make(u"(.)?"_qs.repeated(999) + u"x"_qs, opts("r"));
    bool groupsInterrupted = false;
    EXPECT_TRUE(groups.matches(QString(1'000'000, u'a'), TextSearch::defaultLimit, &groupsInterrupted, 200).isEmpty());
    EXPECT_TRUE(groupsInterrupted);

    bool ordinaryInterrupted = true;
    EXPECT_EQ(search.matches(u"x x"_qs, TextSearch::defaultLimit, &ordinaryInterrupted).size(), 2);
    EXPECT_FALSE(ordinaryInterrupted);
}

TEST(TextSearch, SearchesA32MiBNote)
{
    QString text;
    const QString line = u"lorem ipsum dolor sit amet, consectetur adipiscing elit\n"_qs;
    text.reserve(32 * 1024 * 1024 + line.size());
    while (text.size() < 32 * 1024 * 1024)
        text.append(line);
    text.append(u"Fine"_qs);
    const QList<TextSearchMatch> found = make(u"fine"_qs, opts("w")).matches(text);
    ASSERT_EQ(found.size(), 1);
    EXPECT_EQ(found.first().range, (TextRange{text.size() - 4, 4}));
    EXPECT_EQ(make(u"^\\w+"_qs, opts("r")).matches(text).size(), TextSearch::defaultLimit);
}
