#pragma once

// What the program did with a link clicked in a preview, handed back to the preview: the link
// was dealt with, nothing happens, or the system is to open the URL (the preview then hands it
// to Platform::openUrl, which never runs a launcher or an executable).

#include <QtGlobal>

struct OpenURLAction
{
    enum class Result : quint8 { handled, discarded, systemAction };
};
