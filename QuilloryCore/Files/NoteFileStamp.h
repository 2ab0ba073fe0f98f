#pragma once

// The identity of one version of a note file: which file it is (device and inode), how long it
// is and when it was last written, to the nanosecond. Two stamps that are equal describe the
// same bytes unless another program rewrote the file in place within the same nanosecond and
// to the same length; a different stamp means the file may have changed. The note file store
// returns one from every read and write, so the model can tell its own saves from another
// program's changes.

#include <QDateTime>
#include <QTimeZone>
#include <QtGlobal>

struct NoteFileStamp
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    // Nanoseconds since the epoch.
    qint64 modifiedNanoseconds = 0;

    // A default stamp names no file.
    bool isValid() const { return inode != 0; }
    bool isSameFile(const NoteFileStamp &other) const { return device == other.device && inode == other.inode; }

    QDateTime modifiedDate() const { return dateFromNanoseconds(modifiedNanoseconds); }

    static constexpr qint64 nanosecondsPerMillisecond = 1'000'000;

    // QDateTime stops at milliseconds: the floor of the time (a date before the epoch does not
    // round towards it). In UTC by its time spec, which the date keeps within itself: by a
    // QTimeZone, every date is made on the heap with a zone of its own, fifty times the cost,
    // ten thousand notes and two dates each at every listing.
    static QDateTime dateFromNanoseconds(qint64 nanoseconds)
    {
        qint64 milliseconds = nanoseconds / nanosecondsPerMillisecond;
        if (nanoseconds % nanosecondsPerMillisecond < 0)
            --milliseconds;
        return QDateTime::fromMSecsSinceEpoch(milliseconds, Qt::UTC);
    }
    // What dateFromNanoseconds() leaves out: the nanoseconds within the millisecond (0-999,999).
    static qint32 nanosecondsBeyondMillisecond(qint64 nanoseconds)
    {
        const qint64 rest = nanoseconds % nanosecondsPerMillisecond;
        return qint32(rest < 0 ? rest + nanosecondsPerMillisecond : rest);
    }

    friend bool operator==(const NoteFileStamp &, const NoteFileStamp &) = default;
};
