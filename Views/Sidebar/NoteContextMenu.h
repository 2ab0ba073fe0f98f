#pragma once

// The right-click menu of a note row. For one note: rename (in the detail pane's title),
// compare with the selected note, move to a folder, change format, copy its text, show it in
// the file manager, move it to the Trash. For a right-click on a member of a multi-selection
// of two or more notes, the commands for all of them: move, group into a new folder, compare
// (exactly two), move to the Trash. Built from the notes model's state when the menu opens;
// every action is a model operation, so failures are the model's to report.

#include <QList>

class NoteItem;
class NotesStore;
class QMenu;

class NoteContextMenu final
{
public:
    // The notes the menu acts on: the multi-selection (in its order) when it holds two or more
    // notes and the clicked one among them, else the clicked note alone.
    static QList<NoteItem *> targets(const NotesStore *store, NoteItem *clicked);
    // Appends the entries for a right-click on clicked.
    static void populate(QMenu *menu, NotesStore *store, NoteItem *clicked);

private:
    static void populateOne(QMenu *menu, NotesStore *store, NoteItem *note);
    static void populateSeveral(QMenu *menu, NotesStore *store, const QList<NoteItem *> &notes);
};
