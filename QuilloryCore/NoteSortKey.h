#pragma once

// The three values by which notes are ordered: the title (the file name without its extension)
// and the two file dates. Made by the note item; compared only by NoteSortOrder.

#include <QDateTime>
#include <QString>

struct NoteSortKey
{
    QString title;
    QDateTime created;
    QDateTime modified;

    friend bool operator==(const NoteSortKey &, const NoteSortKey &) = default;
};
