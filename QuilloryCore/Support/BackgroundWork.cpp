#include "BackgroundWork.h"

#include "BackgroundPool.h"

#include <QMutex>
#include <QMutexLocker>
#include <QThread>
#include <QThreadPool>
#include <QWaitCondition>

struct BackgroundWork::Job
{
    enum class Stage { waiting, running, done };

    QObject *receiver = nullptr;
    // Set on the receiver's thread, under the mutex: a worker that finds it set posts nothing.
    std::atomic_bool cancelled{false};
    QMutex mutex;
    QWaitCondition finished;
    // Guarded by mutex.
    Stage stage = Stage::waiting;
    // Touched only by the thread that claimed the job.
    std::function<void(const Token &)> work;
    // Touched only on the receiver's thread, so that what they hold is let go there.
    std::function<void()> apply;
    std::function<quint64()> revision;
    quint64 startRevision = 0;
    bool handedBack = false;
};

BackgroundWork::BackgroundWork(QObject *receiver, QThreadPool *pool)
    : m_receiver(receiver)
    , m_pool(pool ? pool : BackgroundPool::instance())
{
    Q_ASSERT(receiver);
}

BackgroundWork::~BackgroundWork()
{
    cancel();
}

void BackgroundWork::launch(std::function<quint64()> revision, std::function<void(const Token &)> work,
                            std::function<void()> apply)
{
    Q_ASSERT(QThread::currentThread() == m_receiver->thread());
    cancel();
    m_jobs.removeIf([](const std::shared_ptr<Job> &job) {
        const QMutexLocker lock(&job->mutex);
        return job->stage == Job::Stage::done;
    });
    auto job = std::make_shared<Job>();
    job->receiver = m_receiver;
    job->work = std::move(work);
    job->apply = std::move(apply);
    if (revision) {
        job->startRevision = revision();
        job->revision = std::move(revision);
    }
    m_current = job;
    m_jobs.append(job);
    m_pool->start([job] { execute(job); });
}

void BackgroundWork::cancel()
{
    const std::shared_ptr<Job> job = std::exchange(m_current, nullptr);
    if (!job)
        return;
    {
        const QMutexLocker lock(&job->mutex);
        job->cancelled = true;
    }
    job->apply = nullptr;
    job->revision = nullptr;
}

void BackgroundWork::wait()
{
    const QList<std::shared_ptr<Job>> jobs = std::exchange(m_jobs, {});
    for (const std::shared_ptr<Job> &job : jobs) {
        // Waiting for the pool to come to a job could mean waiting for others' long work first.
        execute(job);
        QMutexLocker lock(&job->mutex);
        while (job->stage != Job::Stage::done)
            job->finished.wait(&job->mutex);
    }
}

void BackgroundWork::finish()
{
    // Held here: applying the result may destroy this helper.
    const std::shared_ptr<Job> job = m_current;
    wait();
    if (job)
        handBack(job);
}

bool BackgroundWork::isRunning() const
{
    return m_current && !m_current->handedBack;
}

void BackgroundWork::execute(const std::shared_ptr<Job> &job)
{
    {
        const QMutexLocker lock(&job->mutex);
        if (job->stage != Job::Stage::waiting)
            return;
        if (job->cancelled) {
            job->stage = Job::Stage::done;
            job->finished.wakeAll();
            return;
        }
        job->stage = Job::Stage::running;
    }
    job->work(Token(std::shared_ptr<const std::atomic_bool>(job, &job->cancelled)));
    job->work = nullptr;
    const QMutexLocker lock(&job->mutex);
    job->stage = Job::Stage::done;
    job->finished.wakeAll();
    if (!job->cancelled)
        QMetaObject::invokeMethod(job->receiver, [job] { handBack(job); }, Qt::QueuedConnection);
}

void BackgroundWork::handBack(const std::shared_ptr<Job> &job)
{
    if (job->cancelled || job->handedBack)
        return;
    job->handedBack = true;
    const bool current = !job->revision || job->revision() == job->startRevision;
    const std::function<void()> apply = std::exchange(job->apply, nullptr);
    job->revision = nullptr;
    if (current)
        apply();
}
