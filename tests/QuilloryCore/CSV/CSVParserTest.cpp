/*
 * Checks how CSVParser splits text into rows and fields with quoting, how it picks a delimiter
 * from the first ten lines, how explicit delimiters work (including ones outside the basic plane),
 * and how CSVTable counts columns. Each table of cases goes through parse or detectDelimiter. The
 * result is compared against a compact layout string, and the input is printed when a case fails.
 */
#include "QuilloryCore/CSV/CSVParser.h"

#include <gtest/gtest.h>

namespace {

// Rows written as "a|b / c" (fields joined by "|", rows by " / ") so a table of cases stays
// readable; the tests' own texts hold no "|" or " / ".
std::string layout(const CSVTable &table)
{
    QStringList rows;
    for (const QStringList &row : table.rows)
        rows << row.join(u'|');
    // An empty table and a table whose single row holds one empty field both come out as "". So
    // the "" expectations only show that no row with text is produced.
    return rows.join(u" / ").toStdString();
}

} // namespace

TEST(CSVParser, SplitsRowsAndFieldsWithQuoting)
{
    // Every case passes the comma explicitly, so delimiter detection plays no part here. The
    // expectations show that text after a closing quote is kept ("ab") and that an unclosed quote
    // takes the rest of the input into one field. They also show that a row holding only an empty
    // quoted field is dropped like a blank line.
    const struct
    {
        QString text;
        std::string rows;
    } cases[] = {
        {u""_qs, ""},
        {u"\n\r\n\r"_qs, ""},
        {u"a,b"_qs, "a|b"},
        {u"a,b\n"_qs, "a|b"},
        {u"a,b\n\nc,d"_qs, "a|b / c|d"},
        {u"a,b\r\nc,d\r\n"_qs, "a|b / c|d"},
        {u"a,b\rc,d"_qs, "a|b / c|d"},
        {u"\"x,y\",z"_qs, "x,y|z"},
        {u"\"a\"\"b\""_qs, "a\"b"},
        {u"a\"b,c"_qs, "a\"b|c"},
        {u"\"a\"b,c"_qs, "ab|c"},
        {u"\"line\nbreak\",x\r\ny,z"_qs, "line\nbreak|x / y|z"},
        {u"\"crlf\r\ninside\",x"_qs, "crlf\r\ninside|x"},
        {u"\"abc\nd,e\r\nf"_qs, "abc\nd,e\r\nf"},
        {u"\"\"\nx"_qs, "x"},
        {u","_qs, "|"},
        {u"\"\",\"\""_qs, "|"},
        {u"a,,b,"_qs, "a||b|"},
        {u"é,😀\n\u2028,\u0085"_qs, "é|😀 / \u2028|\u0085"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(layout(CSVParser::parse(c.text, U',')), c.rows) << c.text.toStdString();
}

TEST(CSVParser, DetectsTheDelimiterFromTheFirstTenLines)
{
    // The empty text and a text with no candidate character both fall back to the comma.
    const struct
    {
        QString text;
        char32_t delimiter;
    } cases[] = {
        {u""_qs, U','},
        {u"plain words"_qs, U','},
        {u"a;b;c\nd;e;f"_qs, U';'},
        {u"a,b;c\nd,e;f"_qs, U','},
        {u"\"a,b\";c\n\"d,e\";f"_qs, U';'},
        {u"a\tb\tc\n\nd\te\tf\n"_qs, U'\t'},
        {u"a|b\u2028c|d"_qs, U'|'},
        // Unequal counts score their minimum: comma 1 (1, 3) against semicolon 10 (1, 1).
        {u"a,b;c\nd,e,f,g;h"_qs, U';'},
        // An eleventh line does not count.
        {u"a;b\n"_qs.repeated(10) + u"a,b,c,d,e,f,g,h,i,j,k,l"_qs, U';'},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(CSVParser::detectDelimiter(c.text), c.delimiter) << c.text.toStdString();
        // parse without a delimiter must choose the same one and record it in the table's
        // delimiter field.
        EXPECT_EQ(CSVParser::parse(c.text).delimiter, c.delimiter) << c.text.toStdString();
    }
}

TEST(CSVParser, ExplicitDelimitersIncludingOutsideTheBasicPlane)
{
    EXPECT_EQ(layout(CSVParser::parse(u"a;b,c"_qs, U';')), "a|b,c");
    // The quoted third field keeps the emoji inside it as text.
    EXPECT_EQ(layout(CSVParser::parse(u"a😀b😀\"c😀d\""_qs, U'😀')), "a|b|c😀d");
    // A lone high surrogate in the text never matches half of a delimiter pair.
    const QString lone = u"a"_qs + QChar(0xD83D) + u"b😀c"_qs;
    EXPECT_EQ(CSVParser::parse(lone, U'😀').rows, (QList<QStringList>{{u"a"_qs + QChar(0xD83D) + u"b"_qs, u"c"_qs}}));
}

TEST(CSVTable, ColumnCountIsTheLongestRow)
{
    // A default table has no rows, so its column count is zero.
    EXPECT_EQ(CSVTable{}.columnCount(), 0);
    const CSVTable table = CSVParser::parse(u"a,b\n1,2,3,4,5\nx,y,z"_qs);
    EXPECT_EQ(table.columnCount(), 5);
    // Rows stay ragged: short rows are not padded to the five columns.
    EXPECT_EQ(table, (CSVTable{{{u"a"_qs, u"b"_qs}, {u"1"_qs, u"2"_qs, u"3"_qs, u"4"_qs, u"5"_qs}, {u"x"_qs, u"y"_qs, u"z"_qs}}, U',' }));
}
