#pragma once

// The program's entry: makes the application object (Italian, Fusion style, staying alive
// without windows), lets an instance already running take over, builds the delegate and wires
// the desktop's events to it — activation, quitting by menu or signal, the session's logout —
// then runs the event loop.

#include <QString>

class QuilloryApp final
{
public:
    // argc and argv go to the application object, which takes Qt's own options out of them.
    // settingsPath empty: the user's settings file.
    static int run(int argc, char **argv, const QString &settingsPath);
};
