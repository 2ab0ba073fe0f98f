#pragma once

// The main thread's work since its event loop was last free to run a timer. Qt runs timers only
// once the windowing system's events and the events posted are dealt with, so that everything in
// between (a slice of a long text put in, the paints after it, rows laid out ahead) holds the
// window as one wait, however many turns of the event loop it took. Work with a budget of its
// own counts this time against it, so that the budgets of one wait do not add up. The clock
// starts with the first such work and stops when a zero timer, started with it, comes.

#include <QtGlobal>
#include <chrono>
#include <functional>

namespace TurnClock {

// The time since the clock started, starting it now when it is not running; none off the main
// thread or without an application.
std::chrono::nanoseconds spent();
// Which wait the clock is counting, starting it when not running: a new number each time it
// starts; 0 where spent() is none.
quint64 wait();
// Reads the time from now (none: the monotonic clock): a test gives the work it runs a cost of
// its own choosing, whatever the machine's load.
void setClockForTesting(std::function<std::chrono::nanoseconds()> now);

} // namespace TurnClock
