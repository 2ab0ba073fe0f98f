#pragma once

// The three values by which notes are ordered: the title (the file name without its extension)
// and the two file dates, to the nanosecond: QDateTime stops at the millisecond, so each date
// carries the nanoseconds beyond it, which decide between notes saved within one millisecond.
// Made by the note item; compared only by NoteSortOrder.

#include <QDateTime>
#include <QString>

struct NoteSortKey
{
    QString title;
    QDateTime created;
    QDateTime modified;
    qint32 createdNanoseconds = 0;
    qint32 modifiedNanoseconds = 0;

    friend bool operator==(const NoteSortKey &, const NoteSortKey &) = default;
};
