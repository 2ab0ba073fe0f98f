#pragma once

// Makes a window's backing store, and writes once to each of its memory pages on another
// thread, between show() and the window's first paint. The backing store is an image shared
// with the X server; left to the first paint, the first write to every 4 KiB of it is dear on
// virtual machines (a third of the main window's first frame there). A pool thread takes about
// a millisecond for the whole image, while the main thread goes on launching; the destructor
// waits for it, so the image cannot go away (a resize, a closed window) while it is written to.

#include <QtGlobal>

#include <memory>

class QSemaphore;
class QWidget;

class BackingStorePrefault final
{
    Q_DISABLE_COPY_MOVE(BackingStorePrefault)

public:
    // Make it right after the window's show(), and let it go before the event loop runs. Does
    // nothing where the platform keeps no image.
    explicit BackingStorePrefault(QWidget *window);
    ~BackingStorePrefault();

private:
    std::shared_ptr<QSemaphore> m_done;
};
