#include "QuilloryCore/JSON/JSONFormatter.h"
#include "QuilloryCore/JSON/JSONParser.h"

#include <QStringDecoder>
#include <gtest/gtest.h>

namespace {

// "ok <minified value>" or "error <line>:<column> <message>", so one table row pins either.
QString outcome(QStringView text)
{
    const auto result = JSONParser::parse(text);
    if (result)
        return QStringLiteral("ok ") + JSONFormatter::minified(*result);
    return QStringLiteral("error %1:%2 %3").arg(result.error().line).arg(result.error().column).arg(result.error().message);
}

struct Case
{
    const char *input; // UTF-8
    const char *expected;
};

void expectOutcomes(std::initializer_list<Case> cases)
{
    for (const Case &c : cases) {
        // QString::fromUtf8 would drop a leading byte-order mark before the parser sees it.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
        const QString input = decoder.decode(QByteArrayView(c.input));
        EXPECT_EQ(outcome(input).toStdString(), c.expected) << c.input;
    }
}

} // namespace

TEST(JSONParser, ValuesKeepOrderDuplicatesAndLexemes)
{
    expectOutcomes({
        {"\xEF\xBB\xBF[]", "ok []"},
        {" {\"b\" : 1 , \"a\":[true,false,null]}\r\n", R"(ok {"b":1,"a":[true,false,null]})"},
        {R"({"a":1,"a":2})", R"(ok {"a":1,"a":2})"},
        {"-0.50E+07", "ok -0.50E+07"},
        {"[0, -0, 1e5, 2E-3, 10.25]", "ok [0,-0,1e5,2E-3,10.25]"},
        {R"("\"\\\/\b\f\n\r\t")", R"(ok "\"\\/\b\f\n\r\t")"},
        {R"("\u00e9")", "ok \"é\""},
        {R"("\u0000")", R"(ok "\u0000")"},
        {R"("\uD83D\uDE00")", "ok \"😀\""},
        {R"("\uD83D")", "ok \"\xEF\xBF\xBD\""},
        {R"("\uDE00")", "ok \"\xEF\xBF\xBD\""},
        {R"("\uD83Dx")", "ok \"\xEF\xBF\xBDx\""},
        // A high surrogate followed by an escape that is no low surrogate: the second escape is
        // decoded on its own instead of vanishing with the first.
        {R"("\uD83D\u0041")", "ok \"\xEF\xBF\xBD" "A\""},
        {R"("\uD83D\uD83D\uDE00")", "ok \"\xEF\xBF\xBD😀\""},
        {"\"\x7F é 😀\"", "ok \"\x7F é 😀\""},
        // U+FEFF opening a string is a character like any other, written or escaped.
        {"[\"\xEF\xBB\xBF" "a\", \"\\uFEFFb\"]", "ok [\"\xEF\xBB\xBF" "a\",\"\xEF\xBB\xBF" "b\"]"},
    });
}

TEST(JSONParser, FaultsHaveMessageLineAndColumn)
{
    expectOutcomes({
        {"", "error 1:1 Fine inattesa del testo"},
        {"   ", "error 1:4 Fine inattesa del testo"},
        {R"({"a":)", "error 1:6 Fine inattesa del testo"},
        {"01", "error 1:2 Contenuto inatteso dopo la fine del JSON"},
        {"[01]", "error 1:3 Attesa «,» oppure «]»"},
        {"1.", "error 1:3 Numero non valido"},
        {"1.x", "error 1:3 Numero non valido"},
        {"1e+", "error 1:4 Esponente non valido"},
        {"-", "error 1:2 Numero non valido"},
        {".5", "error 1:1 Carattere inatteso «.»"},
        {"+1", "error 1:1 Carattere inatteso «+»"},
        {"[1,]", "error 1:4 Carattere inatteso «]»"},
        {R"({"a":1,})", "error 1:8 Attesa una chiave tra virgolette"},
        {"{a:1}", "error 1:2 Attesa una chiave tra virgolette"},
        {R"({"a" 1})", "error 1:6 Attesi i due punti «:»"},
        {R"({"a":1 "b":2})", "error 1:8 Attesa «,» oppure «}»"},
        {"[1 2]", "error 1:4 Attesa «,» oppure «]»"},
        {"tru", "error 1:1 Valore non valido, atteso «true»"},
        {"[fals]", "error 1:2 Valore non valido, atteso «false»"},
        {"True", "error 1:1 Carattere inatteso «T»"},
        {"nulls", "error 1:5 Contenuto inatteso dopo la fine del JSON"},
        {"\"a\tb\"", "error 1:3 Carattere di controllo non ammesso in una stringa"},
        {R"("\x")", "error 1:3 Sequenza di escape non valida"},
        {"\"abc\\", "error 1:6 Stringa non terminata"},
        {"\"abc", "error 1:5 Stringa non terminata"},
        {R"("\u12")", "error 1:3 Escape \\u incompleto"},
        {R"("\u12"])", "error 1:3 Escape \\u non valido"},
        {R"("\u00G0")", "error 1:3 Escape \\u non valido"},
        {R"("\uD83D\u00G0")", "error 1:9 Escape \\u non valido"},
        {"[\n  1,\n  \"a\": tru]", "error 3:6 Attesa «,» oppure «]»"},
        {"{\n  \"a\": tru\n}", "error 2:8 Valore non valido, atteso «true»"},
        {"[\"é\" x]", "error 1:6 Attesa «,» oppure «]»"},
        {"[\"e\xCC\x81\xF0\x9F\x87\xAE\xF0\x9F\x87\xB9\" x]", "error 1:7 Attesa «,» oppure «]»"},
        {"[1,\r2,\r x]", "error 1:9 Carattere inatteso «x»"},
        {"x\xCC\x81", "error 1:1 Carattere inatteso «x\xCC\x81»"},
        {"[\"😀\"]x", "error 1:6 Contenuto inatteso dopo la fine del JSON"},
        {"😀", "error 1:1 Carattere inatteso «😀»"},
        // Only the first byte-order mark is skipped; a second one is a character.
        {"\xEF\xBB\xBF\xEF\xBB\xBF[]", "error 1:2 Carattere inatteso «\xEF\xBB\xBF»"},
    });
}

TEST(JSONParser, NulAndLoneSurrogatesAreCharactersNotTerminators)
{
    const QString nulInString = QStringLiteral("\"a") + QChar(0) + QStringLiteral("b\"");
    EXPECT_EQ(outcome(nulInString), u"error 1:3 Carattere di controllo non ammesso in una stringa");
    EXPECT_EQ(outcome(QStringLiteral("[1]") + QChar(0)), u"error 1:4 Contenuto inatteso dopo la fine del JSON");
    // A lone surrogate in the text reads as U+FFFD, not as a question mark.
    const QString lone = QStringLiteral("\"") + QChar(0xD800) + QStringLiteral("\"");
    EXPECT_EQ(outcome(lone), u"ok \"\uFFFD\"");
    EXPECT_EQ(outcome(QString(QChar(0xDC00))), u"error 1:1 Carattere inatteso «\uFFFD»");
}

TEST(JSONParser, InvalidUtf8BytesAreReplacedInStrings)
{
    const auto result = JSONParser::parseUtf8(QByteArrayView("[\"a\xFF" "b\"]"));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->elements().at(0).text(), u"a\uFFFDb");
    const auto bad = JSONParser::parseUtf8(QByteArrayView("\xFF"));
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error().message, u"Carattere inatteso «\uFFFD»");
}

TEST(JSONParser, NestingStopsAtOneHundredLevels)
{
    for (const char *open : {"[", "{\"k\":"}) {
        const QString opener = QString::fromLatin1(open);
        const QString closer = opener == u"[" ? QStringLiteral("]") : QStringLiteral("}");
        EXPECT_TRUE(JSONParser::parse(opener.repeated(100) + u'1' + closer.repeated(100))) << open;
        const auto deep = JSONParser::parse(opener.repeated(101) + u'1' + closer.repeated(101));
        ASSERT_FALSE(deep) << open;
        EXPECT_EQ(deep.error().message, u"Annidamento troppo profondo");
        EXPECT_EQ(deep.error().column, 100 * opener.size() + 1);
    }
    // Closed containers give their level back: siblings do not add up.
    EXPECT_TRUE(JSONParser::parse(QStringLiteral("[") + QStringLiteral("[[]],").repeated(200) + QStringLiteral("1]")));
    // A million opening brackets end in the same error, not in a stack overflow.
    const auto hostile = JSONParser::parse(QString(1'000'000, u'['));
    ASSERT_FALSE(hostile);
    EXPECT_EQ(hostile.error().column, 101);
}

TEST(JSONParser, NumbersAreKeptAsWrittenInAnyLocale)
{
    // The tests run in it_IT, where a decimal comma would make "3,5" a number: it stays two.
    const auto result = JSONParser::parse(u"[3,5, 3.5, 1.0, 1]");
    ASSERT_TRUE(result);
    const auto &numbers = result->elements();
    ASSERT_EQ(numbers.size(), 5u);
    EXPECT_EQ(numbers[0].text(), u"3");
    EXPECT_EQ(numbers[2].text(), u"3.5");
    EXPECT_NE(numbers[3], numbers[4]);
}

TEST(JSONParser, LongSingleLineInputsStayExact)
{
    const QString megabyte(1 << 20, u'a');
    const auto string = JSONParser::parse(u'"' + megabyte + u'"');
    ASSERT_TRUE(string);
    EXPECT_EQ(string->text(), megabyte);
    // The column of a fault at the end of a long line with non-ASCII text counts characters.
    const QString accents = QString::fromUtf8("e\xCC\x81").repeated(300'000);
    const auto unclosed = JSONParser::parse(u'"' + accents);
    ASSERT_FALSE(unclosed);
    EXPECT_EQ(unclosed.error().message, u"Stringa non terminata");
    EXPECT_EQ(unclosed.error().column, 300'002);
}

TEST(JSONParseError, DescriptionNamesLineColumnAndMessage)
{
    const JSONParseError error{QStringLiteral("Carattere inatteso «%2»"), 2, 1234};
    EXPECT_EQ(error.description(), u"Riga 2, colonna 1234: Carattere inatteso «%2»");
}
