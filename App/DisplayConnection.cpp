#include "DisplayConnection.h"

#include <QByteArray>
#include <QtGlobal>
#include <chrono>
#include <thread>
#include <xcb/xcb.h>

namespace {
// About five seconds in all: long enough for a server that is resetting, short enough for a user.
constexpr int connectionAttempts = 25;
constexpr std::chrono::milliseconds retryDelay{200};

bool usesX()
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    return platform.isEmpty() || platform.startsWith("xcb");
}
} // namespace

bool DisplayConnection::isMissing()
{
    return usesX() && qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

bool DisplayConnection::waitForDisplay()
{
    if (!usesX())
        return true;
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return true;
    for (int attempt = 0; attempt < connectionAttempts; ++attempt) {
        xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection) == 0) {
            // Kept open for the life of the process: closing it could leave the server with no
            // client, which makes it reset and refuse the toolkit's own connection a moment later.
            [[maybe_unused]] static xcb_connection_t *const held = connection;
            return true;
        }
        xcb_disconnect(connection);
        std::this_thread::sleep_for(retryDelay);
    }
    return false;
}
