#pragma once

// What a listing of the notes folder reports about one note file. Made by the note file store;
// a plain value compared member by member.

#include "NoteFileStamp.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <optional>

struct NoteFileInfo
{
    // The note file's absolute path, as the caller gave it.
    QString url;
    // The creation date; distantPast() when the file system keeps none.
    QDateTime created;
    // The content modification date; distantPast() when there is none.
    QDateTime modified;
    qint64 size = 0;
    // The note folder holding the file; absent for a file directly in the notes folder.
    std::optional<QString> folder;
    // The file's identity and modification time to the nanosecond (created and modified stop
    // at the millisecond); invalid for an info not made from the disk.
    NoteFileStamp stamp;
    // The creation date to the nanosecond, when the file system keeps one.
    std::optional<qint64> createdNanoseconds;

    // The earliest date used for "no date": sorts before every real date.
    static QDateTime distantPast() { return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC); }

    friend bool operator==(const NoteFileInfo &, const NoteFileInfo &) = default;
};
