#include "QuilloryCore/Search/CaseFoldSearch.h"

#include <QString>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// The answer through both entry points (the one-byte one when the text fits), against Qt's.
void expectAsQt(const QString &text, const QString &needle)
{
    SCOPED_TRACE(qPrintable(QStringLiteral("«%1» / «%2»").arg(text, needle)));
    const bool expected = text.contains(needle, Qt::CaseInsensitive);
    EXPECT_EQ(CaseFoldSearch::contains(text, needle), expected);
    const bool fitsLatin1 = std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() <= 0xFF; });
    if (fitsLatin1) {
        EXPECT_EQ(CaseFoldSearch::containsLatin1(text.toLatin1(), needle), expected);
    }
}

} // namespace

TEST(CaseFoldSearchTest, AnswersAsQtOnTrickyTextsAndNeedles)
{
    const QString longText = QString(700, u'x') + QStringLiteral("Zanzara") + QString(700, u'y');
    const struct
    {
        QString text;
        QString needle;
    } cases[] = {
        {QStringLiteral("Una Zanzara"), QStringLiteral("zanZARA")},
        {QStringLiteral("Una Zanzara"), QStringLiteral("zanzare")},
        {QStringLiteral("caffè"), QStringLiteral("CAFFÈ")},
        {QStringLiteral("ÿ finale"), QStringLiteral("Ÿ")},            // capital Y diaeresis is beyond Latin-1
        {QStringLiteral("5 µm"), QStringLiteral("Μ")},                // micro sign folds to Greek mu
        {QStringLiteral("5 µm"), QStringLiteral("μM")},
        {QStringLiteral("5 µm"), QStringLiteral("µ")},
        {QStringLiteral("5 μm"), QStringLiteral("µ")},
        {QStringLiteral("kilo"), QStringLiteral("\u212Ailo")},        // Kelvin sign
        {QStringLiteral("\u212Ailo"), QStringLiteral("KILO")},
        {QStringLiteral("Ångström"), QStringLiteral("\u212Bngstr")},  // Angstrom sign
        {QStringLiteral("straße"), QStringLiteral("STRASSE")},         // no full folding
        {QStringLiteral("straße"), QStringLiteral("STRAẞE")},          // capital sharp s folds to ß
        {QStringLiteral("ſtella"), QStringLiteral("STELLA")},          // long s
        {QStringLiteral("× ÷ Þ þ"), QStringLiteral("÷ þ Þ")},
        {QStringLiteral("× ÷ Þ þ"), QStringLiteral("x ÷")},
        {QStringLiteral("ΣΊΣΥΦΟΣ ς"), QStringLiteral("σίσυφοσ")},
        {QStringLiteral("ϑ θ Θ ϴ"), QStringLiteral("θ Θ ϴ ϑ")},
        {QStringLiteral("ι\u0345\u1FBE"), QStringLiteral("ΙΙΙ")},
        {QStringLiteral("日本語のノート"), QStringLiteral("ノート")},
        {QStringLiteral("emoji 😀 qui"), QStringLiteral("😀 QUI")},    // needle with a surrogate pair
        {QStringLiteral("emoji 😀 qui"), QChar(0xDE00) + QStringLiteral(" q")}, // a lone low surrogate
        {QStringLiteral("𐐀 deseret"), QStringLiteral("𐐨")},           // folds beyond the BMP
        {QStringLiteral("a") + QChar(0xD801) + QStringLiteral("b"), QChar(0xD801) + QStringLiteral("B")},
        {QString(), QString()},
        {QString(), QStringLiteral("a")},
        {QStringLiteral("abc"), QString()},
        {QStringLiteral("abc"), QStringLiteral("abcd")},
        {QStringLiteral("abc"), QStringLiteral("ABC")},
        {QStringLiteral("a"), QStringLiteral("A")},
        {longText, QStringLiteral("ZANZARA")},
        {longText, QStringLiteral("xzanzaray")},
        {longText, QStringLiteral("xZANZARAYY")},
        {longText, QStringLiteral("zanzarra")},
        {longText + QStringLiteral("€"), QStringLiteral("Y€")},
        {QString(40, u'a') + QStringLiteral("b"), QStringLiteral("AAAAAAAAAAAAAAAAAB")}, // matches in the tail
    };
    for (const auto &test : cases)
        expectAsQt(test.text, test.needle);
}

// Every BMP unit as a needle, against every Latin-1 character and against the text of every
// unit of its block: each folding the table holds is Qt's.
TEST(CaseFoldSearchTest, EverySingleUnitFoldsAsInQt)
{
    QString latin1(256, Qt::Uninitialized);
    for (int b = 0; b < 256; ++b)
        latin1[b] = QChar(b);
    const QByteArray latin1Bytes = latin1.toLatin1();
    for (int u = 0; u < 0x10000; ++u) {
        const QString needle(1, QChar(u));
        const bool expected = latin1.contains(needle, Qt::CaseInsensitive);
        ASSERT_EQ(CaseFoldSearch::containsLatin1(latin1Bytes, needle), expected) << u;
        ASSERT_EQ(CaseFoldSearch::contains(latin1, needle), expected) << u;
    }
    // Letters from other scripts against their own block, upper and lower case side by side.
    for (int base : {0x0100, 0x0370, 0x0400, 0x0500, 0x1E00, 0x1F00, 0x2100, 0x2C00, 0xA640, 0xFF00}) {
        QString block;
        for (int u = base; u < base + 0x100; u += 2)
            block.append(QChar(u));
        for (int u = base + 1; u < base + 0x100; u += 2) {
            const QString needle(1, QChar(u));
            ASSERT_EQ(CaseFoldSearch::contains(block, needle), block.contains(needle, Qt::CaseInsensitive)) << u;
        }
    }
}
