#pragma once

// How the desktop knows Quillory: the application id that names its desktop entry, its AppStream
// metadata and its icon in the icon theme, and the icon its windows and dialogs carry. The window
// class stays "Quillory", the application's name, which also names the settings file; the
// desktop entry matches it with StartupWMClass.

#include <QIcon>
#include <QString>

struct ApplicationIdentity final
{
    static QString id();
    // The icon for windows and dialogs (the window manager's _NET_WM_ICON, which task bars and
    // window switchers show): the icon theme's icon by the id, so that a theme may restyle it,
    // else the copy built into the program (run from the build folder, or installed under a
    // prefix the desktop does not search). Rendered at 16 to 128 pixels only: every window sends
    // all its sizes to the X server, and a 256-pixel one would double what it sends and decodes
    // for a size no task bar shows.
    static QIcon windowIcon();
};
