#pragma once

// The encoding a note file was read in, so that it is written back in the same one: a file
// another program reads as Windows-1252 or UTF-16 must stay readable to it. A UTF-8 file with
// stray bytes that are not UTF-8 keeps the bytes it was read from, so that the lines the user
// did not touch are written back exactly as they were.

#include <QByteArray>
#include <QtGlobal>

struct NoteTextEncoding
{
    enum class Kind : quint8 {
        utf8,
        utf8WithByteOrderMark,
        utf16LittleEndian,
        utf16BigEndian,
        windows1252,
        // Mostly UTF-8, with bytes that are not (shown through Windows-1252).
        utf8WithStrayBytes,
    };

    Kind kind = Kind::utf8;
    // For utf8WithStrayBytes only: the file's bytes as last read or written.
    QByteArray originalBytes;

    friend bool operator==(const NoteTextEncoding &, const NoteTextEncoding &) = default;
};
