#pragma once

// Waits, at start-up, until the X server named by DISPLAY accepts a connection. Qt aborts the
// process when its first connection fails; under load, right after another client quit, an X
// server can refuse one connection and accept the next a moment later. A few short retries
// turn that into a normal start; a display that stays unreachable ends the launch with a
// message and a plain failure status, not an abort.

struct DisplayConnection final
{
    // True when the display answered or when the application will not use X (another Qt
    // platform was asked for, or no display is named).
    static bool waitForDisplay();
};
