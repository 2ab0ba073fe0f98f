#include "JSONParseError.h"

#include <QCoreApplication>

QString JSONParseError::description() const
{
    // One multi-argument arg() so that a message holding "%1" is never substituted again.
    return QCoreApplication::translate("JSONParseError", "Riga %1, colonna %2: %3")
        .arg(QString::number(line), QString::number(column), message);
}
