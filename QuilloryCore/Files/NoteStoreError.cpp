#include "NoteStoreError.h"

#include <QLocale>

QString NoteStoreError::description() const
{
    switch (kind) {
    case fileTooLarge:
        return tr("«%1» è troppo grande per essere aperto (%2).").arg(name, byteCountText(bytes));
    case creationFailed:
        return tr("Impossibile creare «%1».").arg(name);
    case invalidName:
        return tr("Il nome non è valido.");
    }
    Q_UNREACHABLE();
    return {};
}

QString NoteStoreError::byteCountText(qint64 bytes)
{
    const QLocale locale;
    if (bytes < 1000 && bytes > -1000)
        return tr("%1 byte").arg(locale.toString(bytes));
    // Kilobytes without decimals, megabytes with one, larger units with two: enough to tell
    // sizes apart without false precision.
    const qint64 magnitude = bytes < 0 ? -bytes : bytes;
    const int precision = magnitude < 1'000'000 ? 0 : magnitude < 1'000'000'000 ? 1 : 2;
    return locale.formattedDataSize(bytes, precision, QLocale::DataSizeSIFormat);
}
