#pragma once

// Where a sidebar drag would land and what dropping it there does. A drag carries nothing of
// its own: the notes model keeps what is dragged (NotesStore::dragItem()), and the target only
// says which row of the list is under the pointer:
// - a note row: the dragged notes go before that note (upper half) or after it (lower half),
//   into its folder, in the hand-made order;
// - a folder header: dragged notes move into the folder, a dragged folder goes before it;
// - a date-group header: dragged notes leave their folders for the top level;
// - the end of the list: notes go to the end of the top level, a folder to the end of the
//   folder order.
// Every change is a NotesStore operation; failures are the model's to report.

#include <QList>
#include <QString>
#include <QUuid>

class NoteItem;
class NotesStore;

struct SidebarDropTarget
{
    enum Kind : quint8 {
        none,
        noteRow,
        folderHeader,
        groupHeader,
        listEnd,
    };
    enum Edge : quint8 {
        above,
        below,
    };

    Kind kind = none;
    // The list row that shows the indicator; -1 for none and for the end of the list.
    int row = -1;
    // The note under the pointer (noteRow).
    QUuid noteID;
    // The folder under the pointer (folderHeader).
    QString folder;
    // Where the marker sits on a note row.
    Edge edge = below;

    // Whether the drag in progress may be dropped here.
    bool accepts(const NotesStore &store) const;
    // Drops the drag in progress here and ends it; false when it was not taken.
    bool perform(NotesStore &store) const;

    // The dragged notes that are still in the model, in the drag's order; none for a folder
    // drag or no drag.
    static QList<NoteItem *> draggedNotes(const NotesStore &store);

    friend bool operator==(const SidebarDropTarget &, const SidebarDropTarget &) = default;
};
