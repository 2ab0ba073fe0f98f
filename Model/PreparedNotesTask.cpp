#include "PreparedNotesTask.h"

#include "QuilloryCore/Support/BackgroundPool.h"
#include "QuilloryCore/Support/ParallelLoop.h"

#include <QCollator>
#include <QLocale>
#include <QMutexLocker>
#include <QThread>
#include <QThreadPool>
#include <algorithm>

PreparedNotesTask::PreparedNotesTask(const NoteFileStore &store, QThread *owner)
    : m_store(store)
    , m_owner(owner)
{
    // The task's own promise, not one of ours: setting it is the last thing the task does here.
    auto done = std::make_shared<std::promise<void>>();
    m_listingDone = done->get_future();
    BackgroundPool::instance()->start([this, done] {
        list();
        done->set_value();
    });
}

PreparedNotesTask::~PreparedNotesTask()
{
    m_listingDone.wait();
}

void PreparedNotesTask::list()
{
    // ICU loads its collation data on the first comparison in the process, a few milliseconds:
    // here, beside the start of Qt, rather than when the model first sorts folder names on the
    // main thread. Any locale but C loads it.
    QCollator(QLocale(QLocale::Italian)).compare(u"a", u"b");
    NoteFolderSnapshot snapshot = NoteFolderSnapshot::take(m_store);
    {
        const QMutexLocker lock(&m_mutex);
        m_prepared.snapshot = std::move(snapshot);
        if (!m_prepared.snapshot.failure)
            m_prepared.items.resize(size_t(m_prepared.snapshot.notes.size()));
        m_listed = true;
        m_progress.wakeAll();
    }
    makeNotes();
}

void PreparedNotesTask::makeNotes()
{
    const QList<NoteFileInfo> &infos = std::as_const(m_prepared.snapshot.notes);
    const auto count = qsizetype(m_prepared.items.size());
    const bool foreign = QThread::currentThread() != m_owner;
    for (;;) {
        const qsizetype begin = m_nextSlice.fetch_add(1, std::memory_order_relaxed) * sliceSize;
        if (begin >= count)
            return;
        const qsizetype end = std::min(begin + sliceSize, count);
        for (qsizetype i = begin; i < end; ++i) {
            auto item = std::make_unique<NoteItem>(infos.at(i));
            // From here on only the owner's thread touches it.
            if (foreign)
                item->moveToThread(m_owner);
            m_prepared.items[size_t(i)] = std::move(item);
        }
        const QMutexLocker lock(&m_mutex);
        m_made += end - begin;
        if (m_made == count)
            m_progress.wakeAll();
    }
}

PreparedNotes PreparedNotesTask::take()
{
    {
        QMutexLocker lock(&m_mutex);
        while (!m_listed)
            m_progress.wait(&m_mutex);
    }
    // Qt has started by now, so the pool's other threads, idle since the listing, can help too.
    ParallelLoop::run(BackgroundPool::instance()->maxThreadCount(), 1,
                      [this](qsizetype, qsizetype) { makeNotes(); });
    {
        QMutexLocker lock(&m_mutex);
        while (m_made < qsizetype(m_prepared.items.size()))
            m_progress.wait(&m_mutex);
    }
    m_listingDone.wait();
    return std::move(m_prepared);
}
