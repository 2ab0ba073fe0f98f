#include "NoteNaming.h"

#include <QCoreApplication>
#include <QLocale>

QString NoteNaming::defaultTitle(const QDateTime &date, const QTimeZone &timeZone)
{
    // The C locale keeps the digits and separators fixed; a full stop stands between hour and
    // minutes because a colon is not allowed in file names on every system the notes may visit.
    const QString stamp = QLocale::c().toString(date.toTimeZone(timeZone), u"yyyy-MM-dd HH.mm");
    return QCoreApplication::translate("NoteNaming", "Nota %1").arg(stamp);
}
