// Note folders: creating, collapsing, renaming, deleting, reordering and colouring them, and
// moving notes between them. A folder is known by its name alone, compared exactly (code unit
// for code unit): Linux keeps two folders whose names differ only in Unicode normalisation
// apart, and so must the model.

#include "NotesStore.h"

#include "AppSettings.h"
#include "QuilloryCore/Files/NoteSortOrder.h"

#include <QFileInfo>
#include <utility>

std::optional<QString> NotesStore::createFolder(const QList<NoteItem *> &moving)
{
    const Expected<QString, NoteFileStoreFailure> name = files().createFolder(NoteFileStore::defaultFolderName());
    if (!name) {
        reportFailure(tr("Impossibile creare la cartella"), name.error().description());
        return std::nullopt;
    }
    QStringList folders = m_folders;
    folders.prepend(*name);
    setFolders(folders);
    rebuildWatchers();
    move(moving, *name);
    persistLayout();
    setRenamingFolder(*name);
    return *name;
}

void NotesStore::toggleCollapsed(const QString &folder)
{
    setFolderCollapsed(folder, !m_collapsedFolders.contains(folder));
}

void NotesStore::move(const QList<NoteItem *> &notes, const std::optional<QString> &toFolder)
{
    moveNotes(notes, toFolder, true);
}

void NotesStore::moveNotes(const QList<NoteItem *> &notes, const std::optional<QString> &toFolder, bool saving)
{
    if (notes.isEmpty())
        return;
    const qsizetype multiSelected = m_multiSelection.size();
    if (multiSelected > 0) {
        setMultiSelection({});
        setShowingDiff(false);
    }

    // The orders by date and by title compare only a note's title and dates. A move keeps them
    // unless the target already holds the name and the note gets a number; otherwise, outside
    // the hand-made order, re-sorting ten thousand notes would change nothing and is spared.
    bool orderMayChange = m_settings->sortOrder() == NoteSortOrder::manual;
    for (NoteItem *note : notes) {
        if (note->folder() == toFolder)
            continue;
        // A note whose save fails is moved all the same: its edits stay in memory and are
        // written to the new place by the next save.
        if (saving && deferUntilSaved(note, [this, toFolder](NoteItem *saved, bool) {
                moveNotes({saved}, toFolder, false);
            }))
            continue;
        if (saving)
            save(note);
        const std::optional<QString> oldFolder = note->folder();
        const QString fileName = QFileInfo(note->url()).fileName();
        const Expected<QString, NoteFileStoreFailure> url = files().moveNote(note->url(), toFolder);
        if (!url) {
            reportFailure(tr("Impossibile spostare «%1»").arg(note->title()), url.error().description());
            continue;
        }
        const QString oldTitle = note->title();
        note->setUrl(*url);
        note->setFolder(toFolder);
        forgetInOrder(fileName, oldFolder);
        orderMayChange = orderMayChange || note->title() != oldTitle;
    }

    if (toFolder && m_collapsedFolders.contains(*toFolder)) {
        QSet<QString> collapsed = m_collapsedFolders;
        collapsed.remove(*toFolder);
        setCollapsedFolders(collapsed);
    }
    if (multiSelected >= 2)
        setSelectedID(notes.first()->id());
    if (orderMayChange)
        resort();
    persistLayout();
}

void NotesStore::forgetInOrder(const QString &fileName, const std::optional<QString> &folder)
{
    const auto order = m_noteOrder.constFind(SidebarLayout::key(folder));
    if (order == m_noteOrder.constEnd() || !order->contains(fileName))
        return;
    // The layout takes the order over rather than sharing it, so that removing one name does
    // not copy the whole map: moving a thousand notes stays linear.
    SidebarLayout layout;
    layout.noteOrder = std::exchange(m_noteOrder, {});
    layout.removeNote(fileName, folder);
    m_noteOrder = std::move(layout.noteOrder);
}

void NotesStore::renameFolder(const QString &folder, const QString &newName)
{
    setRenamingFolder(std::nullopt);
    const QString wanted = newName.trimmed();
    if (wanted.isEmpty() || wanted == folder)
        return;
    runAfterSavesIn(folder, [this, folder, wanted] {
        renameFolderNow(folder, wanted);
        return true;
    });
}

void NotesStore::renameFolderNow(const QString &folder, const QString &wanted)
{
    const QList<NoteItem *> inFolder = notesInFolder(folder);
    // Edits made since a note's last write are not written first: written now they would hold
    // the window on a busy disk, and written beside it they would go to the old place. They are
    // written to the new one right after, beside the window.
    const Expected<QString, NoteFileStoreFailure> renamed = files().renameFolder(folder, wanted);
    if (!renamed) {
        reportFailure(tr("Impossibile rinominare la cartella «%1»").arg(folder), renamed.error().description());
        return;
    }
    const QString &finalName = *renamed;
    const QString directory = *files().folderURL(finalName);
    for (NoteItem *note : inFolder) {
        note->setUrl(directory + u'/' + QFileInfo(note->url()).fileName());
        note->setFolder(finalName);
    }
    saveMovedNotes(inFolder);

    SidebarLayout layout = currentLayout();
    layout.renameFolder(folder, finalName);
    m_noteOrder = layout.noteOrder;
    setFolderColors(layout.folderColors);

    QStringList folders = m_folders;
    const qsizetype index = folders.indexOf(folder);
    if (index >= 0) {
        // A stale entry of the same name (its directory went away before the refresh came)
        // would list the folder twice.
        for (qsizetype i = folders.size() - 1; i >= 0; --i) {
            if (i != index && folders.at(i) == finalName)
                folders.removeAt(i);
        }
        folders.replace(folders.indexOf(folder), finalName);
    }
    setFolders(folders);

    QSet<QString> collapsed = m_collapsedFolders;
    if (collapsed.remove(folder))
        collapsed.insert(finalName);
    setCollapsedFolders(collapsed);
    if (m_selectedFolder == folder)
        setSelectedFolder(finalName);
    rebuildWatchers();
    persistLayout();
}

void NotesStore::deleteFolder(const QString &folder, bool keepingNotes)
{
    setPendingFolderDeletion(std::nullopt);
    runAfterSavesIn(folder, [this, folder, keepingNotes, waited = false]() mutable {
        return deleteFolderNow(folder, keepingNotes, std::exchange(waited, true));
    });
}

bool NotesStore::deleteFolderNow(const QString &folder, bool keepingNotes, bool afterWrites)
{
    const QList<NoteItem *> inFolder = notesInFolder(folder);
    if (keepingNotes) {
        // Its notes leave it now, moved even when a save of theirs failed, as any move; their
        // edits since the last write are written at the new place (see renameFolderNow()).
        moveNotes(inFolder, std::nullopt, false);
        saveMovedNotes(inFolder);
        // A note that could not be moved out would go to the Trash with the folder, against
        // the user's choice: the folder stays, the move's message says why.
        if (!notesInFolder(folder).isEmpty()) {
            refreshFromDisk();
            return true;
        }
    } else {
        // The Trash must get the notes as the user last saw them: when an edit cannot be
        // written, the folder stays and the save's message says why. The notes are written
        // beside the window, and the folder goes once the writes have ended; one that failed
        // there is not tried again here (it is, later, on its own).
        bool writing = false;
        for (NoteItem *note : inFolder) {
            if (!note->isDirty())
                continue;
            if (afterWrites && note->saveFailure())
                return true;
            if (startBackgroundSave(note)) {
                note->saveTask().cancel();
                writing = true;
            }
        }
        if (writing)
            return false;
        bool savedAll = true;
        for (NoteItem *note : inFolder)
            savedAll = save(note) && savedAll;
        if (!savedAll)
            return true;
        for (NoteItem *note : inFolder)
            note->saveTask().cancel();
    }

    // Keeping the notes, the file store also moves out any note that reached the folder since
    // the last refresh, and keeps the folder when one of them cannot leave it.
    const Expected<void, NoteFileStoreFailure> deleted = files().deleteFolder(folder, keepingNotes);
    if (!deleted) {
        reportFailure(tr("Impossibile eliminare la cartella «%1»").arg(folder), deleted.error().description());
        refreshFromDisk();
        return true;
    }

    QStringList folders = m_folders;
    folders.removeAll(folder);
    setFolders(folders);
    QSet<QString> collapsed = m_collapsedFolders;
    collapsed.remove(folder);
    setCollapsedFolders(collapsed);
    QMap<QString, FolderColor> colors = m_folderColors;
    colors.remove(folder);
    setFolderColors(colors);
    m_noteOrder.remove(folder);
    if (m_selectedFolder == folder)
        setSelectedFolder(std::nullopt);
    if (!keepingNotes)
        remove(inFolder);
    if (!selectedItem()) {
        const QList<NoteItem *> visible = visibleNotes();
        setSelectedID(visible.isEmpty() ? std::nullopt : std::optional<QUuid>(visible.first()->id()));
    }
    rebuildWatchers();
    persistLayout();
    return true;
}

void NotesStore::saveMovedNotes(const QList<NoteItem *> &notes)
{
    for (NoteItem *note : notes) {
        if (note->isDirty() && note->isLoaded() && contains(note))
            autosave(note);
    }
}

void NotesStore::moveFolder(const QString &folder, const std::optional<QString> &before)
{
    if (before == folder)
        return;
    QStringList folders = m_folders;
    const qsizetype index = folders.indexOf(folder);
    if (index < 0)
        return;
    folders.removeAt(index);
    const qsizetype target = before ? folders.indexOf(*before) : -1;
    folders.insert(target >= 0 ? target : folders.size(), folder);
    setFolders(folders);
    persistLayout();
}

void NotesStore::moveFolder(const QString &folder, int offset)
{
    const qsizetype index = m_folders.indexOf(folder);
    if (index < 0)
        return;
    const qsizetype other = index + offset;
    if (other < 0 || other >= m_folders.size())
        return;
    QStringList folders = m_folders;
    folders.swapItemsAt(index, other);
    setFolders(folders);
    persistLayout();
}

void NotesStore::setColor(const std::optional<FolderColor> &color, const QString &folder)
{
    QMap<QString, FolderColor> colors = m_folderColors;
    if (color)
        colors.insert(folder, *color);
    else
        colors.remove(folder);
    setFolderColors(colors);
    persistLayout();
}
