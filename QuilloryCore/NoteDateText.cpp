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

std::optional<qint64> NoteDateText::daysBefore(const QDateTime &date, const QDateTime &now, const QTimeZone &timeZone)
{
    if (!date.isValid() || !now.isValid())
        return std::nullopt;
    return date.toTimeZone(timeZone).date().daysTo(now.toTimeZone(timeZone).date());
}

bool NoteDateText::isSameYear(const QDateTime &date, const QDateTime &now, const QTimeZone &timeZone)
{
    return date.toTimeZone(timeZone).date().year() == now.toTimeZone(timeZone).date().year();
}

QString NoteDateText::shortText(const QDateTime &date, const QDateTime &now, const QTimeZone &timeZone,
                                const QLocale &locale)
{
    const std::optional<qint64> days = daysBefore(date, now, timeZone);
    if (days == 0)
        return format(date, u"HH:mm", timeZone, locale);
    if (days == 1)
        return QCoreApplication::translate("NoteDateText", "ieri");
    if (days && *days >= 2 && *days <= 6)
        return format(date, u"EEE", timeZone, locale);
    // Later days, a week or more back, or no day count: the year decides how much to show.
    return format(date, isSameYear(date, now, timeZone) ? u"d MMM" : u"dd/MM/yy", timeZone, locale);
}

QString NoteDateText::format(const QDateTime &date, QStringView pattern, const QTimeZone &timeZone,
                             const QLocale &locale)
{
    const QDateTime local = date.toTimeZone(timeZone);
    QString text = locale.toString(local, qtPattern(pattern, local.date(), locale));
    text.remove(u'.');
    return text;
}
