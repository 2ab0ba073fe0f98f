/*
 * Turns a TarqError into the Italian message shown to the user, translated under the "TarqError"
 * context; only notRunning and sendFailed splice in Tarq's detail.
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
    }
    // Every enumerator returns above, so control reaches here only for a value outside Kind.
    Q_UNREACHABLE();
    return {};
}
