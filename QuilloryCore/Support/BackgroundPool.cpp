/*
 * Gives out one function-local pool and, on first use, registers a post routine that waits for its
 * jobs.
 */
#include "BackgroundPool.h"

#include <QCoreApplication>
#include <QThreadPool>

QThreadPool *BackgroundPool::instance()
{
    static QThreadPool pool;
    [[maybe_unused]] static const bool waitedForAtTheEnd = [] {
        qAddPostRoutine([] { BackgroundPool::instance()->waitForDone(); });
        return true;
    }();
    return &pool;
}
