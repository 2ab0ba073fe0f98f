/*
 * Holds one outcome: settle stores only the first result and wakes every waiter, and wait blocks
 * until then and returns it.
 */
#include "PreparedBytes.h"

void PreparedBytes::settle(std::optional<QByteArray> bytes)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_done)
            return;
        m_done = true;
        m_bytes = std::move(bytes);
    }
    m_settled.notify_all();
}

std::optional<QByteArray> PreparedBytes::wait() const
{
    std::unique_lock lock(m_mutex);
    m_settled.wait(lock, [this] { return m_done; });
    return m_bytes;
}
