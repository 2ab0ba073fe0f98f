#pragma once

// What a listing of the whole notes folder says differently from the notes the model knew when
// it asked for it: the files listed with another version or creation date or not known at all,
// and the known files not listed. Worked out on the listing's thread, so that the model merges
// only these on the main thread; a listing of ten thousand unchanged notes merges in no time.

#include "NoteFileInfo.h"
#include "NoteFileStamp.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

struct NoteListingChanges
{
    // One note the model knew, as a listing would report it.
    struct Known
    {
        QString url;
        NoteFileStamp stamp;
        QDateTime created;
        // The creation date's nanoseconds within its millisecond.
        qint32 createdNanoseconds = 0;
    };

    // Listed files not known, or known with another stamp or creation date (a known note
    // without a valid stamp always counts as changed: nothing says which version it holds).
    QList<NoteFileInfo> listedChanged;
    // Known files the listing does not name.
    QStringList unlisted;
    // The note folders at least one listed note is in.
    QSet<QString> foldersWithNotes;

    static NoteListingChanges between(const QList<Known> &known, const QList<NoteFileInfo> &listed);
};
