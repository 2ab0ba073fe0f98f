#pragma once

// The title given to a note created without one: "Nota" and the creation minute. It holds no
// character the file-name rule replaces (no colon, no slash), so it is also the file name.

#include <QDateTime>
#include <QString>
#include <QTimeZone>

namespace NoteNaming {

// "Nota yyyy-MM-dd HH.mm" for date as seen in timeZone, with ASCII digits whatever the locale.
QString defaultTitle(const QDateTime &date, const QTimeZone &timeZone);

} // namespace NoteNaming
