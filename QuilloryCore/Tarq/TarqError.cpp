/*
 * Turns each error kind into its translatable Italian message under the "TarqError" context,
 * filling %1 with the detail for the kinds that carry one.
 */
#include "TarqError.h"

#include <QCoreApplication>

QString TarqError::description() const
{
    switch (m_kind) {
    case notRunning:
        return QCoreApplication::translate("TarqError", "Tarq non risponde. È aperto?\n%1").arg(m_detail);
    case sendFailed:
        return QCoreApplication::translate("TarqError", "Invio non riuscito: %1").arg(m_detail);
    case notInstalled:
        return QCoreApplication::translate("TarqError", "Tarq non è installato (manca la riga di comando «tarq»).");
    case unexpectedResponse:
        return QCoreApplication::translate("TarqError", "Risposta di Tarq non riconosciuta.");
    case timedOut:
        return QCoreApplication::translate("TarqError", "Tarq non ha risposto in tempo.");
    case launchFailed:
        return QCoreApplication::translate("TarqError", "Impossibile avviare Tarq: %1").arg(m_detail);
    // The byte count shown is argumentLimit minus one, the room left once the argument's
    // terminating NUL is counted.
    case textTooLong:
        return QCoreApplication::translate("TarqError",
                                           "Il testo è troppo lungo per Tarq: una nuova sessione accetta al massimo "
                                           "131.071 byte.");
    case textHasNul:
        return QCoreApplication::translate("TarqError",
                                           "Il testo contiene un carattere nullo (NUL), che Tarq non può ricevere.");
    }
    // Every enumerator returns inside the switch, so only a value outside Kind gets here.
    Q_UNREACHABLE();
    return {};
}
