#pragma once

// The destinations of every menu that moves notes to a folder: the top level of the notes
// folder, each note folder in sidebar order, and a new folder. A destination that every given
// note already occupies is disabled. The menu and its title ("Sposta in") belong to the caller;
// this only fills it, from the notes model's state at that moment, and the move itself is the
// model's. The notes are remembered by id, so a note that goes away while the menu is open is
// simply left out of the move.

#include <QList>
#include <functional>

class NoteItem;
class NotesStore;
class QMenu;

class MoveToFolderMenuItems final
{
public:
    // Appends the entries to the menu.
    static void populate(QMenu *menu, NotesStore *store, const QList<NoteItem *> &items);
    // Refills the menu each time it opens, for the notes items() gives at that moment (for
    // instance the model's action targets).
    static void rebuildOnShow(QMenu *menu, NotesStore *store, std::function<QList<NoteItem *>()> items);
};
