/*
 * Decides and carries out sidebar drops from the drag that the store holds. accepts checks the
 * store's current dragItem against the target's kind. perform checks accepts again, copies the
 * drag and its remaining notes, clears the drag in the store, and only then calls one store
 * operation. So an accepted drop always ends the drag, even when the operation then does nothing.
 */
#include "SidebarDropTarget.h"

#include "Model/NotesStore.h"

#include <algorithm>

QList<NoteItem *> SidebarDropTarget::draggedNotes(const NotesStore &store)
{
    const std::optional<SidebarDragItem> &drag = store.dragItem();
    // A folder drag and no drag both give an empty list.
    if (!drag || drag->kind != SidebarDragItem::notes)
        return {};
    return store.items(drag->noteIDs);
}

bool SidebarDropTarget::accepts(const NotesStore &store) const
{
    const std::optional<SidebarDragItem> &drag = store.dragItem();
    if (!drag)
        return false;
    const bool notesDrag = drag->kind == SidebarDragItem::notes;
    switch (kind) {
    case none:
        return false;
    case noteRow: {
        if (!notesDrag)
            return false;
        const QList<NoteItem *> notes = draggedNotes(store);
        // Refused when none of the dragged notes remain, or when the row's own note is among them:
        // dragging A and B onto B is refused.
        return !notes.isEmpty()
            && std::none_of(notes.begin(), notes.end(), [this](const NoteItem *note) { return note->id() == noteID; });
    }
    case folderHeader:
        // A notes drag is accepted when it names any ids, which are counted rather than looked up.
        // A folder drag is refused only onto the folder's own header.
        return notesDrag ? !drag->noteIDs.isEmpty() : drag->folderName != folder;
    case groupHeader: {
        const QList<NoteItem *> notes = draggedNotes(store);
        // Accepted when at least one dragged note sits in a folder. A folder drag gives an empty
        // list here and is refused.
        return std::any_of(notes.begin(), notes.end(), [](const NoteItem *note) { return note->folder().has_value(); });
    }
    case listEnd:
        // The end of the list takes both a notes drag and a folder drag.
        return true;
    }
    return false;
}

bool SidebarDropTarget::perform(NotesStore &store) const
{
    if (!accepts(store)) {
        // A refused drop on a note row still ends the drag it read.
        if (kind == noteRow)
            store.setDragItem(std::nullopt);
        return false;
    }
    // Copied by value, because clearing the drag just below would leave a reference into the
    // store's optional pointing at an empty value.
    const SidebarDragItem drag = *store.dragItem();
    const QList<NoteItem *> notes = draggedNotes(store);
    store.setDragItem(std::nullopt);
    switch (kind) {
    case none:
        return false;
    case noteRow: {
        NoteItem *target = store.item(noteID);
        // The target note may have gone away since the drag began. The drop then fails, but the
        // drag has already ended.
        if (!target)
            return false;
        // Above, the notes go before the target. Below, the anchor comes from store.noteAfter,
        // which is also given the dragged notes. The notes take the target's folder in either
        // case.
        NoteItem *anchor = edge == above ? target : store.noteAfter(target, notes);
        store.place(notes, target->folder(), anchor);
        return true;
    }
    case folderHeader:
        if (drag.kind == SidebarDragItem::notes)
            store.move(notes, folder);
        else
            store.moveFolder(drag.folderName, std::optional<QString>(folder));
        return true;
    case groupHeader:
        store.move(notes, std::nullopt);
        return true;
    case listEnd:
        if (drag.kind == SidebarDragItem::notes)
            store.place(notes, std::nullopt, nullptr);
        else
            store.moveFolder(drag.folderName, std::optional<QString>());
        return true;
    }
    return false;
}
