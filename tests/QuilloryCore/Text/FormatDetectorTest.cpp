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
