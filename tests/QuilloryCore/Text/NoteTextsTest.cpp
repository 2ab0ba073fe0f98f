#include "QuilloryCore/Files/NoteNaming.h"
#include "QuilloryCore/Text/NoteDateGroup.h"
#include "QuilloryCore/Text/NoteDateText.h"
#include "QuilloryCore/Text/NoteSnippet.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

const QTimeZone rome("Europe/Rome");
const QLocale italian(QLocale::Italian, QLocale::Italy);

// A wall-clock time in Rome, as the UTC date the model holds.
QDateTime inRome(int year, int month, int day, int hour, int minute = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), rome).toUTC();
}

// A text of Latin-1 characters given as its bytes has the snippet of the same text in UTF-16.
void expectSameOfLatin1Bytes(const QString &text, qsizetype limit)
{
    if (std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() > 0xFF; }))
        return;
    const QByteArray bytes = text.toLatin1();
    EXPECT_EQ(NoteSnippet::make(QLatin1StringView(bytes), limit), NoteSnippet::make(text, limit)) << text.size();
}

} // namespace

TEST(NoteNaming, DefaultTitleIsTheMinuteInTheGivenZone)
{
    EXPECT_EQ(NoteNaming::defaultTitle(inRome(2025, 3, 5, 9, 7), rome), QStringLiteral("Nota 2025-03-05 09.07"));
    const QDateTime newYearsEve(QDate(2024, 12, 31), QTime(23, 59), QTimeZone::utc());
    EXPECT_EQ(NoteNaming::defaultTitle(newYearsEve, QTimeZone::utc()), QStringLiteral("Nota 2024-12-31 23.59"));
    EXPECT_EQ(NoteNaming::defaultTitle(newYearsEve, rome), QStringLiteral("Nota 2025-01-01 00.59"));
}

TEST(NoteSnippet, FirstVisibleLineWithoutHeadingMarks)
{
    const QString longLine(150, u'x');
    const struct
    {
        QString text;
        qsizetype limit;
        QString expected;
    } cases[] = {
        {u"\n\n   \n# \n## Lista della spesa\nlatte"_qs, 100, u"Lista della spesa"_qs},
        {u"####"_qs, 100, QString()},
        {u"#parola e altro"_qs, 100, u"parola e altro"_qs},
        {u"\r\n\r\n\t Prima riga \r\nseconda"_qs, 100, u"Prima riga"_qs},
        {u"\u2028\u2029\u0085\v\f\u00A0\u3000Titolo\u00A0"_qs, 100, u"Titolo"_qs},
        {u"a\rb"_qs, 100, u"a"_qs},
        {longLine, 100, QString(100, u'x')},
        {QString(), 100, QString()},
        {u"   \t  "_qs, 100, QString()},
        // Limits count user-perceived characters: a decomposed é, a flag, a family emoji.
        {u"e\u0301e\u0301e\u0301"_qs, 2, u"e\u0301e\u0301"_qs},
        {u"\U0001F1EE\U0001F1F9\U0001F468\u200D\U0001F469\u200D\U0001F467!"_qs, 2,
         u"\U0001F1EE\U0001F1F9\U0001F468\u200D\U0001F469\u200D\U0001F467"_qs},
        {u"testo"_qs, 0, QString()},
        // A cluster of a million marks would be a snippet of megabytes: it counts as one character
        // per 32 code units, never splitting a pair of surrogates (U+1D167 is a combining mark),
        // and keeps only its first 32 units, so that drawing it never shapes a long cluster.
        {u"a"_qs + QString(1'000'000, u'\u0301'), 3, u"a"_qs + QString(31, u'\u0301')},
        {u"a"_qs + u"\U0001D167"_qs.repeated(20), 1, u"a"_qs + u"\U0001D167"_qs.repeated(15)},
        {u"a"_qs + u"\U0001D167"_qs.repeated(20) + u"b"_qs, 100, u"a"_qs + u"\U0001D167"_qs.repeated(15) + u"b"_qs},
        {u"Ciao"_qs + QString(40, u'\u0301') + u" e"_qs + QString(32, u'\u0300'), 100,
         u"Cia"_qs + u"o"_qs + QString(31, u'\u0301') + u" e"_qs + QString(31, u'\u0300')},
        {QString(5000, u'\u0308') + u"\ndopo"_qs, 100, QString(32, u'\u0308')},
        {u"\u0085\v\f\u00A0 Titolo\u00A0\naltro"_qs, 100, u"Titolo"_qs},
        {u"# #\nriga"_qs, 100, u"#"_qs},
        {u"\r\n##\r\n\t#\tPrima\r\n"_qs, 100, u"Prima"_qs},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(NoteSnippet::make(c.text, c.limit), c.expected) << c.text.toStdString();
        expectSameOfLatin1Bytes(c.text, c.limit);
    }
}

TEST(NoteSnippet, OnlyTheFirstFourThousandCharactersAreExamined)
{
    const struct
    {
        QString text;
        QString expected;
    } cases[] = {
        {QString(4000, u'\n') + u"testo"_qs, QString()},
        {QString(3999, u'\n') + u"testo"_qs, u"t"_qs},
        {QString(4000, u'#') + u"testo"_qs, QString()},
        // CR LF is one character: 2000 of them are 4000 code units but only 2000 characters.
        {u"\r\n"_qs.repeated(2000) + u"testo"_qs, u"testo"_qs},
        // The cut falls inside a line of decomposed letters, past the 4000th code unit.
        {QString(3990, u'\n') + u"a\u0301"_qs.repeated(20), u"a\u0301"_qs.repeated(10)},
        // A visible line whose end lies past the examined part, or far past it.
        {QString(3998, u' ') + u"ab\nc"_qs, u"ab"_qs},
        {u"x"_qs + QString(20000, u'y') + u"\nz"_qs, u"x"_qs + QString(99, u'y')},
        {u"\r\n"_qs.repeated(1999) + u"ab"_qs + QString(9000, u' ') + u"\nc"_qs, u"ab"_qs},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(NoteSnippet::make(c.text, 100), c.expected) << c.text.size();
        expectSameOfLatin1Bytes(c.text, 100);
    }
}

TEST(NoteDateText, ShortDatesAndGroupsCountCalendarDaysInRome)
{
    const QDateTime wednesday = inRome(2025, 3, 12, 10);
    const struct
    {
        QDateTime date;
        QDateTime now;
        const char *shortText;
        const char *group;
    } cases[] = {
        {inRome(2025, 3, 12, 8, 5), wednesday, "08:05", "Oggi"},
        {inRome(2025, 3, 12, 0, 0), wednesday, "00:00", "Oggi"},
        {inRome(2025, 3, 11, 23, 59), wednesday, "ieri", "Ieri"},
        {inRome(2025, 3, 9, 10), wednesday, "dom", "Ultimi 7 giorni"},
        {inRome(2025, 3, 6, 10), wednesday, "gio", "Ultimi 7 giorni"},
        {inRome(2025, 3, 5, 23), wednesday, "5 mar", "Ultimi 30 giorni"},
        {inRome(2025, 2, 11, 10), wednesday, "11 feb", "Ultimi 30 giorni"},
        {inRome(2025, 2, 10, 10), wednesday, "10 feb", "Febbraio"},
        {inRome(2024, 11, 20, 10), wednesday, "20/11/24", "Novembre 2024"},
        {inRome(2025, 3, 13, 9), wednesday, "13 mar", "Oggi"},
        {inRome(2026, 1, 2, 9), wednesday, "02/01/26", "Oggi"},
        // The day count comes before the year: two days back across New Year is a weekday.
        {inRome(2024, 12, 31, 10), inRome(2025, 1, 2, 10), "mar", "Ultimi 7 giorni"},
        // Midnight, not 24 hours, separates days.
        {inRome(2025, 3, 11, 23, 59), inRome(2025, 3, 12, 0, 1), "ieri", "Ieri"},
        // Spring forward: a week back is 7 calendar days though under 7 × 24 hours.
        {inRome(2025, 3, 29, 0, 45), inRome(2025, 4, 5, 0, 30), "29 mar", "Ultimi 30 giorni"},
        {inRome(2025, 3, 30, 0, 30), inRome(2025, 3, 30, 23, 30), "00:30", "Oggi"},
        // Fall back: the 25-hour day is still one day.
        {inRome(2025, 10, 26, 0, 10), inRome(2025, 10, 26, 23, 30), "00:10", "Oggi"},
        {inRome(2025, 10, 25, 23, 50), inRome(2025, 10, 27, 0, 5), "sab", "Ultimi 7 giorni"},
    };
    for (const auto &c : cases) {
        const QString context = c.date.toString(Qt::ISODate) + u" / "_qs + c.now.toString(Qt::ISODate);
        EXPECT_EQ(NoteDateText::shortText(c.date, c.now, rome, italian), QString::fromUtf8(c.shortText))
            << context.toStdString();
        EXPECT_EQ(NoteDateGroup::title(c.date, c.now, rome, italian), QString::fromUtf8(c.group))
            << context.toStdString();
    }
}

TEST(NoteDateText, TheTimeZoneDecidesTheDay)
{
    // 23:30 UTC is already the next day in Rome.
    const QDateTime lateUtc(QDate(2025, 3, 11), QTime(23, 30), QTimeZone::utc());
    const QDateTime now = inRome(2025, 3, 12, 10);
    EXPECT_EQ(NoteDateText::shortText(lateUtc, now, rome, italian), QStringLiteral("00:30"));
    EXPECT_EQ(NoteDateText::shortText(lateUtc, now, QTimeZone::utc(), italian), QStringLiteral("ieri"));
}

TEST(NoteDateText, FormatUsesTheLocalesNamesWithoutFullStops)
{
    const QDateTime date = inRome(2025, 3, 12, 10);
    EXPECT_EQ(NoteDateText::format(date, u"EEE d MMM", rome, QLocale(QLocale::German)), QStringLiteral("Mi 12 März"));
    EXPECT_EQ(NoteDateText::format(date, u"EEE d MMM", rome, QLocale(QLocale::French)), QStringLiteral("mer 12 mars"));
    EXPECT_EQ(NoteDateText::format(date, u"'ore' HH:mm", rome, italian), QStringLiteral("ore 10:00"));
    // Month headings use the stand-alone name, which differs from the dated form in Polish.
    const QLocale polish(QLocale::Polish);
    EXPECT_EQ(NoteDateText::format(date, u"LLLL yyyy", rome, polish), QStringLiteral("marzec 2025"));
    EXPECT_EQ(NoteDateGroup::title(date, inRome(2026, 3, 12, 10), rome, polish), QStringLiteral("Marzec 2025"));
}
