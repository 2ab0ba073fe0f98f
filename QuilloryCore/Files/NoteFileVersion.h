#pragma once

// What the program knows of the file version it last read or wrote for a note: its stamp, the
// encoding its bytes are in, and a digest of those bytes. Before a save, a file whose stamp
// changed is compared by digest, so that a mere touch by another program is not taken for a
// change of content.

#include "NoteFileStamp.h"
#include "QuilloryCore/Text/NoteTextEncoding.h"

#include <QByteArrayView>
#include <optional>

struct NoteFileVersion
{
    NoteFileStamp stamp;
    NoteTextEncoding encoding;
    // Absent when the bytes were never seen (a note known only from a listing).
    std::optional<quint64> digest;

    // Equal bytes give equal digests within one run of the program; nothing stores them.
    static quint64 digestOf(QByteArrayView bytes);

    friend bool operator==(const NoteFileVersion &, const NoteFileVersion &) = default;
};
