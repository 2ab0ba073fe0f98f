#include "QuilloryCore/Support/BackgroundWork.h"
#include "QuilloryCore/Support/BackgroundPool.h"

#include <QCoreApplication>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

// A pool of one thread of the test's own, so a job can be held up or kept from starting.
class BackgroundWorkTest : public ::testing::Test
{
protected:
    BackgroundWorkTest() { pool.setMaxThreadCount(1); }
    ~BackgroundWorkTest() override
    {
        gate.release(1000);
        pool.waitForDone();
    }

    // Occupies the pool's one thread until the gate opens.
    void occupyPool()
    {
        QSemaphore *entered = &occupied;
        QSemaphore *open = &gate;
        pool.start([entered, open] {
            entered->release();
            open->acquire();
        });
        occupied.acquire();
    }

    static void deliverPostedResults() { QCoreApplication::sendPostedEvents(); }

    QObject receiver;
    QThreadPool pool;
    QSemaphore occupied;
    QSemaphore gate;
};

TEST_F(BackgroundWorkTest, HandsTheResultBackOnTheReceiversThreadThroughTheEventLoop)
{
    BackgroundWork work(&receiver, &pool);
    std::atomic<QThread *> workedOn = nullptr;
    QSemaphore worked;
    QThread *appliedOn = nullptr;
    int applied = -1;
    work.start(
        [&workedOn, &worked](const BackgroundWork::Token &) {
            workedOn = QThread::currentThread();
            worked.release();
            return 42;
        },
        [&](int result) {
            applied = result;
            appliedOn = QThread::currentThread();
        });
    worked.acquire();
    work.wait();
    EXPECT_EQ(applied, -1);
    EXPECT_TRUE(work.isRunning());

    deliverPostedResults();
    EXPECT_EQ(applied, 42);
    EXPECT_EQ(appliedOn, QThread::currentThread());
    EXPECT_NE(workedOn.load(), QThread::currentThread());
    EXPECT_FALSE(work.isRunning());
}

// Only the current job's result is applied: a newer job, a cancellation or a change of the
// revision it was started at each make it stale; a job cancelled before it started never runs.
TEST_F(BackgroundWorkTest, AppliesOnlyTheResultThatIsStillCurrent)
{
    BackgroundWork work(&receiver, &pool);
    QList<int> applied;
    std::atomic_int ran = 0;
    const auto job = [&ran](int value) {
        return [&ran, value](const BackgroundWork::Token &) {
            ++ran;
            return value;
        };
    };
    const auto apply = [&applied](int value) { applied.append(value); };

    occupyPool();
    work.start(job(1), apply);
    work.start(job(2), apply);
    gate.release();
    work.wait();
    deliverPostedResults();
    EXPECT_EQ(applied, QList<int>{2});
    EXPECT_EQ(ran.load(), 1);

    occupyPool();
    work.start(job(3), apply);
    work.cancel();
    EXPECT_FALSE(work.isRunning());
    gate.release();
    pool.waitForDone();
    deliverPostedResults();
    EXPECT_EQ(applied, QList<int>{2});
    EXPECT_EQ(ran.load(), 1);

    quint64 revision = 7;
    work.start([&revision] { return revision; }, job(4), apply);
    work.wait();
    revision = 8;
    deliverPostedResults();
    EXPECT_EQ(applied, QList<int>{2});
    EXPECT_FALSE(work.isRunning());

    work.start([&revision] { return revision; }, job(5), apply);
    work.wait();
    deliverPostedResults();
    EXPECT_EQ(applied, (QList<int>{2, 5}));
}

// A superseded job is told through its token and may stop early; its partial result is dropped.
TEST_F(BackgroundWorkTest, TellsASupersededJobThatItIsCancelled)
{
    BackgroundWork work(&receiver);
    QSemaphore started;
    std::atomic_bool sawCancellation = false;
    QList<QString> applied;
    work.start(
        [&started, &sawCancellation](const BackgroundWork::Token &token) {
            started.release();
            while (!token.isCancelled())
                QThread::yieldCurrentThread();
            sawCancellation = true;
            return QStringLiteral("partial");
        },
        [&applied](const QString &result) { applied.append(result); });
    started.acquire();
    work.start([](const BackgroundWork::Token &) { return QStringLiteral("whole"); },
               [&applied](const QString &result) { applied.append(result); });
    work.wait();
    deliverPostedResults();
    EXPECT_TRUE(sawCancellation);
    EXPECT_EQ(applied, QList<QString>{QStringLiteral("whole")});
}

// Waiting does not wait for the pool to come to a job: a job still queued runs on the waiting
// thread, and its result still arrives through the event loop.
TEST_F(BackgroundWorkTest, WaitingRunsAJobStillQueuedOnTheWaitingThread)
{
    BackgroundWork work(&receiver, &pool);
    occupyPool();
    std::atomic<QThread *> workedOn = nullptr;
    bool applied = false;
    work.start([&workedOn](const BackgroundWork::Token &) { workedOn = QThread::currentThread(); },
               [&applied] { applied = true; });
    work.wait();
    EXPECT_EQ(workedOn.load(), QThread::currentThread());
    EXPECT_FALSE(applied);
    deliverPostedResults();
    EXPECT_TRUE(applied);
}

// A caller that cannot go on without the result has it applied at once, and only once.
TEST_F(BackgroundWorkTest, FinishingAppliesTheResultAtOnceAndOnlyOnce)
{
    BackgroundWork work(&receiver, &pool);
    occupyPool();
    int applied = 0;
    work.start([](const BackgroundWork::Token &) { return 1; }, [&applied](int value) { applied += value; });
    work.finish();
    EXPECT_EQ(applied, 1);
    EXPECT_FALSE(work.isRunning());
    gate.release();
    pool.waitForDone();
    deliverPostedResults();
    EXPECT_EQ(applied, 1);

    // Finished by its own result, which destroys it.
    auto owned = std::make_unique<BackgroundWork>(&receiver, &pool);
    owned->start([](const BackgroundWork::Token &) { return 2; }, [&applied, &owned](int value) {
        applied += value;
        owned.reset();
    });
    owned->finish();
    EXPECT_EQ(applied, 3);
    EXPECT_EQ(owned, nullptr);
}

// Going away cancels the running job without waiting for it, and nothing is applied afterwards.
TEST_F(BackgroundWorkTest, GoingAwayCancelsTheRunningJob)
{
    QSemaphore started;
    QSemaphore finished;
    QSemaphore release;
    bool applied = false;
    {
        BackgroundWork work(&receiver);
        work.start(
            [&started, &finished, &release](const BackgroundWork::Token &token) {
                started.release();
                release.acquire();
                if (token.isCancelled())
                    finished.release();
            },
            [&applied] { applied = true; });
        started.acquire();
    }
    release.release();
    finished.acquire();
    BackgroundPool::instance()->waitForDone();
    deliverPostedResults();
    EXPECT_FALSE(applied);
}

} // namespace
