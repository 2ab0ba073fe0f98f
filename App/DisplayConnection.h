#pragma once

// Waits, at start-up, until the X server named by DISPLAY accepts a connection, and keeps that
// connection open. Qt aborts the process when its first connection fails, and an X server
// refuses connections while it resets, which it does when its last client leaves (another
// instance that just quit, or a probe of ours that closed again). A few short retries turn
// that into a normal start; a display that stays unreachable ends the launch with a message
// and a plain failure status, not an abort.

struct DisplayConnection final
{
    // True when no display can be reached at all: X is the platform, DISPLAY names no server
    // and no Wayland display stands in for it (over ssh, on a text console). Qt would abort.
    static bool isMissing();
    // True when the display answered or when the application will not use X (another Qt
    // platform was asked for, or no display is named).
    static bool waitForDisplay();
};
