#pragma once

// Makes a window's backing store, and fills in its memory pages on another thread, between
// show() and the window's first paint. The backing store is an image shared with the X server;
// left to the first paint, every 4 KiB of it costs a page fault in the middle of painting, and
// page faults are dear on virtual machines (a third of the main window's first frame there).
// One system call on a pool thread takes about a millisecond for the whole image.

class QWidget;

struct BackingStorePrefault final
{
    // Call right after the window's show(). Does nothing where the platform keeps no image.
    static void start(QWidget *window);
};
