#include "BackingStorePrefault.h"

#include <QBackingStore>
#include <QImage>
#include <QThreadPool>
#include <QWidget>

#include <sys/mman.h>
#include <unistd.h>

void BackingStorePrefault::start(QWidget *window)
{
#ifdef MADV_POPULATE_WRITE
    QBackingStore *store = window->backingStore();
    if (!store)
        return;
    // The size the first paint would give it: the paint then finds it made.
    store->resize(window->size());
    const auto *image = dynamic_cast<const QImage *>(store->paintDevice());
    if (!image || image->isNull())
        return;
    const auto pageSize = uintptr_t(sysconf(_SC_PAGESIZE));
    const auto first = uintptr_t(image->constBits());
    const uintptr_t begin = first & ~(pageSize - 1);
    const uintptr_t end = first + uintptr_t(image->sizeInBytes());
    // Populating never changes what the memory holds, so a paint already under way is
    // unharmed; on an older kernel, or for an image replaced meanwhile, the faults are simply
    // left to the paint.
    QThreadPool::globalInstance()->start([begin, end] {
        ::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_POPULATE_WRITE);
    });
#else
    Q_UNUSED(window);
#endif
}
