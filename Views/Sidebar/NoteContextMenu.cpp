/*
 * Builds the right-click menu of a note row. targets decides whether the click acts on the whole
 * multi-selection or on the clicked note alone, and populate branches on how many notes that
 * gives. Every action captures ids rather than NoteItem pointers and looks them up again through
 * the store when it is triggered. The "Sposta in" submenu is filled by MoveToFolderMenuItems in
 * both branches.
 */
#include "NoteContextMenu.h"

#include "MoveToFolderMenuItems.h"
#include "Model/NotesStore.h"
#include "Model/Platform.h"
#include "Views/MenuText.h"
#include "Views/ThemeIcon.h"

#include <QAction>
#include <QCoreApplication>
#include <QMenu>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("NoteContextMenu", text);
}

// Keeps the order of notes, so the ids follow the order of the multi-selection.
QList<QUuid> idsOf(const QList<NoteItem *> &notes)
{
    QList<QUuid> ids;
    for (const NoteItem *note : notes)
        ids.append(note->id());
    return ids;
}

// The submenu's object name is the same whether it is built for one note or for several.
void addMoveMenu(QMenu *menu, NotesStore *store, const QList<NoteItem *> &notes)
{
    QMenu *move = menu->addMenu(tr("Sposta in"));
    move->setObjectName(QStringLiteral("moveToFolderMenu"));
    MoveToFolderMenuItems::populate(move, store, notes);
}

} // namespace

QList<NoteItem *> NoteContextMenu::targets(const NotesStore *store, NoteItem *clicked)
{
    const QList<QUuid> &multi = store->multiSelection();
    // For example, with A, B and C multi-selected, a right-click on B gives the items of A, B and
    // C, while a right-click on D gives just D. A multi-selection of one never counts, so that
    // case also gives the clicked note alone.
    if (multi.size() > 1 && multi.contains(clicked->id()))
        return store->items(multi);
    return {clicked};
}

void NoteContextMenu::populate(QMenu *menu, NotesStore *store, NoteItem *clicked)
{
    const QList<NoteItem *> notes = targets(store, clicked);
    if (notes.size() > 1)
        populateSeveral(menu, store, notes);
    else
        populateOne(menu, store, clicked);
}

void NoteContextMenu::populateOne(QMenu *menu, NotesStore *store, NoteItem *note)
{
    // Each action looks the id up with store->item when it is triggered and does nothing when that
    // lookup fails.
    const QUuid id = note->id();
    MenuText::addEntry(menu, tr("Rinomina…"), "renameNote", [store, id] {
        if (!store->item(id))
            return;
        // requestTitleRename takes no note, so the note is made the selected one first.
        store->setSelectedID(id);
        store->requestTitleRename();
    });
    NoteItem *selected = store->selectedItem();
    // Offered only when a different note is selected. Its title is read here, so the label keeps
    // the title the note had when the menu was built.
    if (selected && selected != note) {
        // The selected note is passed to compare first, the clicked note second.
        const QUuid selectedID = selected->id();
        MenuText::addEntry(menu, MenuText::plain(tr("Confronta con «%1»").arg(selected->title())), "compareWithSelected",
            [store, id, selectedID] { store->compare(store->item(selectedID), store->item(id)); });
    }
    addMoveMenu(menu, store, {note});

    QMenu *formats = menu->addMenu(tr("Formato"));
    formats->setObjectName(QStringLiteral("noteFormatMenu"));
    const NoteFormat current = note->format();
    for (const NoteFormat format : NoteFormat::allCases()) {
        QAction *entry = MenuText::addEntry(formats, format.displayName(), "noteFormat", [store, id, format] {
            if (NoteItem *target = store->item(id))
                store->changeFormat(target, format);
        });
        entry->setData(format.rawValue());
        // The note's current format is shown but disabled.
        entry->setEnabled(format != current);
    }

    MenuText::addEntry(menu, tr("Copia contenuto"), "copyNoteContent", [store, id] {
        if (!store->item(id))
            return;
        // Like rename, copySelectedContent works on the selection, so the note is selected first.
        store->setSelectedID(id);
        store->copySelectedContent();
    });
    MenuText::addEntry(menu, tr("Mostra nella cartella"), "showNote", [store, id] {
        if (NoteItem *target = store->item(id))
            store->platform().revealFile(target->url());
    });
    menu->addSeparator();
    // requestTrash is given a one-note list. The ellipsis in the label marks that it asks for
    // confirmation rather than trashing at once.
    MenuText::addEntry(menu, tr("Sposta nel Cestino…"), "trashNote", [store, id] {
        if (NoteItem *target = store->item(id))
            store->requestTrash(QList<NoteItem *>{target});
    })->setIcon(ThemeIcon::named(QStringLiteral("user-trash")));
}

void NoteContextMenu::populateSeveral(QMenu *menu, NotesStore *store, const QList<NoteItem *> &notes)
{
    const QList<QUuid> ids = idsOf(notes);
    addMoveMenu(menu, store, notes);
    MenuText::addEntry(menu, tr("Raggruppa in nuova cartella"), "groupInNewFolder",
        [store, ids] { store->createFolder(store->items(ids)); });
    // Compare is offered only for exactly two notes. showDiff takes no notes, so it works from the
    // store's own state.
    if (notes.size() == 2)
        MenuText::addEntry(menu, tr("Confronta"), "compareSelection", [store] { store->showDiff(); });
    menu->addSeparator();
    // The count is fixed when the menu is built, and translate with %n picks the plural form from
    // it. For two notes the label reads "Sposta 2 note nel Cestino…".
    MenuText::addEntry(menu, QCoreApplication::translate("NoteContextMenu", "Sposta %n note nel Cestino…", nullptr, int(notes.size())), "trashNotes",
        [store, ids] { store->requestTrash(store->items(ids)); })
        ->setIcon(ThemeIcon::named(QStringLiteral("user-trash")));
}
