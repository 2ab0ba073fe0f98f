#pragma once

// The short date of a note row in the sidebar ("14:05", "ieri", "mer", "5 mar", "05/03/24"),
// and the locale-aware date formatting it shares with the date-group headings. Days are
// calendar days in the given time zone, so a day across a daylight-saving change still counts
// as one. Depends only on its arguments and the fixed Italian words.

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>
#include <optional>

namespace NoteDateText {

// date and now as calendar days in one time zone, each converted once.
struct DayDistance
{
    // date in the time zone.
    QDateTime localDate;
    // Whole days from the start of date's day to the start of now's day: positive for a past
    // date, 0 on the same day; none when either date is invalid.
    std::optional<qint64> days;
    bool isSameYear = false;
};
DayDistance dayDistance(const QDateTime &date, const QDateTime &now, const QTimeZone &timeZone);

// Hours and minutes on now's day, "ieri" the day before, the abbreviated weekday two to six days
// back, otherwise day and abbreviated month, with a two-digit year when the year differs.
QString shortText(const QDateTime &date, const QDateTime &now, const QTimeZone &timeZone, const QLocale &locale);

// date in timeZone formatted by a Unicode date pattern in locale, with every "." removed (some
// locales end abbreviations with one). Pattern letters understood: d, M, y, H, m, s, E
// (weekday name) and L (stand-alone month name); text between single quotes is literal.
QString format(const QDateTime &date, QStringView pattern, const QTimeZone &timeZone, const QLocale &locale);
// The same for a date already in the wanted time zone.
QString formatLocal(const QDateTime &localDate, QStringView pattern, const QLocale &locale);

} // namespace NoteDateText
