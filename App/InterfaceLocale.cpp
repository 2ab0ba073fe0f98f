/*
 * Builds the interface locale's identifier from a language list and a region code, then makes the
 * locale with Italian and the system locale's territory.
 */
#include "InterfaceLocale.h"

namespace InterfaceLocale {

QString identifier(const QStringList &preferredLanguages, const QString &regionCode)
{
    QString result = preferredLanguages.isEmpty() ? QStringLiteral("it") : preferredLanguages.constFirst();
    if (!regionCode.isEmpty())
        result += u'_' + regionCode;
    return result;
}

QLocale make()
{
    const QLocale system = QLocale::system();
    // A system locale with no territory gives an empty region, so identifier returns plain "it".
    const QString region =
            system.territory() == QLocale::AnyTerritory ? QString() : QLocale::territoryToCode(system.territory());
    // The interface exists in Italian only.
    return QLocale(identifier({QStringLiteral("it")}, region));
}

} // namespace InterfaceLocale
