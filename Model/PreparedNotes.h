#pragma once

// A notes folder's snapshot with a note already made for each of its files. Ten thousand notes
// take about as long to make as the window's widgets (mostly first touches of fresh memory), so
// the application makes them on the thread that lists the folder, while Qt reaches the display,
// and hands them to the main thread, where the notes model takes them over.

#include "NoteFolderSnapshot.h"
#include "NoteItem.h"

#include <memory>
#include <vector>

class QThread;

struct PreparedNotes
{
    NoteFolderSnapshot snapshot;
    // One per snapshot.notes, in its order; they live in the thread given to take().
    std::vector<std::unique_ptr<NoteItem>> items;

    // Lists the store's folder and makes its notes, then moves them to `owner`, the thread that
    // will use them.
    static PreparedNotes take(const NoteFileStore &store, QThread *owner);
};
