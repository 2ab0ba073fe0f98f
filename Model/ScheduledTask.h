#pragma once

// The handle of one delayed call made through Platform::schedule: cancelling it, replacing it
// or dropping the handle cancels the call. A note's pending save and the model's pending
// refresh are held this way, so a call never outlives the object that owns its handle.

#include "Platform.h"

class ScheduledTask final
{
public:
    ScheduledTask() = default;
    ScheduledTask(Platform &platform, Platform::TimerId id);
    ~ScheduledTask();
    ScheduledTask(ScheduledTask &&other) noexcept;
    ScheduledTask &operator=(ScheduledTask &&other) noexcept;
    ScheduledTask(const ScheduledTask &) = delete;
    ScheduledTask &operator=(const ScheduledTask &) = delete;

    // Schedules a call, cancelling the one this handle held.
    void schedule(Platform &platform, std::chrono::milliseconds delay, const QObject *context,
                  std::function<void()> callback);
    void cancel();
    // True from scheduling until the call has run or was cancelled.
    bool isPending() const;

private:
    Platform *m_platform = nullptr;
    Platform::TimerId m_id = 0;
};
