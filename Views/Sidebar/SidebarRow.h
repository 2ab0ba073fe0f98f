#pragma once

// One row of the sidebar list: a folder header, a date-group (or "Note") header, or a note.
// The list is the model's sections flattened, with the notes of collapsed folders left out.
// A row is identified by its key: a header by its kind and text, a note by its id alone, so a
// note that moves to another folder keeps its row (and its hover and scroll state) and the
// list moves it rather than dropping it and making a new one.

#include "Model/SidebarSection.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

struct SidebarRow
{
    enum Kind : quint8 {
        folderHeader,
        groupHeader,
        note,
    };

    struct Key
    {
        Kind kind = note;
        // The folder's name or the group's title; empty for a note.
        QString text;
        // Null for a header.
        QUuid noteID;

        friend bool operator==(const Key &, const Key &) = default;
    };

    Kind kind = note;
    // The folder's name or the group's title; empty for a note.
    QString text;
    QUuid noteID;
    // A note listed under a folder header.
    bool indented = false;
    // A folder header: the number of notes in its section, also while it is collapsed.
    qsizetype count = 0;

    Key key() const { return {kind, text, noteID}; }

    static SidebarRow makeFolderHeader(const QString &name, qsizetype count) { return {folderHeader, name, {}, false, count}; }
    static SidebarRow makeGroupHeader(const QString &title) { return {groupHeader, title, {}, false, 0}; }
    static SidebarRow makeNote(const QUuid &id, bool indented) { return {note, QString(), id, indented, 0}; }

    // The rows of the sections in order: a header for each folder and group section, then its
    // notes unless the folder is collapsed; plain sections list their notes without a header.
    static QList<SidebarRow> rowsFor(const QList<SidebarSection> &sections, const QSet<QString> &collapsedFolders);

    friend bool operator==(const SidebarRow &, const SidebarRow &) = default;
};

// A QString, a QUuid and plain values: a list of ten thousand rows makes room for inserted rows
// by moving memory, not by moving each row.
Q_DECLARE_TYPEINFO(SidebarRow, Q_RELOCATABLE_TYPE);

inline size_t qHash(const SidebarRow::Key &key, size_t seed = 0) noexcept
{
    return qHashMulti(seed, int(key.kind), key.text, key.noteID);
}
