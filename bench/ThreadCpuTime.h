#pragma once

// The calling thread's CPU time, for benchmarks that measure the main thread's turns: on a loaded
// machine the wall clock between two turns also counts the time the thread waited for a core.

#include <QtGlobal>
#include <ctime>

inline qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}
