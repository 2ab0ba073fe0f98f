#pragma once

// How a KeyShortcut is shown in menus, help texts and the settings: as Qt writes the key
// sequence for this desktop, in the loaded translation ("Ctrl+Shift+P", "Ctrl+Giù",
// "Ctrl+Spazio"). Lives in the model layer because key names come from QtGui.

#include "QuilloryCore/Keys/KeyShortcut.h"

#include <QKeySequence>
#include <QString>

namespace KeyShortcutText {

// The key sequence of the shortcut's key code and its four modifiers (other stored bits have
// no key to show).
QKeySequence keySequence(const KeyShortcut &shortcut);
// The modifiers and the key, e.g. "Ctrl+Shift+P"; only the modifiers when there is no key to
// name.
QString displayString(const KeyShortcut &shortcut);
// The key alone: Qt's name for it, or the typed text upper-cased for a code Qt cannot name.
QString displayKey(const KeyShortcut &shortcut);

} // namespace KeyShortcutText
