#include "DisplayConnection.h"

#include <QByteArray>
#include <QtGlobal>
#include <chrono>
#include <thread>
#include <xcb/xcb.h>

namespace {
// About five seconds in all: long enough for a busy server, short enough for a user.
constexpr int connectionAttempts = 25;
constexpr std::chrono::milliseconds retryDelay{200};
} // namespace

bool DisplayConnection::waitForDisplay()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && !platform.startsWith("xcb"))
        return true;
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return true;
    for (int attempt = 0; attempt < connectionAttempts; ++attempt) {
        xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
        const bool connected = xcb_connection_has_error(connection) == 0;
        xcb_disconnect(connection);
        if (connected)
            return true;
        std::this_thread::sleep_for(retryDelay);
    }
    return false;
}
