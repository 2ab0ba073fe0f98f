#pragma once

// Lists a notes folder and makes its notes on a thread of the program's pool (BackgroundPool)
// while the application starts.
// Ten thousand notes take about as long to list and make as Qt takes to reach the display, and
// making them is mostly first touches of fresh memory, which a second thread beside the start of
// Qt slows down more than it helps. So the listing thread makes the notes alone, and the thread
// that will own them, once it needs them, makes the ones not yet started beside it, with the
// pool's threads, instead of waiting: the notes are claimed a slice at a time by
// whichever thread comes first.

#include "PreparedNotes.h"
#include "QuilloryCore/Files/NoteFileStore.h"

#include <QMutex>
#include <QWaitCondition>
#include <atomic>
#include <future>

class QThread;

class PreparedNotesTask final
{
    Q_DISABLE_COPY_MOVE(PreparedNotesTask)

public:
    // Starts listing the store's folder; the notes are for `owner`, the thread that calls take().
    PreparedNotesTask(const NoteFileStore &store, QThread *owner);
    // Waits for the listing task, which finishes the notes if take() was never called.
    ~PreparedNotesTask();

    // On the owner's thread, once: waits for the listing, makes the notes nobody has started yet
    // beside the listing thread, and returns them all.
    PreparedNotes take();

    // How many notes one claim makes.
    static constexpr qsizetype sliceSize = 64;

private:
    void list();
    // Makes slices of notes until none is left to claim.
    void makeNotes();

    const NoteFileStore m_store;
    QThread *const m_owner;
    QMutex m_mutex;
    QWaitCondition m_progress;
    // Guarded by m_mutex until m_listed; then the snapshot is only read, and each of the items
    // is written by the one thread that claimed its slice.
    PreparedNotes m_prepared;
    bool m_listed = false;
    // Guarded by m_mutex.
    qsizetype m_made = 0;
    std::atomic<qsizetype> m_nextSlice{0};
    // Ready once the listing task no longer touches this object.
    std::future<void> m_listingDone;
};
