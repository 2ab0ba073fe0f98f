#pragma once

// One position of the sidebar's keyboard cursor: a folder's header row or a note's row. The
// cursor has no storage of its own; the notes model derives it from the selected folder header
// or the selected note.

#include <QString>
#include <QUuid>

struct SidebarCursor
{
    enum Case : quint8 {
        folder,
        note,
    };
    Case kind = note;
    // The folder's name; empty on a note.
    QString folderName;
    // The note's id; null on a folder header.
    QUuid noteID;

    static SidebarCursor makeFolder(const QString &name) { return {folder, name, QUuid()}; }
    static SidebarCursor makeNote(const QUuid &id) { return {note, QString(), id}; }

    friend bool operator==(const SidebarCursor &, const SidebarCursor &) = default;
};
