#pragma once

// Writes the sidebar layout file on a thread of its own: the file is synced and renamed into
// place, tenths of a second on a busy disk, which collapsing a folder must never wait for. The
// layout in memory is the one that counts; the file follows it. A layout waits, by folder, until
// the thread takes it, so the newest layout of a folder is the one that lands and an older one
// never lands after it. Each write goes to a temporary that is renamed over the old file: the
// file is the old layout or the new one, never half of either. A failure is told on the thread
// of the receiver, once per failed write.

#include "QuilloryCore/Files/NoteFileStore.h"
#include "QuilloryCore/Files/SidebarLayout.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <functional>
#include <mutex>

class LayoutFileWriter final
{
    Q_DISABLE_COPY_MOVE(LayoutFileWriter)

public:
    // failed is called on the receiver's thread with the description of a write that failed;
    // written, when given, there too each time no write is left to land (after failed).
    LayoutFileWriter(QObject *receiver, std::function<void(const QString &description)> failed,
                     std::function<void()> written = {});
    // Waits for every layout given so far to be in its file.
    ~LayoutFileWriter();

    // Starts writing the layout into the store's folder.
    void write(const NoteFileStore &store, const SidebarLayout &layout);
    // Waits until every layout given so far is in its file (quit, session end, another folder
    // read in its place). A failure is still told through the event loop.
    void finish();
    // Whether a write is still to land, or its outcome to be told.
    bool isWriting() const { return m_unfinished > 0; }

    // Runs on the writing thread before each write: lets a test hold a write.
    static void setBeforeWriteForTesting(std::function<void()> hook);

private:
    struct Pending
    {
        NoteFileStore store;
        SidebarLayout layout;
    };

    void writePending();

    QObject *const m_receiver;
    const std::function<void(const QString &)> m_failed;
    const std::function<void()> m_written;
    // Written and read on the receiver's thread only.
    int m_unfinished = 0;
    std::mutex m_pendingMutex;
    QHash<QString, Pending> m_pending;
    // Not the program's pool: one thread of its own keeps the writes in order, and a pool busy
    // reading a folder must not keep the layout from the disk.
    QThreadPool m_thread;
};
