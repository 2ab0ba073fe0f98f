#include "NoteTextPreloader.h"

#include <QSemaphore>
#include <QThread>
#include <atomic>

struct NoteTextPreloader::Run
{
    std::atomic<bool> stopped{false};
    QSemaphore handedOver;
    QThread *thread = nullptr;
};

NoteTextPreloader::NoteTextPreloader(Deliver deliver, QObject *parent)
    : QObject(parent)
    , m_deliver(std::move(deliver))
{
}

NoteTextPreloader::~NoteTextPreloader()
{
    const QList<std::shared_ptr<Run>> runs = m_runs;
    for (const std::shared_ptr<Run> &run : runs) {
        run->stopped = true;
        run->handedOver.release();
    }
    for (const std::shared_ptr<Run> &run : runs) {
        run->thread->wait();
        delete run->thread;
    }
}

void NoteTextPreloader::start(const NoteFileStore &store, const QStringList &urls)
{
    if (urls.isEmpty())
        return;
    auto run = std::make_shared<Run>();
    run->thread = QThread::create([this, run, store, urls] {
        for (const QString &url : urls) {
            if (run->stopped)
                return;
            // The stamp comes from the opened file itself: a text is attached only while the note
            // still knows that version, so a file changed meanwhile is read again later, never
            // shown older than it is.
            Expected<NoteFileContents, NoteStoreFailure> contents = store.readContents(url);
            if (!contents)
                continue;
            QMetaObject::invokeMethod(
                this,
                [this, run, url, contents = std::move(contents).value()] {
                    if (!run->stopped)
                        m_deliver(url, contents);
                    run->handedOver.release();
                },
                Qt::QueuedConnection);
            while (!run->handedOver.tryAcquire(1, 50)) {
                if (run->stopped)
                    return;
            }
        }
    });
    run->thread->setObjectName(QStringLiteral("NoteTextPreloader"));
    connect(run->thread, &QThread::finished, this, [this, run] { finish(run); });
    m_runs.append(run);
    run->thread->start(QThread::LowPriority);
}

void NoteTextPreloader::finish(const std::shared_ptr<Run> &run)
{
    if (!m_runs.removeOne(run))
        return;
    run->thread->wait();
    run->thread->deleteLater();
}
