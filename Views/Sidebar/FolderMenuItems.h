#pragma once

// The commands of one note folder: a new note in it, renaming it in its header, its colour,
// moving it up or down the folder order, showing it in the file manager, and deleting it (which
// only asks: the confirmation is the folder-deletion dialog's). It is the context menu of a
// folder header and the content of the window's "Cartella" menu. It fills a menu given by the
// caller from the notes model's state at that moment; every action is a model operation.

#include <QString>
#include <functional>
#include <optional>

class NotesStore;
class QMenu;

class FolderMenuItems final
{
public:
    // Appends the entries for the folder to the menu.
    static void populate(QMenu *menu, NotesStore *store, const QString &folder);
    // Refills the menu each time it opens, for the folder folder() names at that moment; with
    // none the menu is left empty (the caller disables it).
    static void rebuildOnShow(QMenu *menu, NotesStore *store, std::function<std::optional<QString>()> folder);
};
