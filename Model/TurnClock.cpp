/*
 * Keeps one clock shared by every caller. The first spent() or wait() on the application object's
 * thread while the clock is stopped restarts the elapsed timer, starts the zero-interval
 * single-shot timer and raises the wait number. When that timer fires, it stops the clock, so the
 * next call begins a new wait. A test clock, when set, replaces the elapsed timer's reading.
 */
#include "TurnClock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

namespace {

struct Clock {
    QElapsedTimer elapsed;
    std::function<std::chrono::nanoseconds()> testNow;
    std::chrono::nanoseconds testStart{0};
    QTimer *end = nullptr;
    quint64 wait = 0;
};

Clock &turnClock()
{
    static Clock clock;
    // The timer is made only once an application exists. If the application destroys it, the
    // handler clears the pointer and stops the clock, so a later application gets a fresh timer.
    if (!clock.end && QCoreApplication::instance()) {
        clock.end = new QTimer(QCoreApplication::instance());
        clock.end->setSingleShot(true);
        clock.end->setInterval(0);
        clock.end->setTimerType(Qt::PreciseTimer);
        QObject::connect(clock.end, &QTimer::destroyed, [] {
            turnClock().end = nullptr;
            turnClock().elapsed.invalidate();
        });
        QObject::connect(clock.end, &QTimer::timeout, [] { turnClock().elapsed.invalidate(); });
    }
    return clock;
}

} // namespace

std::chrono::nanoseconds TurnClock::spent()
{
    Clock &work = turnClock();
    // With no timer, or on another thread, the clock is neither read nor started.
    if (!work.end || QThread::currentThread() != work.end->thread())
        return {};
    if (!work.elapsed.isValid()) {
        work.elapsed.start();
        work.end->start();
        ++work.wait;
        if (work.testNow)
            work.testStart = work.testNow();
    }
    if (work.testNow)
        return work.testNow() - work.testStart;
    return std::chrono::nanoseconds(work.elapsed.nsecsElapsed());
}

quint64 TurnClock::wait()
{
    const Clock &work = turnClock();
    if (!work.end || QThread::currentThread() != work.end->thread())
        return 0;
    // Starts the clock if it is stopped, so the number returned is the wait now being counted.
    spent();
    return work.wait;
}

void TurnClock::setClockForTesting(std::function<std::chrono::nanoseconds()> now)
{
    Clock &work = turnClock();
    work.testNow = std::move(now);
    // A test clock set in the middle of a wait measures from now on.
    if (work.testNow && work.elapsed.isValid())
        work.testStart = work.testNow();
}
