#include "LayoutFileWriter.h"

#include <QMetaObject>

namespace {

std::mutex beforeWriteMutex;
std::function<void()> beforeWrite;

} // namespace

LayoutFileWriter::LayoutFileWriter(QObject *receiver, std::function<void(const QString &)> failed,
                                   std::function<void()> written)
    : m_receiver(receiver)
    , m_failed(std::move(failed))
    , m_written(std::move(written))
{
    m_thread.setMaxThreadCount(1);
}

LayoutFileWriter::~LayoutFileWriter()
{
    finish();
}

void LayoutFileWriter::write(const NoteFileStore &store, const SidebarLayout &layout)
{
    {
        const std::lock_guard pending(m_pendingMutex);
        m_pending.insert(store.directory(), Pending{store, layout});
    }
    ++m_unfinished;
    m_thread.start([this] { writePending(); });
}

void LayoutFileWriter::finish()
{
    m_thread.waitForDone();
}

void LayoutFileWriter::setBeforeWriteForTesting(std::function<void()> hook)
{
    const std::lock_guard lock(beforeWriteMutex);
    beforeWrite = std::move(hook);
}

void LayoutFileWriter::writePending()
{
    std::function<void()> hook;
    {
        const std::lock_guard lock(beforeWriteMutex);
        hook = beforeWrite;
    }
    if (hook)
        hook();
    QHash<QString, Pending> layouts;
    {
        const std::lock_guard pending(m_pendingMutex);
        layouts.swap(m_pending);
    }
    // A layout given while the write before was running was taken by it; such a job only
    // counts itself done.
    QStringList failures;
    for (const Pending &layout : std::as_const(layouts)) {
        const Expected<void, NoteFileStoreFailure> saved = layout.store.saveLayout(layout.layout);
        if (!saved)
            failures.append(saved.error().description());
    }
    // The receiver owns this writer, which waits for this thread before it goes: while the
    // receiver lives, so does the writer.
    QMetaObject::invokeMethod(
        m_receiver,
        [this, failures] {
            --m_unfinished;
            for (const QString &failure : failures)
                m_failed(failure);
            if (m_unfinished == 0 && m_written)
                m_written();
        },
        Qt::QueuedConnection);
}
