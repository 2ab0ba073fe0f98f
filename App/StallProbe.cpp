/*
 * Records pauses in the thread that runs its timer: a precise 1 ms timer ticks, and whenever more
 * than 4 ms of wall time passed since the previous tick, one line goes to the file with the
 * current epoch time, the gap and the thread's CPU time over that gap. A probe is made only when
 * the environment variable names a file.
 */
#include "StallProbe.h"

#include <QDateTime>
#include <ctime>

namespace {

// Gaps shorter than this are the timer's own jitter.
constexpr qint64 reportedGapNanoseconds = 4'000'000;

qint64 threadCpuNanoseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

} // namespace

StallProbe *StallProbe::startFromEnvironment(QObject *parent)
{
    const QString path = qEnvironmentVariable("QUILLORY_STALL_PROBE");
    if (path.isEmpty())
        return nullptr;
    return new StallProbe(path, parent);
}

StallProbe::StallProbe(const QString &path, QObject *parent)
    : QObject(parent)
    , m_file(path)
{
    // If the file cannot be opened the timer never starts, so the probe stays idle.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return;
    m_file.write("# epoch_ms gap_ms main_thread_cpu_ms\n");
    m_file.flush();
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(1);
    connect(&m_timer, &QTimer::timeout, this, &StallProbe::tick);
    m_wall.start();
    m_lastWall = m_wall.nsecsElapsed();
    m_lastCpu = threadCpuNanoseconds();
    m_timer.start();
}

void StallProbe::tick()
{
    const qint64 wall = m_wall.nsecsElapsed();
    const qint64 cpu = threadCpuNanoseconds();
    const qint64 gap = wall - m_lastWall;
    // For example a 12 ms gap with 11 ms of CPU shows the thread was busy, while little CPU means
    // it was waiting.
    if (gap > reportedGapNanoseconds) {
        m_file.write(QStringLiteral("%1 %2 %3\n")
                             .arg(QDateTime::currentMSecsSinceEpoch())
                             .arg(double(gap) / 1e6, 0, 'f', 1)
                             .arg(double(cpu - m_lastCpu) / 1e6, 0, 'f', 1)
                             .toLatin1());
        m_file.flush();
    }
    // Read after writing, so the time spent writing is not counted in the next gap.
    m_lastWall = m_wall.nsecsElapsed();
    m_lastCpu = threadCpuNanoseconds();
}
