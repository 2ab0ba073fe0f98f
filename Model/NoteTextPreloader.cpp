#include "NoteTextPreloader.h"

#include "QuilloryCore/Text/NoteSnippet.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMutex>
#include <QWaitCondition>
#include <atomic>
#include <deque>

struct NoteTextPreloader::Run
{
    std::atomic<bool> stopped{false};
    // One note someone waits for, not a pass over every unread note.
    bool asked = false;

    QMutex mutex;
    QWaitCondition roomInQueue;
    // Guarded by mutex.
    std::deque<PreloadedText> ready;
    qsizetype readyBytes = 0;
    bool handOverPosted = false;
    // Since when the first text not yet announced to the main thread waits.
    QDeadlineTimer batchDue{QDeadlineTimer::Forever};
    bool readingDone = false;
};

namespace {

qsizetype bytesOf(const PreloadedText &text)
{
    return text.text.length() + 64;
}

} // namespace

NoteTextPreloader::NoteTextPreloader(Deliver deliver, qsizetype snippetLimit, QObject *parent)
    : QObject(parent)
    , m_deliver(std::move(deliver))
    , m_snippetLimit(snippetLimit)
{
}

NoteTextPreloader::~NoteTextPreloader()
{
    const QList<std::shared_ptr<Run>> runs = m_runs;
    for (const std::shared_ptr<Run> &run : runs) {
        const QMutexLocker lock(&run->mutex);
        run->stopped = true;
        run->roomInQueue.wakeAll();
    }
    // Each run's reading posts to this object: it must be over before the object goes.
    for (const auto &[run, work] : m_work)
        work->wait();
    m_runs.clear();
    m_work.clear();
}

void NoteTextPreloader::start(const NoteFileStore &store, const QStringList &urls)
{
    // The new list holds every text still unread: an earlier pass would read them all again
    // beside it (each refresh during the first reading started one more).
    for (const std::shared_ptr<Run> &run : std::as_const(m_runs)) {
        if (run->asked)
            continue;
        const QMutexLocker lock(&run->mutex);
        run->stopped = true;
        run->roomInQueue.wakeAll();
    }
    if (urls.isEmpty())
        return;
    startRun(store, urls, std::nullopt);
}

void NoteTextPreloader::readFirst(const NoteFileStore &store, const QString &url, const NoteFileStamp &known)
{
    startRun(store, {url}, known);
}

void NoteTextPreloader::startRun(const NoteFileStore &store, const QStringList &urls,
                                 const std::optional<NoteFileStamp> &askedAt)
{
    auto run = std::make_shared<Run>();
    run->asked = askedAt.has_value();
    // The run's end is handed back like a result: its last texts are handed over first.
    auto work = std::make_unique<BackgroundWork>(this);
    work->start([this, run, store, urls, askedAt, snippetLimit = m_snippetLimit](const BackgroundWork::Token &) {
        // Whether the run goes on.
        const auto queue = [this, &run](PreloadedText loaded) {
            const qsizetype bytes = bytesOf(loaded);
            QMutexLocker lock(&run->mutex);
            // One text larger than the whole queue still goes through, alone.
            while (!run->stopped && run->readyBytes > 0 && run->readyBytes + bytes > queueLimitBytes)
                run->roomInQueue.wait(&run->mutex);
            if (run->stopped)
                return false;
            run->ready.push_back(std::move(loaded));
            run->readyBytes += bytes;
            if (!run->handOverPosted) {
                if (run->batchDue.isForever())
                    run->batchDue.setRemainingTime(batchDelay);
                // Each wake-up of the main thread costs more than taking a text in: texts go over
                // in batches, and a text someone waits for goes at once.
                if (run->asked || run->ready.size() >= batchTexts || run->readyBytes >= batchBytes
                    || run->batchDue.hasExpired()) {
                    run->handOverPosted = true;
                    run->batchDue = QDeadlineTimer(QDeadlineTimer::Forever);
                    QMetaObject::invokeMethod(this, [this, run] { handOver(run); }, Qt::QueuedConnection);
                }
            }
            return true;
        };
        // A pass over the folder keeps its texts together; the text of one note someone waits
        // for stays in memory of its own.
        NoteTextArena arena;
        const auto keep = [&](NoteText text) { return askedAt ? text : text.keptIn(arena); };
        for (const QString &url : urls) {
            if (run->stopped)
                return;
            // Someone waits for this one: its first lines go ahead of the rest of the read.
            NoteFileStore::HeadReader onHead;
            if (askedAt) {
                onHead = [&](const QString &headText, const NoteFileStamp &stamp) {
                    PreloadedText head{url, NoteText::fromFileText(headText), {}, {stamp, {}, std::nullopt},
                                       askedAt, std::nullopt};
                    head.isHead = true;
                    queue(std::move(head));
                };
            }
            // The stamp comes from the opened file itself: a text is attached only while the note
            // still knows that version, so a file changed meanwhile is read again later, never
            // shown older than it is.
            Expected<NoteFileContents, NoteFileStoreFailure> contents =
                store.readContents(url, onHead, NoteFileStore::TextForm::latin1WhereItFits);
            PreloadedText loaded;
            if (contents && contents->latin1Text) {
                QString snippet = NoteSnippet::make(QLatin1StringView(*contents->latin1Text), snippetLimit);
                loaded = PreloadedText{url, keep(NoteText::fromLatin1FileText(*std::move(contents->latin1Text))),
                                       std::move(snippet), contents->version, askedAt, std::nullopt};
            } else if (contents) {
                QString snippet = NoteSnippet::make(contents->text, snippetLimit);
                loaded = PreloadedText{url, keep(NoteText::fromFileText(std::move(contents->text))),
                                       std::move(snippet), contents->version, askedAt, std::nullopt};
            } else if (askedAt) {
                loaded = PreloadedText{url, {}, {}, {}, askedAt, contents.error()};
            } else {
                continue;
            }
            if (!queue(std::move(loaded)))
                return;
        }
    }, [this, run] {
        const QMutexLocker lock(&run->mutex);
        run->readingDone = true;
        // A stopped run hands nothing more over.
        if (run->stopped || (run->ready.empty() && !run->handOverPosted)) {
            QMetaObject::invokeMethod(this, [this, run] { finish(run); }, Qt::QueuedConnection);
        } else if (!run->handOverPosted) {
            // The last batch, smaller than the others.
            run->handOverPosted = true;
            QMetaObject::invokeMethod(this, [this, run] { handOver(run); }, Qt::QueuedConnection);
        }
    });
    m_runs.append(run);
    m_work.emplace(run.get(), std::move(work));
}

void NoteTextPreloader::handOver(const std::shared_ptr<Run> &run)
{
    QElapsedTimer turn;
    turn.start();
    for (;;) {
        // The whole queue is taken at once, so that the reader waits on the lock once per batch
        // rather than once per text, and has room again at once.
        std::deque<PreloadedText> batch;
        {
            QMutexLocker lock(&run->mutex);
            if (run->ready.empty() || run->stopped) {
                run->handOverPosted = false;
                if (run->readingDone)
                    QMetaObject::invokeMethod(this, [this, run] { finish(run); }, Qt::QueuedConnection);
                return;
            }
            batch.swap(run->ready);
            run->readyBytes = 0;
            run->roomInQueue.wakeAll();
        }
        while (!batch.empty() && !run->stopped) {
            if (turn.elapsed() >= turnBudget.count()) {
                // The rest at the next turn, after the events waiting now (input, painting),
                // ahead of what was read meanwhile so that texts keep their order.
                QMutexLocker lock(&run->mutex);
                for (const PreloadedText &waiting : batch)
                    run->readyBytes += bytesOf(waiting);
                std::move(run->ready.begin(), run->ready.end(), std::back_inserter(batch));
                run->ready.swap(batch);
                QMetaObject::invokeMethod(this, [this, run] { handOver(run); }, Qt::QueuedConnection);
                return;
            }
            PreloadedText loaded = std::move(batch.front());
            batch.pop_front();
            m_deliver(loaded);
        }
    }
}

void NoteTextPreloader::finish(const std::shared_ptr<Run> &run)
{
    if (!m_runs.removeOne(run))
        return;
    m_work.erase(run.get());
}
