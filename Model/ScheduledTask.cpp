/*
 * Holds at most one delayed call as a platform pointer and a timer id. A null platform means no
 * call is held, and every path that drops or replaces the pair cancels the held call first.
 */
#include "ScheduledTask.h"

#include <utility>

ScheduledTask::ScheduledTask(Platform &platform, Platform::TimerId id)
    : m_platform(&platform)
    , m_id(id)
{
}

ScheduledTask::~ScheduledTask()
{
    cancel();
}

ScheduledTask::ScheduledTask(ScheduledTask &&other) noexcept
    : m_platform(std::exchange(other.m_platform, nullptr))
    , m_id(std::exchange(other.m_id, 0))
{
}

ScheduledTask &ScheduledTask::operator=(ScheduledTask &&other) noexcept
{
    // Skipping self-assignment keeps cancel() from dropping the very call being kept.
    if (this != &other) {
        cancel();
        m_platform = std::exchange(other.m_platform, nullptr);
        m_id = std::exchange(other.m_id, 0);
    }
    return *this;
}

void ScheduledTask::schedule(Platform &platform, std::chrono::milliseconds delay,
                             const QObject *context, std::function<void()> callback)
{
    cancel();
    m_platform = &platform;
    m_id = platform.schedule(delay, context, std::move(callback));
}

void ScheduledTask::cancel()
{
    if (m_platform)
        m_platform->cancel(m_id);
    m_platform = nullptr;
    m_id = 0;
}

bool ScheduledTask::isPending() const
{
    // A default-made, moved-from or cancelled handle is never pending.
    return m_platform && m_platform->isScheduled(m_id);
}
