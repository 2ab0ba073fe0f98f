/*
 * Turns each TextSearchError value into its message, looked up for translation under the
 * TextSearchError context.
 */
#include "TextSearchError.h"

#include <QCoreApplication>

QString TextSearchError::description() const
{
    switch (m_value) {
    case emptyQuery:
        return QCoreApplication::translate("TextSearchError", "Nessun testo da cercare");
    case invalidPattern:
        return QCoreApplication::translate("TextSearchError", "Espressione regolare non valida");
    }
    Q_UNREACHABLE();
    return {};
}
