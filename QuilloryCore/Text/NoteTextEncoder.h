#pragma once

// Turns a note's text back into bytes in the encoding it was read in (NoteTextDecoder), so that
// a save changes no more of the file than the user did: Windows-1252 stays Windows-1252 while
// every character fits, UTF-16 keeps its byte-order mark and byte order, a UTF-8 byte-order
// mark stays, and a UTF-8 file with stray bytes keeps the exact bytes of every line the user
// left alone. A text Windows-1252 cannot hold, or whose bytes would read back as another
// encoding, is written as UTF-8. The bytes always read back as the text, with one exception: a
// lone surrogate, which no encoding can hold, becomes U+FFFD. Pure and linear in the input. UTF-8
// is made a piece at a time and handed on (to the file being written) as it is made, so that
// saving a long note fills no fresh memory the size of its bytes.

#include "NoteTextEncoding.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QLatin1StringView>
#include <QStringView>
#include <functional>
#include <optional>

struct NoteTextEncoder final
{
    struct Result
    {
        QByteArray bytes;
        // The encoding the bytes are in: the one asked for, or UTF-8 where it could not hold
        // the text.
        NoteTextEncoding encoding;
    };
    // Which lines of a text an edit left alone since the file's bytes were read or written: the
    // first `leading` and the last `trailing` lines are the file's own, line ends aside. Only a
    // file with stray bytes needs it, to give every such line its own bytes back where lines
    // elsewhere read the same; without it, lines are matched from either end as far as they
    // read the same.
    struct UntouchedLines
    {
        qsizetype leading = 0;
        qsizetype trailing = 0;
    };
    static Result encode(QStringView text, const NoteTextEncoding &encoding,
                         const std::optional<UntouchedLines> &untouched = std::nullopt);
    // Takes the next piece of the bytes; false when it could not use them (a write failed), and
    // the rest need not be made.
    using Sink = std::function<bool(QByteArrayView bytes)>;
    // The same bytes handed to sink in order, a piece at a time, as they are made; returns the
    // encoding they are in.
    static NoteTextEncoding encodeTo(QStringView text, const NoteTextEncoding &encoding,
                                     const std::optional<UntouchedLines> &untouched, const Sink &sink);
    // The same for a note's text as a document holds it, every line ending in "\n", written with
    // lineEnd ("\n", "\r\n" or "\r") at the end of each line: in UTF-8 the line ends go in as
    // the pieces are made, with no copy of the whole text in its file's form.
    static NoteTextEncoding encodeDocumentTo(QStringView documentText, QLatin1StringView lineEnd,
                                             const NoteTextEncoding &encoding,
                                             const std::optional<UntouchedLines> &untouched, const Sink &sink);
    // The same for a text of Latin-1 characters, one byte each, with no UTF-16 copy of it: a
    // 32 MiB note is saved half a second after every pause in the typing. In UTF-8 with "\n"
    // line ends, a stretch with no character beyond ASCII is handed on from the text's own
    // bytes, not copied.
    static Result encodeLatin1(const QByteArray &latin1, const NoteTextEncoding &encoding,
                               const std::optional<UntouchedLines> &untouched = std::nullopt);
    static NoteTextEncoding encodeLatin1DocumentTo(const QByteArray &latin1DocumentText, QLatin1StringView lineEnd,
                                                   const NoteTextEncoding &encoding,
                                                   const std::optional<UntouchedLines> &untouched, const Sink &sink);

    // The Windows-1252 byte of a character, or none when the code page has no byte for it.
    static std::optional<quint8> windows1252Byte(char16_t character);

    // UTF-8 is made and handed on this many characters at a time: a piece stays in the
    // processor's cache from its making through its digest to its write.
    static constexpr qsizetype pieceLength = 64 * 1024;
};
