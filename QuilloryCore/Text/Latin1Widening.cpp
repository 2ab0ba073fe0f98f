#include "Latin1Widening.h"

#include "QuilloryCore/Support/BackgroundPool.h"

#include <QThreadPool>

#include <condition_variable>
#include <memory>
#include <mutex>

namespace {

// What the threads share. It outlives the call when a pool thread starts after every piece is
// taken; such a thread finds nothing left and touches neither the bytes nor the result.
struct Widening
{
    QByteArrayView latin1;
    char16_t *out = nullptr;
    qsizetype piece = 0;
    qsizetype pieces = 0;
    std::mutex mutex;
    std::condition_variable done;
    qsizetype next = 0;
    qsizetype finished = 0;

    // Widens pieces until none is left to take.
    void work()
    {
        for (;;) {
            qsizetype index;
            {
                const std::lock_guard lock(mutex);
                if (next == pieces)
                    return;
                index = next++;
            }
            const qsizetype from = index * piece;
            const qsizetype to = std::min(latin1.size(), from + piece);
            const char *in = latin1.data();
            for (qsizetype i = from; i < to; ++i)
                out[i] = char16_t(uchar(in[i]));
            {
                const std::lock_guard lock(mutex);
                if (++finished == pieces)
                    done.notify_all();
            }
        }
    }
};

} // namespace

QString Latin1Widening::toString(QByteArrayView latin1, qsizetype piece)
{
    if (latin1.size() <= piece)
        return QString::fromLatin1(latin1);
    QString text(latin1.size(), Qt::Uninitialized);
    auto widening = std::make_shared<Widening>();
    widening->latin1 = latin1;
    widening->out = reinterpret_cast<char16_t *>(text.data());
    widening->piece = piece;
    widening->pieces = (latin1.size() + piece - 1) / piece;
    QThreadPool *pool = BackgroundPool::instance();
    const qsizetype helpers = std::min<qsizetype>(widening->pieces - 1, pool->maxThreadCount());
    for (qsizetype i = 0; i < helpers; ++i)
        pool->start([widening] { widening->work(); });
    widening->work();
    std::unique_lock lock(widening->mutex);
    widening->done.wait(lock, [&] { return widening->finished == widening->pieces; });
    return text;
}
