#include "QuilloryCore/Diff/TextDiff.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <algorithm>
#include <vector>

namespace {

// One row as a short line: kind sign, old number, new number ("-" when absent).
QString describe(const DiffRow &row)
{
    static const char signs[] = {'=', '~', '-', '+'};
    const auto number = [](const std::optional<DiffSide> &side) {
        return side ? QString::number(side->number()) : QStringLiteral("-");
    };
    return QStringLiteral("%1 %2 %3").arg(QString(QLatin1Char(signs[int(row.kind())])), number(row.oldSide()), number(row.newSide()));
}

QStringList describe(const TextDiffResult &result)
{
    QStringList rows;
    for (const DiffRow &row : result.rows())
        rows.append(describe(row));
    return rows;
}

// Segments as text with changed runs in brackets: "let total = [alpha beta];".
QString bracketed(const QList<DiffSegment> &segments)
{
    QString text;
    for (const DiffSegment &segment : segments)
        text += segment.isChanged() ? QLatin1Char('[') + segment.text() + QLatin1Char(']') : segment.text();
    return text;
}

// The number of lines removed plus lines inserted by a shortest script, by the textbook
// quadratic table, comparing lines under canonical equivalence.
qsizetype editDistance(const QStringList &from, const QStringList &to)
{
    const auto canonical = [](const QStringList &lines) {
        QStringList result;
        for (const QString &line : lines)
            result.append(line.normalized(QString::NormalizationForm_D));
        return result;
    };
    const QStringList a = canonical(from);
    const QStringList b = canonical(to);
    std::vector<std::vector<qsizetype>> lcs(size_t(a.size() + 1), std::vector<qsizetype>(size_t(b.size() + 1), 0));
    for (qsizetype i = a.size() - 1; i >= 0; --i)
        for (qsizetype j = b.size() - 1; j >= 0; --j)
            lcs[i][j] = a[i] == b[j] ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
    return a.size() + b.size() - 2 * lcs[0][0];
}

// The sides of the rows, in row order, must give back each text's lines numbered 1, 2, 3 …
void expectSidesRebuildTexts(const TextDiffResult &result, const QString &oldText, const QString &newText)
{
    QStringList oldLines, newLines;
    qsizetype id = 0;
    for (const DiffRow &row : result.rows()) {
        ASSERT_EQ(row.id(), id++);
        ASSERT_EQ(row.oldSide().has_value(), row.kind() != DiffRow::Kind::added);
        ASSERT_EQ(row.newSide().has_value(), row.kind() != DiffRow::Kind::removed);
        if (row.oldSide()) {
            ASSERT_EQ(row.oldSide()->number(), oldLines.size() + 1);
            oldLines.append(row.oldSide()->text());
        }
        if (row.newSide()) {
            ASSERT_EQ(row.newSide()->number(), newLines.size() + 1);
            newLines.append(row.newSide()->text());
        }
    }
    EXPECT_EQ(oldLines, TextDiff::lines(oldText));
    EXPECT_EQ(newLines, TextDiff::lines(newText));
}

} // namespace

TEST(TextDiff, LinesTreatCRLFAsOneBreakAndDropOneFinalEmptyLine)
{
    const struct
    {
        QString text;
        QStringList lines;
    } cases[] = {
        {u""_qs, {}},
        {u"\n"_qs, {u""_qs}},
        {u"\n\n"_qs, {u""_qs, u""_qs}},
        {u"a"_qs, {u"a"_qs}},
        {u"a\n"_qs, {u"a"_qs}},
        {u"a\n\n"_qs, {u"a"_qs, u""_qs}},
        {u"a\r\nb\r\n"_qs, {u"a"_qs, u"b"_qs}},
        {u"a\rb\rc"_qs, {u"a\rb\rc"_qs}},
        {u"a\r"_qs, {u"a\r"_qs}},
        {u"a\r\r\nb"_qs, {u"a\r"_qs, u"b"_qs}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TextDiff::lines(c.text), c.lines) << c.text.toStdString();
}

TEST(TextDiff, RowsAndStats)
{
    const struct
    {
        const char16_t *name;
        QString oldText;
        QString newText;
        QStringList rows;
        DiffStats stats;
    } cases[] = {
        {u"two empty texts", u""_qs, u""_qs, {}, {}},
        {u"one more trailing line feed", u"a\nb"_qs, u"a\nb\n"_qs, {u"= 1 1"_qs, u"= 2 2"_qs}, {}},
        {u"two more trailing line feeds", u"a\nb"_qs, u"a\nb\n\n"_qs, {u"= 1 1"_qs, u"= 2 2"_qs, u"+ - 3"_qs}, {1, 0, 0}},
        {u"CR LF against LF", u"a\r\nb\r\n"_qs, u"a\nb\n"_qs, {u"= 1 1"_qs, u"= 2 2"_qs}, {}},
        {u"empty against two lines", u""_qs, u"x\ny"_qs, {u"+ - 1"_qs, u"+ - 2"_qs}, {2, 0, 0}},
        {u"two lines against empty", u"x\ny"_qs, u""_qs, {u"- 1 -"_qs, u"- 2 -"_qs}, {0, 2, 0}},
        {u"three lines replaced by one", u"k\na\nb\nc\nk"_qs, u"k\nz\nk"_qs,
         {u"= 1 1"_qs, u"~ 2 2"_qs, u"- 3 -"_qs, u"- 4 -"_qs, u"= 5 3"_qs}, {0, 2, 1}},
        {u"one line replaced by two", u"k\na\nk"_qs, u"k\ny\nz\nk"_qs,
         {u"= 1 1"_qs, u"~ 2 2"_qs, u"+ - 3"_qs, u"= 3 4"_qs}, {1, 0, 1}},
        {u"composed against decomposed accents", u"caff\u00e8\nperch\u00e9"_qs, u"caffe\u0300\nperche\u0301"_qs,
         {u"= 1 1"_qs, u"= 2 2"_qs}, {}},
        {u"a decomposition that ends in plain ASCII (Kelvin sign, Angstrom sign)", u"\u212A\n\u212B"_qs,
         u"K\n\u00C5"_qs, {u"= 1 1"_qs, u"= 2 2"_qs}, {}},
        {u"change at both ends", u"a\nm\nz"_qs, u"b\nm\ny"_qs, {u"~ 1 1"_qs, u"= 2 2"_qs, u"~ 3 3"_qs}, {0, 0, 2}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.name).toStdString());
        const TextDiffResult result = TextDiff::compare(c.oldText, c.newText);
        EXPECT_EQ(describe(result), c.rows);
        EXPECT_EQ(result.stats(), c.stats);
        EXPECT_EQ(result.stats().isIdentical(), c.stats == DiffStats());
        expectSidesRebuildTexts(result, c.oldText, c.newText);
    }
}

TEST(TextDiff, UnchangedAndWholeLineRowsHoldOneUnchangedSegmentPerSide)
{
    const TextDiffResult result = TextDiff::compare(u"same\n\nold only\n"_qs, u"same\n\n"_qs);
    ASSERT_EQ(result.rows().size(), 3);
    // An empty unchanged line is one empty segment, not an empty list.
    for (const DiffRow &row : result.rows()) {
        ASSERT_EQ(row.oldSide()->segments().size(), 1);
        EXPECT_FALSE(row.oldSide()->segments().front().isChanged());
    }
    EXPECT_EQ(result.rows()[1].oldSide()->segments().front().text(), QString());
    EXPECT_EQ(result.rows()[2].kind(), DiffRow::Kind::removed);
    // A changed pair keeps each side's own line, even when the lines are canonically equal
    // only in their unchanged part.
    const TextDiffResult changed = TextDiff::compare(u"caf\u00e9 nero"_qs, u"cafe\u0301 bianco"_qs);
    ASSERT_EQ(changed.rows().size(), 1);
    EXPECT_EQ(bracketed(changed.rows()[0].oldSide()->segments()), u"caf\u00e9 [nero]"_qs);
    EXPECT_EQ(bracketed(changed.rows()[0].newSide()->segments()), u"cafe\u0301 [bianco]"_qs);
}

TEST(TextDiff, WordSegments)
{
    const struct
    {
        QString oldLine;
        QString newLine;
        QString oldSegments;
        QString newSegments;
    } cases[] = {
        // The space between two changed words joins them into one highlight.
        {u"let total = alpha beta;"_qs, u"let total = gamma delta;"_qs, u"let total = [alpha beta];"_qs,
         u"let total = [gamma delta];"_qs},
        // White space next to an unchanged word stays unchanged.
        {u"a b c"_qs, u"x b y"_qs, u"[a] b [c]"_qs, u"[x] b [y]"_qs},
        // Both sides more than 65 % changed: no highlights.
        {u"b"_qs, u"B"_qs, u"b"_qs, u"B"_qs},
        {u"uno due tre"_qs, u"quattro cinque"_qs, u"uno due tre"_qs, u"quattro cinque"_qs},
        // Only one side above the limit keeps the highlights.
        {u"ab cd"_qs, u"ab cd xyz uvw rst"_qs, u"ab cd"_qs, u"ab cd[ xyz uvw rst]"_qs},
        // Shares count user-perceived characters: three accented letters of six code units are
        // half of the line, not two thirds.
        {u"ab x\u0301y\u0301z\u0301"_qs, u"ab q\u0301r\u0301s\u0301"_qs, u"ab [x\u0301y\u0301z\u0301]"_qs,
         u"ab [q\u0301r\u0301s\u0301]"_qs},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE((c.oldLine + u" → "_qs + c.newLine).toStdString());
        const TextDiff::WordSegments words = TextDiff::wordSegments(c.oldLine, c.newLine);
        EXPECT_EQ(bracketed(words.oldSegments), c.oldSegments);
        EXPECT_EQ(bracketed(words.newSegments), c.newSegments);
    }
}

TEST(TextDiff, AnEmptyLineInAChangedPairHasNoSegments)
{
    const TextDiff::WordSegments words = TextDiff::wordSegments(u"", u"new text");
    EXPECT_TRUE(words.oldSegments.isEmpty());
    EXPECT_EQ(words.newSegments, QList<DiffSegment>{DiffSegment(u"new text"_qs, true)});
    const TextDiffResult result = TextDiff::compare(u"a\n\nb"_qs, u"a\nnew\nb"_qs);
    ASSERT_EQ(result.rows()[1].kind(), DiffRow::Kind::changed);
    EXPECT_TRUE(result.rows()[1].oldSide()->segments().isEmpty());
}

TEST(TextDiff, Tokens)
{
    const struct
    {
        QString line;
        QStringList tokens;
    } cases[] = {
        {u""_qs, {}},
        {u"foo_bar(x, 42)"_qs, {u"foo_bar"_qs, u"("_qs, u"x"_qs, u","_qs, u" "_qs, u"42"_qs, u")"_qs}},
        {u"a \t b"_qs, {u"a"_qs, u" \t "_qs, u"b"_qs}},
        {u"!?"_qs, {u"!"_qs, u"?"_qs}},
        // Letters of any script, numbers of any kind, a letter with its combining accent.
        {u"perche\u0301 \u65e5\u672c\u8a9e\u216b\u00bd"_qs, {u"perche\u0301"_qs, u" "_qs, u"\u65e5\u672c\u8a9e\u216b\u00bd"_qs}},
        // No-break space is white space; an emoji with its modifier is one character.
        {u"x\u00a0y\U0001F44D\U0001F3FD\U0001F44D"_qs, {u"x"_qs, u"\u00a0"_qs, u"y"_qs, u"\U0001F44D\U0001F3FD"_qs, u"\U0001F44D"_qs}},
        // A lone CR is white space; an accent with no base is a character of its own.
        {u"a\r\u0301b"_qs, {u"a"_qs, u"\r"_qs, u"\u0301"_qs, u"b"_qs}},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(TextDiff::tokens(c.line), c.tokens) << c.line.toStdString();
        EXPECT_EQ(TextDiff::tokens(c.line).join(QString()), c.line);
    }
}

TEST(TextDiff, OperationsPutRemovalsBeforeInsertionsBetweenKeptLines)
{
    using Op = TextDiff::Operation;
    EXPECT_EQ(TextDiff::operations({u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs}, {u"a"_qs, u"x"_qs, u"y"_qs, u"d"_qs, u"e"_qs}),
              (QList<Op>{Op::same(0, 0), Op::removed(1), Op::removed(2), Op::added(1), Op::added(2), Op::same(3, 3),
                         Op::added(4)}));
    EXPECT_TRUE(TextDiff::operations({}, {}).isEmpty());
}

// Random texts over a few distinct lines (one of them in two canonically equal spellings) make
// many equally short scripts and long matching runs: every result must still be a shortest
// script whose sides give back both texts.
TEST(TextDiff, RandomTextsGiveAShortestScriptThatRebuildsBothTexts)
{
    const QString alphabet[] = {u"a"_qs, u"b"_qs, u"c"_qs, u""_qs, u"\u00e8"_qs, u"e\u0300"_qs};
    QRandomGenerator random(20261214);
    const auto randomLines = [&](int maxCount, int symbols) {
        QStringList lines;
        const int count = int(random.bounded(maxCount + 1));
        for (int i = 0; i < count; ++i)
            lines.append(alphabet[random.bounded(symbols)]);
        return lines;
    };
    for (int iteration = 0; iteration < 3000; ++iteration) {
        const bool large = iteration % 10 == 0;
        const int symbols = 2 + iteration % 5;
        const QStringList oldLines = randomLines(large ? 300 : 12, symbols);
        const QStringList newLines = randomLines(large ? 300 : 12, symbols);
        // A final empty line would be dropped by lines(); end with a line feed so it is kept.
        const QString oldText = oldLines.isEmpty() ? QString() : oldLines.join(u'\n') + u'\n';
        const QString newText = newLines.isEmpty() ? QString() : newLines.join(u'\n') + u'\n';
        SCOPED_TRACE(("old: " + oldLines.join(u'|') + " new: " + newLines.join(u'|')).toStdString());

        const qsizetype distance = editDistance(oldLines, newLines);
        const TextDiffResult result = TextDiff::compare(oldText, newText);
        const DiffStats stats = result.stats();
        ASSERT_EQ(stats.removed() + stats.added() + 2 * stats.changed(), distance);
        expectSidesRebuildTexts(result, oldText, newText);

        const QList<TextDiff::Operation> operations = TextDiff::operations(oldLines, newLines);
        ASSERT_EQ(std::count_if(operations.cbegin(), operations.cend(),
                                [](const TextDiff::Operation &op) { return op.kind != TextDiff::Operation::Kind::same; }),
                  distance);
    }
}

// Long texts far apart where every line matches somewhere (a pool of a few lines) cost a
// shortest search minutes; past its cost limit the search settles for a good script. The rows
// still give back both texts, and the script stays close to a shortest one.
TEST(TextDiff, FarApartTextsOverFewLinesGetAValidScriptPastTheCostLimit)
{
    QRandomGenerator random(7);
    const auto pooled = [&random](int count) {
        QStringList lines;
        for (int i = 0; i < count; ++i)
            lines.append(u"riga "_qs + QString::number(random.bounded(40)));
        return lines.join(u'\n') + u'\n';
    };
    const QString oldText = pooled(30000);
    const QString newText = pooled(30000);
    const TextDiffResult result = TextDiff::compare(oldText, newText);
    expectSidesRebuildTexts(result, oldText, newText);
    const DiffStats stats = result.stats();
    const qsizetype scriptLength = stats.added() + stats.removed() + 2 * stats.changed();
    // Removing and adding every line is the worst script (60,000 lines); a shortest one for
    // random lines over 40 kinds touches about 68 % of them. Past the limit the script may be
    // longer than shortest, but not by much.
    EXPECT_LT(scriptLength, 60000 * 8 / 10);
}

TEST(TextDiff, ACancelledComparisonStopsEarly)
{
    std::atomic_bool cancelled{true};
    const TextDiffResult result = TextDiff::compare(u"a\nb\nc\n"_qs.repeated(20000), u"b\nc\na\n"_qs.repeated(20000),
                                                    &cancelled);
    EXPECT_TRUE(result.rows().isEmpty());
}
