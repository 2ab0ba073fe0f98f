#pragma once

// Bytes that a worker is making, for whichever thread needs them: it waits until they are made,
// or until whoever made them gives up (then there are none). The first outcome stays; a later
// one is dropped. Shared by the owner that starts the work and the threads that read it.

#include <QByteArray>
#include <condition_variable>
#include <mutex>
#include <optional>

class PreparedBytes final
{
public:
    PreparedBytes() = default;
    Q_DISABLE_COPY_MOVE(PreparedBytes)

    // The outcome: the bytes, or none when given up.
    void settle(std::optional<QByteArray> bytes);
    // Blocks the calling thread until settled.
    std::optional<QByteArray> wait() const;

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_settled;
    bool m_done = false;
    std::optional<QByteArray> m_bytes;
};
