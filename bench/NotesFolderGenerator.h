#pragma once

// Makes a notes folder shaped like a large real one, the same bytes on every run: notes spread
// over sub-folders, sizes from a few hundred bytes to tens of kilobytes (most of them small),
// some files with CRLF line ends, some with accented letters, symbols, emoji and CJK text, a
// mix of Markdown, plain text and JSON, and modification dates spread over two years. A rare
// word ("zanzara") sits in about one note in a hundred, a common one ("riga") in nearly all,
// so searches can be measured for both.

#include <QString>

struct NotesFolderGenerator
{
    int notes = 10'000;
    int folders = 50;
    int minBytes = 200;
    int maxBytes = 30 * 1024;
    // Shares of the notes, in per cent.
    int crlfPercent = 10;
    int nonASCIIPercent = 20;
    unsigned seed = 11;

    // Writes the notes under path (made when missing). The number of bytes written, or -1 when
    // a file could not be written.
    qint64 write(const QString &path) const;
};
