#pragma once

// A notes folder's snapshot with a note already made for each of its files, handed to the notes
// model, which takes the notes over instead of making them (PreparedNotesTask makes them while
// the application starts).

#include "NoteItem.h"
#include "QuilloryCore/Files/NoteFolderSnapshot.h"

#include <memory>
#include <vector>

struct PreparedNotes
{
    NoteFolderSnapshot snapshot;
    // One per snapshot.notes, in its order, living in the thread that will use them.
    std::vector<std::unique_ptr<NoteItem>> items;
};
