#pragma once

// What a drag that started in the sidebar carries: one or more notes, in the order they are to
// be placed, or one folder header. The drag itself carries an empty private payload; the notes
// model keeps this value while the drag lasts and the drop target reads it.

#include <QList>
#include <QString>
#include <QUuid>

struct SidebarDragItem
{
    enum Case : quint8 {
        notes,
        folder,
    };
    Case kind = notes;
    // The dragged notes' ids, in order; empty for a folder.
    QList<QUuid> noteIDs;
    // The dragged folder's name; empty for notes.
    QString folderName;

    static SidebarDragItem makeNotes(const QList<QUuid> &ids) { return {notes, ids, QString()}; }
    static SidebarDragItem makeFolder(const QString &name) { return {folder, {}, name}; }

    friend bool operator==(const SidebarDragItem &, const SidebarDragItem &) = default;
};
