// Loading the notes folder and the texts of its notes.

#include "NotesStore.h"

#include "AppSettings.h"
#include "DirectoryWatcher.h"
#include "NoteDocument.h"
#include "NoteTextPreloader.h"
#include "Platform.h"
#include "QuilloryCore/Text/NoteSnippet.h"

#include <QDir>
#include <functional>

void NotesStore::loadAll()
{
    load(NoteFolderSnapshot::take(m_fileStore));
}

void NotesStore::load(const NoteFolderSnapshot &snapshot, std::vector<std::unique_ptr<NoteItem>> made)
{
    m_watcher->setDirectories({});
    setMultiSelection({});

    removeStaleSaveFiles();
    std::optional<NoteFileStoreFailure> failure = snapshot.failure;
    QList<NoteItem *> items;
    if (!failure) {
        const SidebarLayout &layout = snapshot.layout;
        const QStringList folders = layout.ordered(snapshot.folders);
        setFolders(folders);
        QSet<QString> collapsed;
        for (const QString &folder : layout.collapsedFolders) {
            if (folders.contains(folder))
                collapsed.insert(folder);
        }
        setCollapsedFolders(collapsed);
        QMap<QString, FolderColor> colors;
        for (auto it = layout.folderColors.cbegin(); it != layout.folderColors.cend(); ++it) {
            if (folders.contains(it.key()))
                colors.insert(it.key(), it.value());
        }
        setFolderColors(colors);
        m_noteOrder = layout.noteOrder;
        items.reserve(snapshot.notes.size());
        if (made.size() == size_t(snapshot.notes.size())) {
            for (std::unique_ptr<NoteItem> &item : made)
                items.append(item.release());
        }
        else {
            for (const NoteFileInfo &info : snapshot.notes)
                items.append(new NoteItem(info));
        }
    }

    if (failure) {
        setNotes({});
        setFolders({});
        reportFailure(tr("Impossibile leggere la cartella «%1»").arg(m_fileStore.directory()), failure->description());
    } else {
        setNotes(sorted(items));
    }

    const QList<NoteItem *> visible = visibleNotes();
    setSelectedID(visible.isEmpty() ? std::nullopt : std::optional<QUuid>(visible.first()->id()));
    rebuildWatchers();
    preloadDocuments();
}

void NotesStore::changeDirectory(const QString &directory)
{
    // The new folder is read from the disk, which must hold every edit and the layout first:
    // waiting for those writes here held the window for seconds on a busy disk.
    m_nextDirectory = directory;
    // A note whose save could not start was written at once; a failure has dropped the change.
    saveAllBesideWindow();
    changeDirectoryIfWritten();
}

void NotesStore::changeDirectoryLater()
{
    if (m_nextDirectory)
        QMetaObject::invokeMethod(this, &NotesStore::changeDirectoryIfWritten, Qt::QueuedConnection);
}

void NotesStore::changeDirectoryIfWritten()
{
    if (!m_nextDirectory)
        return;
    // Keys typed meanwhile go to the disk now rather than after the pause. A copy: a save may
    // re-sort the notes.
    const QList<NoteItem *> notes = m_notes;
    for (NoteItem *note : notes) {
        if (note->isDirty() && note->isLoaded() && note->saveTask().isPending() && !saveInFlight(note))
            autosave(note);
    }
    // A full load makes new items for every file: edits not on disk yet, keys held for a text
    // still arriving or a burst still going in, would be dropped with the old ones. Each of them
    // ends in a save or in its keys played, which asks again. A layout still on its way to a
    // folder read here (a quick switch back) must land first. A failed save dropped the change.
    if (!m_nextDirectory || !m_savesInFlight.empty() || !m_commandsAfterSaves.empty()
        || !m_folderCommandsAfterSaves.empty() || m_layoutWriter.isWriting())
        return;
    for (const NoteItem *note : std::as_const(m_notes)) {
        const NoteDocument *document = note->builtDocument();
        if (note->isDirty() || (document && document->hasHeldInput()))
            return;
    }
    const QString directory = *std::exchange(m_nextDirectory, std::nullopt);
    m_settings->setNotesDirectory(directory);
    // Folder events held for saves in the folder being left say nothing of the new one.
    m_eventsDuringSaves.clear();
    m_fileStore = NoteFileStore(QDir::cleanPath(directory));
    setSearchQuery(QString());
    loadAll();
}

void NotesStore::ensureLoaded(NoteItem *note)
{
    if (!note || note->isLoaded())
        return;
    const Expected<NoteFileContents, NoteFileStoreFailure> contents = files().readContents(note->url());
    if (!contents) {
        note->stopAwaitingText();
        note->setLoadError(contents.error().description());
        return;
    }
    attach(contents->text, note, contents->version);
}

void NotesStore::loadForDisplay(NoteItem *note)
{
    if (!note || note->isLoaded() || note->isAwaitingText())
        return;
    // A file over the read limit is refused before it is read: that answer is no wait.
    const qint64 size = note->fileVersion().stamp.size;
    if (size <= backgroundReadSize || size > NoteFileStore::maxReadableBytes) {
        ensureLoaded(note);
        return;
    }
    askForText(note);
}

void NotesStore::askForText(NoteItem *note)
{
    note->awaitText(std::bind_front(&Platform::makePlainTextLayout, m_platform));
    m_preloader->readFirst(m_fileStore, note->url(), note->fileVersion().stamp);
}

bool NotesStore::readForCommand(NoteItem *note)
{
    if (note && note->isAwaitingText())
        ensureLoaded(note);
    return note && note->isLoaded();
}

void NotesStore::attach(const QString &fileText, NoteItem *note, const NoteFileVersion &version)
{
    note->setFileVersion(version);
    attachText(note, NoteText::fromFileText(fileText), NoteSnippet::make(fileText, snippetLimit));
}

void NotesStore::attachText(NoteItem *note, const NoteText &text, const QString &snippet)
{
    // The document is built from the text when the note is first shown.
    note->setText(text, std::bind_front(&Platform::makePlainTextLayout, m_platform));
    note->setSnippet(snippet);
    note->setCharacterCount(text.length());
    note->setLoadError(std::nullopt);
}

void NotesStore::preloadDocuments()
{
    QStringList urls;
    urls.reserve(m_notes.size());
    for (const NoteItem *note : std::as_const(m_notes)) {
        // A note waiting to be shown has its own read on the way (the one shown at start-up is
        // first in this list too: two reads of a long file would share the same cores).
        if (!note->isLoaded() && !note->loadError() && !note->isAwaitingText())
            urls.append(note->url());
    }
    m_preloader->start(m_fileStore, urls);
}

void NotesStore::attachPreloaded(const QString &url, const NoteFileContents &contents)
{
    attachPreloaded(PreloadedText{url, NoteText::fromFileText(contents.text),
                                  NoteSnippet::make(contents.text, snippetLimit), contents.version, std::nullopt,
                                  std::nullopt});
}

void NotesStore::attachPreloaded(const PreloadedText &loaded)
{
    NoteItem *note = noteAt(loaded.url);
    if (!note || note->isLoaded())
        return;
    // A read asked for when the note was shown holds the version the note knew then or a later
    // one, unless a refresh has found another version since: the read may be older than that
    // one. It is then asked for again.
    const bool awaited = loaded.askedAt && note->isAwaitingText();
    const bool stillCurrent = awaited && *loaded.askedAt == note->fileVersion().stamp;
    // A text read from another version of the file than the one last listed would be shown,
    // and later saved, over the newer one: drop it and read again when the note is needed.
    const bool attachable = stillCurrent || loaded.version.stamp == note->fileVersion().stamp;
    // The first lines are shown only as the text of the same read would be attached now; when
    // that text is dropped, they go with it.
    if (loaded.isHead) {
        if (awaited && attachable)
            note->showHead(loaded.text);
        return;
    }
    if (loaded.failure) {
        if (stillCurrent) {
            note->stopAwaitingText();
            note->setLoadError(loaded.failure->description());
        } else if (awaited) {
            note->dropHead();
            askForText(note);
        }
        return;
    }
    if (attachable) {
        note->setFileVersion(loaded.version);
        attachText(note, loaded.text, loaded.snippet);
    } else if (awaited) {
        note->dropHead();
        askForText(note);
    }
}

NoteItem *NotesStore::noteAt(const QString &url) const
{
    if (m_notesByPathStale) {
        m_notesByPath.clear();
        m_notesByPath.reserve(m_notes.size());
        // The first note with a path wins, as a search through the list would find it.
        for (auto note = m_notes.crbegin(); note != m_notes.crend(); ++note)
            m_notesByPath.insert((*note)->url(), *note);
        m_notesByPathStale = false;
    }
    NoteItem *note = m_notesByPath.value(url, nullptr);
    return note && note->url() == url ? note : nullptr;
}
