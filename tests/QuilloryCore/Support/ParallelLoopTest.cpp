/*
 * Checks ParallelLoop::run, which is given a count, a slice size and a callback over half-open
 * ranges [begin, end). The callback must visit every index exactly once, for counts below, at and
 * above one slice, and the loop must still complete while every thread of the shared
 * BackgroundPool is held by other work.
 */
#include "QuilloryCore/Support/ParallelLoop.h"
#include "QuilloryCore/Support/BackgroundPool.h"

#include <QSemaphore>
#include <QThreadPool>
#include <atomic>
#include <gtest/gtest.h>
#include <vector>

// Every iteration runs exactly once, whatever the slicing.
TEST(ParallelLoopTest, RunsEveryIterationOnce)
{
    for (const qsizetype count : {0, 1, 255, 256, 257, 10'000}) {
        std::vector<std::atomic<int>> runs(static_cast<size_t>(count));
        ParallelLoop::run(count, 256, [&](qsizetype begin, qsizetype end) {
            for (qsizetype i = begin; i < end; ++i)
                runs[size_t(i)].fetch_add(1);
        });
        for (qsizetype i = 0; i < count; ++i)
            ASSERT_EQ(runs[size_t(i)].load(), 1) << count << " " << i;
    }
}

// With every pool thread taken by other work, the loop still completes on the calling thread.
TEST(ParallelLoopTest, FinishesWhileThePoolIsBusy)
{
    QThreadPool *pool = BackgroundPool::instance();
    QSemaphore release;
    QSemaphore started;
    const int threads = pool->maxThreadCount();
    for (int i = 0; i < threads; ++i) {
        pool->start([&] {
            started.release();
            release.acquire();
        });
    }
    // Waits until every blocking job is running, so that the pool is truly full before the loop
    // starts.
    started.acquire(threads);
    std::atomic<qsizetype> sum = 0;
    ParallelLoop::run(1000, 10, [&](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i)
            sum += i;
    });
    EXPECT_EQ(sum.load(), 999 * 1000 / 2);
    release.release(threads);
    pool->waitForDone();
}
