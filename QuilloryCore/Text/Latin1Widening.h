#pragma once

// A Latin-1 text of megabytes widened to UTF-16 by several threads at once. A note of ASCII is
// held as its file's bytes; a copy of all of it pasted back asks for it as a QString, and one
// thread spends a few hundred milliseconds on 32 MiB, mostly clearing and filling fresh pages.
// The caller's thread takes pieces too, so the result never waits for a busy pool: it waits only
// for pieces another thread has already started, each a bounded amount of work.

#include <QByteArrayView>
#include <QString>

class Latin1Widening final
{
public:
    Latin1Widening() = delete;

    // Below this many bytes one thread does it all.
    static constexpr qsizetype pieceLength = 1 << 20;

    static QString toString(QByteArrayView latin1, qsizetype piece = pieceLength);
};
