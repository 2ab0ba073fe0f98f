/*
 * Builds the command menu for one note folder, identified by its name. Each action captures the
 * store pointer and the folder name by value, so it acts on the name the menu was built for,
 * whatever happens to the menu later. populate appends the entries in a fixed order: new note,
 * rename, a colour submenu, move up and down, show, delete. rebuildOnShow hands MenuText a
 * callback that runs populate on the target menu with the name the caller's function returns at
 * that moment.
 */
#include "FolderMenuItems.h"

#include "Model/NotesStore.h"
#include "Model/Platform.h"
#include "Views/MenuText.h"
#include "Views/Shared/Theme.h"
#include "Views/ThemeIcon.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QMenu>
#include <QUrl>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("FolderMenuItems", text);
}

} // namespace

void FolderMenuItems::populate(QMenu *menu, NotesStore *store, const QString &folder)
{
    // The store is held as a raw pointer in every closure, so it must outlive any menu built here.
    MenuText::addEntry(menu, tr("Nuova nota qui"), "newNoteInFolder", [store, folder] { store->createNote(folder); });
    MenuText::addEntry(menu, tr("Rinomina…"), "renameFolder", [store, folder] { store->setRenamingFolder(folder); });

    QMenu *colors = menu->addMenu(tr("Colore"));
    colors->setObjectName(QStringLiteral("folderColorMenu"));
    MenuText::addEntry(colors, tr("Nessuno"), "noFolderColor", [store, folder] { store->setColor(std::nullopt, folder); });
    colors->addSeparator();
    // One entry per FolderColor case. Every entry shares the object name "folderColor", so the raw
    // value kept as the action's data is what tells the entries apart.
    for (const FolderColor color : FolderColor::allCases()) {
        QAction *entry = MenuText::addEntry(colors, MenuText::plain(Theme::folderColorName(color)), "folderColor",
                             [store, folder, color] { store->setColor(color, folder); });
        entry->setData(color.rawValue());
    }

    menu->addSeparator();
    const QStringList &folders = store->folders();
    // Disabled when the folder is already first. value(0) is used rather than first(), so an empty
    // folder list needs no separate guard.
    MenuText::addEntry(menu, tr("Sposta su"), "moveFolderUp", [store, folder] { store->moveFolder(folder, -1); })
        ->setEnabled(folders.value(0) != folder);
    // The isEmpty test guards last(), which must not be called on an empty list.
    MenuText::addEntry(menu, tr("Sposta giù"), "moveFolderDown", [store, folder] { store->moveFolder(folder, 1); })
        ->setEnabled(!folders.isEmpty() && folders.last() != folder);

    menu->addSeparator();
    MenuText::addEntry(menu, tr("Mostra nella cartella"), "showFolder", [store, folder] {
        // The folder's own window, not its parent's with it selected. Whether the file manager
        // opened it is not ours to report.
        const QString path = QDir(store->fileStore().directory()).filePath(folder) + u'/';
        // The path is built when the entry is triggered, from the store's directory at that
        // moment, not when the menu was filled.
        store->platform().openUrl(QUrl::fromLocalFile(path));
    });
    QAction *remove = MenuText::addEntry(menu, tr("Elimina cartella…"), "deleteFolder",
                          [store, folder] { store->setPendingFolderDeletion(folder); });
    // Only the delete entry carries an icon.
    remove->setIcon(ThemeIcon::named(QStringLiteral("edit-delete")));
}

void FolderMenuItems::rebuildOnShow(QMenu *menu, NotesStore *store, std::function<std::optional<QString>()> folder)
{
    MenuText::rebuildOnShow(menu, [store, folder = std::move(folder)](QMenu *target) {
        // When the callback returns no name, no entries are added.
        if (const std::optional<QString> name = folder())
            populate(target, store, *name);
    });
}
