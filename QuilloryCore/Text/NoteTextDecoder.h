#pragma once

// Turns the bytes of a note file into text and says which encoding it found, so the note can be
// written back in it (NoteTextEncoder). The file carries no declared encoding, so the decoder
// tries, first success wins: UTF-16 announced by a byte-order mark, strict UTF-8 (one leading
// byte-order mark dropped), UTF-8 with stray bytes (well-formed multi-byte sequences beside
// bytes that are not UTF-8: each stray byte is read as Windows-1252, so neither the correct
// letters nor the stray ones are garbled), then Windows-1252. Windows-1252 as decoded here
// accepts every byte (the five bytes the code page leaves undefined become the C1 controls of
// the same value), so decoding always gives a text and never loses a byte. Pure and linear in
// the input.

#include "NoteTextEncoding.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>

struct NoteTextDecoder final
{
    struct Result
    {
        QString text;
        NoteTextEncoding encoding;
    };
    static Result decodeFile(QByteArrayView bytes);
    static QString decode(QByteArrayView bytes) { return decodeFile(bytes).text; }

    // The first lines of a file of which these are the first bytes, decoded as decodeFile()
    // decodes them within the whole file, so that they can be shown while the rest is read:
    // the bytes up to the last line end among them (a LF, or a CR whose next byte is there and
    // is no LF), which is never inside a UTF-8 sequence, a UTF-16 unit or a CRLF pair. None
    // when no line end is there, or the bytes after a UTF-16 byte-order mark are no UTF-16.
    // Only a UTF-16 file that turns out malformed further on decodes otherwise as a whole.
    static std::optional<QString> decodeHead(QByteArrayView firstBytes);
    // Where the lines of decodeHead() end in the bytes; 0 for none.
    static qsizetype headEnd(QByteArrayView firstBytes);

    // The single steps, for callers and tests that need one encoding.
    // Bytes after a UTF-16 byte-order mark (FF FE or FE FF); none without a mark, for an odd
    // byte count or an unpaired surrogate.
    static std::optional<QString> decodeUtf16WithMark(QByteArrayView bytes);
    // Well-formed UTF-8 only; a leading U+FEFF is kept. ASCII runs are widened sixteen bytes
    // at a time where the processor allows it.
    static std::optional<QString> decodeStrictUtf8(QByteArrayView bytes);
    // The same decoding one byte at a time, as on a processor without SSE2, so that tests and
    // the fuzz target can hold the two against each other.
    static std::optional<QString> decodeStrictUtf8OneByteAtATime(QByteArrayView bytes);
    // When the bytes are well-formed UTF-8 whose every character lies in Latin-1 (U+0000 to
    // U+00FF) and which begin with no byte-order mark, turns them in place into that text, one
    // byte per character, and answers true: decodeFile() gives the same text, as UTF-8. Any
    // other bytes are left as they are. Most notes are such text, and most of it ASCII, which
    // is checked sixteen bytes at a time and left where it is.
    static bool narrowLatin1Utf8(QByteArray &bytes);
    // How many bytes at the start are ASCII, sixteen at a time.
    static qsizetype asciiLength(QByteArrayView bytes);
    static QString decodeWindows1252(QByteArrayView bytes);
    // Well-formed UTF-8 sequences as UTF-8, every other byte as Windows-1252; none when the
    // bytes hold no well-formed multi-byte sequence (nothing says they were meant as UTF-8).
    static std::optional<QString> decodeUtf8WithStrayBytes(QByteArrayView bytes);
    // The length of the well-formed UTF-8 sequence at the start of bytes (shortest form, no
    // surrogate, at most U+10FFFF), or 0 when it does not start with one.
    static int utf8SequenceLength(QByteArrayView bytes);
    // The Windows-1252 character of one byte.
    static char16_t windows1252Character(quint8 byte);
};
