#pragma once

// Work done off the main thread for one owner, one job after another: a function runs on a
// thread of the program's pool (BackgroundPool) on values of its own, and its result is handed back to the owner's
// thread, through its event loop, and applied there only while it is still current: no later
// job was started, the job was not cancelled, and the revision it was started at (when it was
// given one) is still the owner's. A cancelled job that has not started never runs; one that
// runs sees its cancellation through its token and may stop early, its result then dropped.
// Destroying the helper cancels its jobs without waiting for them, so a view that goes away never
// holds the window for work nobody wants; nothing is posted to the owner afterwards, and the pool
// waits for every job before the application ends. An owner whose job reaches the owner's own
// state waits for it (wait()) before it goes.
//
// The job's function gets copies of what it reads (implicitly shared values cost nothing to hand
// over). Splitting one piece of work across cores is ParallelLoop's.

#include <QList>
#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

class QThreadPool;

class BackgroundWork final
{
    Q_DISABLE_COPY_MOVE(BackgroundWork)

public:
    // What a job sees of its cancellation; cheap to copy.
    class Token
    {
    public:
        bool isCancelled() const { return m_flag->load(std::memory_order_relaxed); }
        // For engines that poll a flag of their own.
        const std::atomic_bool *flag() const { return m_flag.get(); }

    private:
        friend class BackgroundWork;
        explicit Token(std::shared_ptr<const std::atomic_bool> flag)
            : m_flag(std::move(flag))
        {
        }
        std::shared_ptr<const std::atomic_bool> m_flag;
    };

    // Results are applied on the receiver's thread, the thread that uses this helper; the
    // receiver must outlive the helper (it is usually its owner). Jobs run on the program's
    // pool (BackgroundPool) unless another is given.
    explicit BackgroundWork(QObject *receiver, QThreadPool *pool = nullptr);
    ~BackgroundWork();

    // Runs work(token) on a worker, then apply(result) on the receiver's thread while the job is
    // still current. Starting a job cancels the one before it.
    template<typename Work, typename Apply>
    void start(Work work, Apply apply)
    {
        start(std::function<quint64()>(), std::move(work), std::move(apply));
    }
    // The same, and the result is also dropped when revision(), asked on the receiver's thread,
    // has changed since the job started.
    template<typename Work, typename Apply>
    void start(std::function<quint64()> revision, Work work, Apply apply);

    // The current job is no longer wanted: it is told so, and its result is dropped.
    void cancel();
    // Waits until none of this helper's jobs is running. A current job that has not started yet
    // runs on the calling thread instead; its result still comes through the event loop.
    void wait();
    // Waits for the current job and applies its result now, if it is still current, rather
    // than at the event loop's next turn: for a caller that cannot go on without it. The result
    // may be applied only once, so the hand-back that comes later does nothing.
    void finish();
    // Whether the current job's result is still to come.
    bool isRunning() const;

private:
    struct Job;

    void launch(std::function<quint64()> revision, std::function<void(const Token &)> work,
                std::function<void()> apply);
    static void execute(const std::shared_ptr<Job> &job);
    static void handBack(const std::shared_ptr<Job> &job);

    QObject *const m_receiver;
    QThreadPool *const m_pool;
    std::shared_ptr<Job> m_current;
    // Every job that may still be running, the current one included; pruned at each start.
    QList<std::shared_ptr<Job>> m_jobs;
};

template<typename Work, typename Apply>
void BackgroundWork::start(std::function<quint64()> revision, Work work, Apply apply)
{
    using Result = std::invoke_result_t<Work &, const Token &>;
    // Shared, so that move-only work and results fit a std::function.
    auto shared = std::make_shared<Work>(std::move(work));
    auto applied = std::make_shared<Apply>(std::move(apply));
    if constexpr (std::is_void_v<Result>) {
        launch(std::move(revision), [shared](const Token &token) { (*shared)(token); }, [applied] { (*applied)(); });
    } else {
        auto result = std::make_shared<std::optional<Result>>();
        launch(
            std::move(revision), [shared, result](const Token &token) { result->emplace((*shared)(token)); },
            [applied, result] { (*applied)(std::move(**result)); });
    }
}
