#pragma once

// Helpers for menus whose entries show names from disk and whose content is rebuilt each time
// they open. A name is shown as it is: the mnemonic marker "&" is doubled, and a tab (which a
// menu takes as the start of the shortcut column) or a line break shows as a space.

#include <QString>
#include <functional>

class QAction;
class QMenu;

namespace MenuText {

// A name from disk as a menu entry's text.
QString plain(const QString &name);

// Appends an entry that runs action, named objectName so that tests and tools find it.
QAction *addEntry(QMenu *menu, const QString &text, const char *objectName, std::function<void()> action);

// Removes every entry of the menu and the submenus an earlier fill made in it.
void clear(QMenu *menu);

// Empties and refills the menu through fill each time it is about to open, so it always shows
// the model's state of that moment. The menu's content belongs to fill from then on.
void rebuildOnShow(QMenu *menu, std::function<void(QMenu *)> fill);

} // namespace MenuText
