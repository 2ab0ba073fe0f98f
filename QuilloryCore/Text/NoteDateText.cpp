#include "NoteDateText.h"

#include <QCoreApplication>

namespace {

QString quoted(const QString &literal)
{
    QString escaped = literal;
    escaped.replace(QStringLiteral("'"), QStringLiteral("''"));
    return u'\'' + escaped + u'\'';
}

// The Unicode date pattern as a QLocale format. The letters d, M, y, H, m and s mean the same in
// both; E becomes Qt's weekday name and L, which Qt lacks, the stand-alone month name as text.
QString qtPattern(QStringView pattern, const QDate &date, const QLocale &locale)
{
    QString result;
    qsizetype i = 0;
    while (i < pattern.size()) {
        const QChar letter = pattern.at(i);
        if (letter == u'\'') {
            const qsizetype close = pattern.indexOf(u'\'', i + 1);
            const qsizetype end = close < 0 ? pattern.size() : close + 1;
            result += pattern.sliced(i, end - i);
            i = end;
            continue;
        }
        qsizetype run = 1;
        while (i + run < pattern.size() && pattern.at(i + run) == letter)
            ++run;
        if (letter == u'E') {
            result += run >= 4 ? u"dddd" : u"ddd";
        } else if (letter == u'L' && run >= 3) {
            const auto length = run >= 4 ? QLocale::LongFormat : QLocale::ShortFormat;
            result += quoted(locale.standaloneMonthName(date.month(), length));
        } else if (letter == u'L') {
            result += QString(run, u'M');
        } else {
            Q_ASSERT_X(!letter.isLetter() || QStringView(u"dMyHms").contains(letter), "NoteDateText::format",
                       "pattern letter not supported");
            result += pattern.sliced(i, run);
        }
        i += run;
    }
    return result;
}

} // namespace

NoteDateText::DayDistance NoteDateText::dayDistance(const QDateTime &date, const QDateTime &now,
                                                    const QTimeZone &timeZone)
{
    DayDistance distance;
    if (!date.isValid())
        return distance;
    distance.localDate = date.toTimeZone(timeZone);
    if (!now.isValid())
        return distance;
    // Calendar days of the zone, so a day across a daylight-saving change still counts as one.
    const QDate today = now.toTimeZone(timeZone).date();
    distance.days = distance.localDate.date().daysTo(today);
    distance.isSameYear = distance.localDate.date().year() == today.year();
    return distance;
}

QString NoteDateText::shortText(const QDateTime &date, const QDateTime &now, const QTimeZone &timeZone,
                                const QLocale &locale)
{
    const DayDistance distance = dayDistance(date, now, timeZone);
    const std::optional<qint64> days = distance.days;
    if (days == 0)
        return formatLocal(distance.localDate, u"HH:mm", locale);
    if (days == 1)
        return QCoreApplication::translate("NoteDateText", "ieri");
    if (days && *days >= 2 && *days <= 6)
        return formatLocal(distance.localDate, u"EEE", locale);
    // Later days, a week or more back, or no day count: the year decides how much to show.
    return formatLocal(distance.localDate, distance.isSameYear ? u"d MMM" : u"dd/MM/yy", locale);
}

QString NoteDateText::format(const QDateTime &date, QStringView pattern, const QTimeZone &timeZone,
                             const QLocale &locale)
{
    return formatLocal(date.toTimeZone(timeZone), pattern, locale);
}

QString NoteDateText::formatLocal(const QDateTime &localDate, QStringView pattern, const QLocale &locale)
{
    // QLocale formats in a fraction of a microsecond and has nothing to set up, so no formatter
    // is kept between calls.
    QString text = locale.toString(localDate, qtPattern(pattern, localDate.date(), locale));
    text.remove(u'.');
    return text;
}
