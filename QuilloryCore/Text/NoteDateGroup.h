#pragma once

// The heading of the date group a note falls into when the sidebar groups top-level notes by
// date: "Oggi", "Ieri", "Ultimi 7 giorni", "Ultimi 30 giorni", then one group per month. The
// model starts a new group whenever the heading of consecutive notes changes.

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

namespace NoteDateGroup {

QString title(const QDateTime &date, const QDateTime &now, const QTimeZone &timeZone, const QLocale &locale);

} // namespace NoteDateGroup
