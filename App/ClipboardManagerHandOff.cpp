#include "ClipboardManagerHandOff.h"

#include <QClipboard>
#include <QGuiApplication>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

bool ClipboardManagerHandOff::isDue()
{
    const auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !x11->connection())
        return false;
    // Asking the X server costs two round trips: only for a program holding the clipboard.
    if (!QGuiApplication::clipboard()->ownsClipboard())
        return false;
    xcb_connection_t *connection = x11->connection();
    static constexpr char managerName[] = "CLIPBOARD_MANAGER";
    // The atom exists once any program has asked for it; a manager must have.
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 1, std::strlen(managerName), managerName), nullptr);
    const xcb_atom_t manager = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(atom);
    if (manager == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t *owner =
            xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, manager), nullptr);
    const bool managed = owner && owner->owner != XCB_NONE;
    std::free(owner);
    return managed;
}
