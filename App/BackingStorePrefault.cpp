#include "BackingStorePrefault.h"

#include "QuilloryCore/Support/BackgroundPool.h"

#include <QBackingStore>
#include <QImage>
#include <QSemaphore>
#include <QThreadPool>
#include <QWidget>

#include <atomic>
#include <unistd.h>

BackingStorePrefault::BackingStorePrefault(QWidget *window)
{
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
    const uintptr_t end = first + uintptr_t(image->sizeInBytes());
    m_done = std::make_shared<QSemaphore>();
    // A write to one word of each page, of the value it holds: an atomic "or" with zero never
    // changes the memory. Asking the kernel to populate the pages (MADV_POPULATE_WRITE) was not
    // enough on virtual machines: the first paint's background fill still spent about 5 ms on
    // the first write to each page.
    BackgroundPool::instance()->start([done = m_done, first, end, pageSize] {
        for (uintptr_t address = first; address < end; address = (address & ~(pageSize - 1)) + pageSize)
            std::atomic_ref<unsigned>(*reinterpret_cast<unsigned *>(address)).fetch_or(0u, std::memory_order_relaxed);
        done->release();
    });
}

BackingStorePrefault::~BackingStorePrefault()
{
    if (m_done)
        m_done->acquire();
}
