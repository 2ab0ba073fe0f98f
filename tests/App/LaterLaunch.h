#pragma once

// A later launch of the application asking an instance made on this thread to show its window.
// It asks from a thread of its own, as another process would, while this thread's event loop
// lets the instance answer.

#include "App/SingleInstance.h"

#include <QTest>
#include <chrono>
#include <future>

inline SingleInstance::HandOff launchAgain(const QString &socket,
                                           std::chrono::milliseconds replyTimeout = SingleInstance::defaultReplyTimeout)
{
    std::future<SingleInstance::HandOff> asking = std::async(std::launch::async, [socket, replyTimeout] {
        return SingleInstance(socket, replyTimeout).handOffToRunningInstance();
    });
    // The launch itself gives up after the reply timeout; this wait only keeps a fault from
    // hanging the suite.
    const auto answered = [&asking] { return asking.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
    static_cast<void>(QTest::qWaitFor(answered, 60000));
    return asking.get();
}
