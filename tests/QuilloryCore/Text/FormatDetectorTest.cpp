#include "QuilloryCore/JSON/JSONParser.h"
#include "QuilloryCore/Text/FormatDetector.h"

#include <gtest/gtest.h>

namespace {

std::string detected(const QString &text)
{
    const auto format = FormatDetector::detect(text);
    return format ? format->rawValue().toStdString() : "none";
}

QString csvLines(int count, const QString &line)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += line.arg(i) + u'\n';
    return text;
}

} // namespace

TEST(FormatDetector, RecognisesTheFourFormatsAndNothingElse)
{
    const struct
    {
        QString text;
        const char *format;
    } cases[] = {
        {u""_qs, "none"},
        {u"  \n\t\r\n \u00A0\u2029"_qs, "none"},
        {u"  \n <?PHP echo 1;"_qs, "php"},
        {u"<?php"_qs, "php"},
        {u"<!DOCTYPE HTML><p>x"_qs, "html"},
        {u"<html lang=\"it\">"_qs, "html"},
        {u"<?xml version=\"1.0\"?><html>"_qs, "none"},
        {u"<p><html>"_qs, "none"},
        // The tag must end on a character boundary.
        {u"<html\u0301>"_qs, "none"},
        {u"\u3000{\"a\": [1, 2]}\n"_qs, "json"},
        {u"[1, 2, 3]"_qs, "json"},
        {u"{not json}"_qs, "none"},
        {u"{\u0301}"_qs, "none"},
        {u"[a],[b],[c]\n[d],[e],[f]\n[g],[h],[i]"_qs, "csv"},
        {u"a,b\nc,d"_qs, "none"},
        {u"a,b\nc,d\ne,f"_qs, "csv"},
        {u"a,b,c\nd,e,f"_qs, "csv"},
        {u"a;b;c\r\nd;e;f\r\n"_qs, "csv"},
        {u"a,b\nc,d,e\nf,g"_qs, "none"},
        {u"# Titolo\n\nUn paragrafo, con una virgola.\n- punto"_qs, "none"},
        {u"body { color: red; }\n.a { margin: 0; }"_qs, "none"},
        {u"function f(a, b) {\n  return a + b;\n}"_qs, "none"},
        {u"Caro Mario, ti scrivo. Saluti, Anna"_qs, "none"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(detected(c.text), c.format) << c.text.toStdString();
}

TEST(FormatDetector, JudgesLongCSVOnItsHeadWithoutTheCutRow)
{
    // 25,000 characters whose 20,000th falls inside a line: that broken line is not judged.
    const QString text = csvLines(1000, u"%1,alfa,beta,gamma"_qs).left(25'000);
    ASSERT_NE(text.size() % 20, 0);
    EXPECT_EQ(detected(text), "csv");
    // Few rows, cut inside the second of two: one full row is left, which is not enough.
    const QString twoRows = u"a,b,c\n"_qs + u"x,"_qs.repeated(15'000);
    EXPECT_EQ(detected(twoRows), "none");
    // The cut counts user-perceived characters, not code units: 12,000 accented letters
    // (24,000 code units) are not cut, so the rows are judged whole.
    const QString accented = u"a,b,c\nd,e,f\n"_qs + QString::fromUtf8("e\xCC\x81").repeated(12'000) + u",x,y"_qs;
    EXPECT_EQ(detected(accented), "csv");
}

TEST(FormatDetector, AnswersForHugeTextsFromABoundedHead)
{
    const QString prose = u"Una riga di testo qualsiasi senza formato.\n"_qs.repeated(800'000);
    EXPECT_EQ(detected(prose), "none");
    EXPECT_EQ(detected(u"<html>"_qs + prose), "html");
    EXPECT_EQ(detected(csvLines(400'000, u"%1;alfa;beta"_qs)), "csv");
}

// Past a million code units a text is judged JSON on its head and its last character, so that a
// note from a clipboard of 32 MiB is made at once. The table pins where the head agrees with a
// parse of the whole text (which it must, for what people paste) and where it can differ.
TEST(FormatDetector, JudgesALongJSONTextOnItsHeadAndItsEnd)
{
    constexpr qsizetype head = 1'000'000;
    // An array whose element `piece` is cut by the head's end after `cut` code units of it.
    const auto cutInside = [](const QString &piece, qsizetype cut) {
        const qsizetype filler = head - 4 - cut;
        return u"[\""_qs + QString(filler, u'a') + u"\","_qs + piece + u",1]"_qs;
    };
    const QString records = u"{\"nome\": \"Anna\", \"anni\": 30, \"tag\": [\"x\", true, null]}"_qs;
    const QString manyRecords = u"["_qs + (records + u",\n"_qs).repeated(40'000) + records + u"]"_qs;
    const QString bigRecord = u"{\"testo\": \""_qs + QString(head, u'z') + u"\"}"_qs;
    const struct
    {
        const char *label;
        QString text;
        bool json;
        // What a parse of the whole text says, where the head may differ from it.
        bool wholeIsJSON;
    } cases[] = {
        {"an array of records", manyRecords, true, true},
        {"an object with blank around it", u"\n\t "_qs + bigRecord + u"\n\n"_qs, true, true},
        {"cut inside a literal", cutInside(u"true"_qs, 2), true, true},
        {"cut inside a \\u escape", cutInside(u"\"\\u00e9\""_qs, 4), true, true},
        {"cut inside a number", cutInside(u"-12.5e3"_qs, 4), true, true},
        {"cut between the halves of a surrogate pair", cutInside(u"\"\U0001F600\""_qs, 2), true, true},
        {"a fault in the head", u"[1, 2,, 3"_qs + manyRecords.mid(1), false, false},
        {"cut short", manyRecords.chopped(1), false, false},
        {"text after the value", manyRecords + u"\nfine"_qs, false, false},
        {"short records one after another", (records + u"\n"_qs).repeated(20'000), false, false},
        {"a misspelt literal in the head", cutInside(u"trux"_qs, 4), false, false},
        {"Markdown opening with a link", u"[sito](https://esempio.it) e poi\n"_qs.repeated(40'000), false, false},
        // Where they differ: the fault lies past the head.
        {"a fault past the head", manyRecords.chopped(2) + u",]"_qs, true, false},
        {"records one after another, the first longer than the head", bigRecord + u"\n"_qs + records, true, false},
        {"a misspelt literal cut by the head", cutInside(u"trux"_qs, 2), true, false},
        // A megabyte of blank space ahead of the value is not scanned to its end.
        {"a megabyte of blank ahead", QString(head + 1, u' ') + u"[1]"_qs, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_GT(c.text.size(), head);
        // Not JSON, a text may still be another format (rows of records are CSV).
        EXPECT_EQ(detected(c.text) == "json", c.json);
        EXPECT_EQ(JSONParser::parse(c.text.trimmed()).hasValue(), c.wholeIsJSON);
    }
}
