#pragma once

// Tells whether the clipboard must go to the desktop's clipboard manager before the program
// ends. On X11 the clipboard's text lives in the program that copied it; a clipboard manager
// (the owner of the CLIPBOARD_MANAGER selection, ICCCM/freedesktop) keeps it after that program
// ends, and Qt hands it over as the application object is torn down. A program that ends
// without that teardown must take it only when nothing would be handed over: it does not own
// the clipboard, or no manager runs. The hand-off itself stays Qt's.

class ClipboardManagerHandOff final
{
public:
    ClipboardManagerHandOff() = delete;

    // True when this program owns the clipboard and a clipboard manager runs on its X server;
    // false elsewhere than X11.
    static bool isDue();
};
