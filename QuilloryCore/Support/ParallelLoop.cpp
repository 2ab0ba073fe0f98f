#include "ParallelLoop.h"

#include "BackgroundPool.h"

#include <QSemaphore>
#include <QThreadPool>

#include <atomic>
#include <memory>

namespace {

// What the helpers share with the calling thread. A helper that starts after every slice was
// taken only looks at the counter, so this outlives the call, the body does not need to.
struct Loop
{
    qsizetype count = 0;
    qsizetype grain = 1;
    qsizetype slices = 0;
    const std::function<void(qsizetype, qsizetype)> *body = nullptr;
    std::atomic<qsizetype> next{0};
    QSemaphore done;

    void takeSlices()
    {
        for (;;) {
            const qsizetype slice = next.fetch_add(1, std::memory_order_relaxed);
            if (slice >= slices)
                return;
            const qsizetype begin = slice * grain;
            (*body)(begin, std::min(count, begin + grain));
            done.release();
        }
    }
};

} // namespace

void ParallelLoop::run(qsizetype count, qsizetype grain, const std::function<void(qsizetype, qsizetype)> &body)
{
    if (count <= 0)
        return;
    grain = std::max<qsizetype>(grain, 1);
    const qsizetype slices = (count + grain - 1) / grain;
    QThreadPool *pool = BackgroundPool::instance();
    const qsizetype helpers = std::min<qsizetype>(slices, pool->maxThreadCount()) - 1;
    if (helpers <= 0) {
        body(0, count);
        return;
    }
    auto loop = std::make_shared<Loop>();
    loop->count = count;
    loop->grain = grain;
    loop->slices = slices;
    loop->body = &body;
    for (qsizetype i = 0; i < helpers; ++i)
        pool->start([loop] { loop->takeSlices(); });
    loop->takeSlices();
    loop->done.acquire(int(slices));
}
