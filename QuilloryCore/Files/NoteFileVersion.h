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

    // The same digest taken of bytes that come a piece at a time, as a save writes them: however
    // the bytes are cut, value() is digestOf() of them all, so that the file read back later
    // gives the digest its save computed.
    class Digester final
    {
    public:
        Digester();
        void add(QByteArrayView bytes);
        quint64 value() const;

    private:
        static constexpr qsizetype blockSize = 32;
        void step(const uchar *block);

        quint64 m_lane0;
        quint64 m_lane1;
        qsizetype m_length = 0;
        // The start of a block whose end has not come yet.
        uchar m_pending[blockSize] = {};
        qsizetype m_pendingSize = 0;
    };

    friend bool operator==(const NoteFileVersion &, const NoteFileVersion &) = default;
};
