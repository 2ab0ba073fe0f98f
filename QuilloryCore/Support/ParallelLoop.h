#pragma once

// Runs a loop's iterations on the program's thread pool (BackgroundPool) and on the calling
// thread together, and
// returns when every iteration is done, so a caller keeps the plain synchronous semantics of a
// loop. The calling thread takes slices itself instead of waiting: when the pool is busy with
// other work the loop still finishes, on the calling thread alone. Iterations must be
// independent of one another and of the thread they run on.

#include <QtGlobal>

#include <functional>

namespace ParallelLoop {

// Calls body(begin, end) on slices covering [0, count). Slices of at most grain iterations;
// a loop of one slice runs on the calling thread alone.
void run(qsizetype count, qsizetype grain, const std::function<void(qsizetype begin, qsizetype end)> &body);

} // namespace ParallelLoop
