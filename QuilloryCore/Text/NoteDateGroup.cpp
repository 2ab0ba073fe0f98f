/*
 * Picks a note's sidebar date-group heading from the calendar-day count that
 * NoteDateText::dayDistance gives in the chosen time zone, and falls back to a capitalised month
 * name.
 */
#include "NoteDateGroup.h"

#include "NoteDateText.h"

#include <QCoreApplication>

QString NoteDateGroup::title(const QDateTime &date, const QDateTime &now, const QTimeZone &timeZone,
                             const QLocale &locale)
{
    const NoteDateText::DayDistance distance = NoteDateText::dayDistance(date, now, timeZone);
    const std::optional<qint64> days = distance.days;
    // An invalid date or now (no count), and a future date (negative count), all fall under
    // "Oggi".
    if (!days || *days <= 0)
        return QCoreApplication::translate("NoteDateGroup", "Oggi");
    if (*days == 1)
        return QCoreApplication::translate("NoteDateGroup", "Ieri");
    if (*days <= 6)
        return QCoreApplication::translate("NoteDateGroup", "Ultimi 7 giorni");
    if (*days <= 29)
        return QCoreApplication::translate("NoteDateGroup", "Ultimi 30 giorni");
    // Thirty or more days back: the stand-alone month name, with the year only when it differs
    // from now's.
    const QString month =
        NoteDateText::formatLocal(distance.localDate, distance.isSameYear ? u"LLLL" : u"LLLL yyyy", locale);
    if (month.isEmpty())
        return month;
    // Only the first character is raised ("marzo 2024" becomes "Marzo 2024").
    const qsizetype first = month.at(0).isHighSurrogate() && month.size() > 1 ? 2 : 1;
    return month.first(first).toUpper() + month.sliced(first);
}
