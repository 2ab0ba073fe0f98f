#pragma once

// The threads the program's own background work runs on: the notes folder's first read, the
// texts read in the background, saves, colouring, comparisons, previews. Qt keeps its global
// pool (QThreadPool::globalInstance()) for itself: it paints large areas there, and the window
// waits for those jobs. While our long work held every one of that pool's threads, a paint
// waited 100-170 ms for one to come free on a loaded machine.
//
// One thread per core, as Qt's. Made on first use, which should be on the main thread. Its jobs
// are waited for as the application object goes, before Qt takes down what they may use, and
// again when the program ends.

class QThreadPool;

class BackgroundPool final
{
public:
    BackgroundPool() = delete;

    static QThreadPool *instance();
};
