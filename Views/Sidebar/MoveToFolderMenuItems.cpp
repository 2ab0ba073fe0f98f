/*
 * Fills a "move to" menu for a set of notes. The notes are reduced to their ids up front, and each
 * action turns the ids back into notes through store->items only when it is triggered, then calls
 * store->move or store->createFolder. The entries are the top level, then each name from
 * store->folders(), then a new folder. allIn disables any destination that every note already has.
 */
#include "MoveToFolderMenuItems.h"

#include "Model/NotesStore.h"
#include "Views/MenuText.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <algorithm>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("MoveToFolderMenuItems", text);
}

// With no notes, every destination counts as already theirs.
bool allIn(const QList<NoteItem *> &items, const std::optional<QString> &folder)
{
    // Compares optionals, so std::nullopt matches only notes that sit at the top level, never a
    // note in any folder.
    return std::all_of(items.begin(), items.end(), [&](const NoteItem *item) { return item->folder() == folder; });
}

} // namespace

void MoveToFolderMenuItems::populate(QMenu *menu, NotesStore *store, const QList<NoteItem *> &items)
{
    QList<QUuid> ids;
    ids.reserve(items.size());
    for (const NoteItem *item : items)
        ids.append(item->id());
    // Makes one closure per destination, each holding its own copy of the ids and the destination.
    const auto moveTo = [store, ids](const std::optional<QString> &folder) {
        return [store, ids, folder] { store->move(store->items(ids), folder); };
    };

    QAction *topLevel = menu->addAction(tr("Note (nessuna cartella)"), menu, moveTo(std::nullopt));
    topLevel->setObjectName(QStringLiteral("moveToTopLevel"));
    topLevel->setEnabled(!allIn(items, std::nullopt));
    // The separator is added only when folder entries follow it. With no folders, the top-level
    // entry sits directly above the final separator.
    if (!store->folders().isEmpty())
        menu->addSeparator();
    for (const QString &folder : store->folders()) {
        QAction *action = menu->addAction(MenuText::plain(folder), menu, moveTo(folder));
        action->setObjectName(QStringLiteral("moveToFolder"));
        // All folder entries share one object name, so the folder name kept as the action's data
        // tells them apart.
        action->setData(folder);
        action->setEnabled(!allIn(items, folder));
    }
    menu->addSeparator();
    // Always enabled, even for an empty list of notes.
    QAction *newFolder = menu->addAction(tr("Nuova cartella…"), menu, [store, ids] {
        store->createFolder(store->items(ids));
    });
    newFolder->setObjectName(QStringLiteral("moveToNewFolder"));
}

void MoveToFolderMenuItems::rebuildOnShow(QMenu *menu, NotesStore *store, std::function<QList<NoteItem *>()> items)
{
    MenuText::rebuildOnShow(menu, [store, items = std::move(items)](QMenu *target) {
        populate(target, store, items());
    });
}
