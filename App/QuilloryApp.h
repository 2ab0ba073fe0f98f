#pragma once

// The program's entry: makes the application object (Italian, Fusion style, staying alive
// without windows), lets an instance already running take over, builds the delegate and wires
// the desktop's events to it — activation, quitting by menu or signal, the session's logout —
// then runs the event loop.

class QuilloryApp final
{
public:
    // Command line: --settings PATH uses that settings file instead of the user's.
    static int run(int argc, char **argv);
};
