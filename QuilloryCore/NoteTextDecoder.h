#pragma once

// Turns the bytes of a note file into text. The file carries no declared encoding, so the
// decoder tries, first success wins: UTF-16 announced by a byte-order mark, strict UTF-8 (one
// leading byte-order mark dropped), then Windows-1252. Windows-1252 as decoded here accepts
// every byte (the five bytes the code page leaves undefined become the C1 controls of the same
// value), so decoding always gives a text and never loses a byte. Pure and linear in the input.

#include <QByteArrayView>
#include <QString>
#include <optional>

struct NoteTextDecoder final
{
    static QString decode(QByteArrayView bytes);

    // The single steps, for callers and tests that need one encoding.
    // Bytes after a UTF-16 byte-order mark (FF FE or FE FF); none without a mark, for an odd
    // byte count or an unpaired surrogate.
    static std::optional<QString> decodeUtf16WithMark(QByteArrayView bytes);
    // Well-formed UTF-8 only; a leading U+FEFF is kept.
    static std::optional<QString> decodeStrictUtf8(QByteArrayView bytes);
    static QString decodeWindows1252(QByteArrayView bytes);
};
