// Following the disk: the folder watches, the delayed refresh after a burst of folder events,
// and the merge of a new listing into the notes and folders without losing a note's identity
// or its unsaved edits.

#include "NotesStore.h"

#include "DirectoryWatcher.h"
#include "FolderNameHash.h"
#include "NoteDocument.h"
#include "Platform.h"
#include "QuilloryCore/Text/NoteSnippet.h"
#include "QuilloryCore/Text/NoteTextEncoder.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <unordered_set>

namespace {
// A file counts as changed by another program only when newer than the known date by more than
// this: file systems round times, and our own writes report the date they recorded.
constexpr qint64 changeToleranceNs = 1'000'000;

// Whether the listed file is another version than the one the note knows: another file (a
// rename over it), another size, or a modification time newer by more than the tolerance.
bool isNewerVersion(const NoteItem *note, const NoteFileInfo &info)
{
    const NoteFileStamp &known = note->fileVersion().stamp;
    if (info.stamp.isValid() && known.isValid()) {
        if (!info.stamp.isSameFile(known) || info.stamp.size != known.size)
            return true;
        return info.stamp.modifiedNanoseconds - known.modifiedNanoseconds > changeToleranceNs;
    }
    return info.modified.toMSecsSinceEpoch() - note->knownModificationDate().toMSecsSinceEpoch()
        > changeToleranceNs / NoteFileStamp::nanosecondsPerMillisecond;
}
} // namespace

void NotesStore::rebuildWatchers()
{
    QStringList paths{m_fileStore.directory()};
    for (const QString &folder : std::as_const(m_folders)) {
        if (const Expected<QString, NoteFileStoreFailure> path = files().folderURL(folder))
            paths.append(*path);
    }
    m_watcher->setDirectories(paths);
}

void NotesStore::scheduleRefresh()
{
    m_refreshAll = true;
    m_refreshTask.schedule(*m_platform, refreshDelay, this, [this] { refreshPending(); });
}

void NotesStore::directoryEntriesChanged(const QString &directory, const QStringList &names)
{
    // A save writing on another thread has not told its file's new version yet: its own event
    // would look like another program's. The events wait for the saves rather than the window.
    if (!m_savesInFlight.empty()) {
        m_eventsDuringSaves.append({directory, names});
        return;
    }
    if (!names.isEmpty() && std::all_of(names.cbegin(), names.cend(), [this, &directory](const QString &name) {
            return changesNothing(directory, name);
        }))
        return;
    // The notes folder's own entries include the folders: only a full refresh sees them come
    // and go.
    if (directory == m_fileStore.directory() || names.isEmpty())
        m_refreshAll = true;
    else
        m_refreshFolders.insert(QFileInfo(directory).fileName());
    m_refreshTask.schedule(*m_platform, refreshDelay, this, [this] { refreshPending(); });
}

bool NotesStore::changesNothing(const QString &directory, const QString &name) const
{
    // Hidden entries are never notes nor note folders; our own temporary save files are hidden.
    if (name.startsWith(u'.'))
        return true;
    const NoteItem *note = noteAt(directory + u'/' + name);
    if (!note || !note->fileVersion().stamp.isValid())
        return false;
    // The very version the note knows: our own save, or an event that changed nothing a
    // refresh would look at.
    const Expected<NoteFileInfo, NoteFileStoreFailure> info = m_fileStore.info(note->url());
    return info && info->stamp == note->fileVersion().stamp;
}

void NotesStore::refreshPending()
{
    const QSet<QString> folders = std::exchange(m_refreshFolders, {});
    if (std::exchange(m_refreshAll, false))
        refreshFromDisk();
    else if (!folders.isEmpty())
        refreshFolders(folders);
}

void NotesStore::refreshFolders(const QSet<QString> &folders)
{
    m_refreshTask.cancel();
    QList<NoteFileInfo> infos;
    QSet<QString> unreadable;
    for (const QString &folder : folders) {
        // A folder that cannot be listed says nothing of its notes: they stay. (A folder that is
        // gone was also reported from the notes folder, whose refresh is a full one.)
        if (const Expected<QList<NoteFileInfo>, NoteFileStoreFailure> listed = files().listNotes(folder))
            infos.append(*listed);
        else
            unreadable.insert(folder);
    }
    std::unordered_set<QStringView, FolderNameHash> refreshed(folders.cbegin(), folders.cend());
    mergeListing(
        infos,
        [&refreshed](const NoteItem *note) {
            const std::optional<QString> &folder = note->folder();
            return folder && refreshed.contains(*folder);
        },
        [&unreadable](const QString &folder) { return unreadable.contains(folder); });
}

void NotesStore::removeStaleSaveFiles()
{
    files().removeStaleSaveFiles(m_platform->currentDate().addSecs(-staleSaveFileAge.count()));
}

void NotesStore::refreshFromDisk()
{
    m_refreshTask.cancel();
    removeStaleSaveFiles();
    m_refreshAll = false;
    m_refreshFolders.clear();
    const Expected<QList<NoteFileInfo>, NoteFileStoreFailure> infos = files().listNotes();
    if (!infos)
        return;
    // When the folders cannot be listed although the notes could a moment ago, keep the folder
    // list: taking the folders as gone would lose their places and collapsed state.
    if (const Expected<QStringList, NoteFileStoreFailure> names = files().listFolders())
        syncFolders(*names);
    mergeListing(
        *infos, [](const NoteItem *) { return true; },
        [this](const QString &folder) { return cannotListFolder(folder); });
}

void NotesStore::refreshFromDiskInBackground()
{
    // The listing starts after every event so far, so it covers the refreshes they asked for.
    m_refreshTask.cancel();
    m_backgroundRefreshTask.cancel();
    m_refreshAll = false;
    m_refreshFolders.clear();
    if (m_backgroundListing.isRunning()) {
        m_listAgain = true;
        return;
    }
    // What the model knows now: the listing is compared with it on its own thread.
    QList<NoteListingChanges::Known> known;
    known.reserve(m_notes.size());
    for (const NoteItem *note : std::as_const(m_notes))
        known.append({note->url(), note->fileVersion().stamp, note->created(), note->sortDate(false).nanoseconds});
    const NoteFileStore store = m_fileStore;
    const QDateTime staleBefore = m_platform->currentDate().addSecs(-staleSaveFileAge.count());
    m_backgroundListing.start(
        [store, staleBefore, known = std::move(known)](const BackgroundWork::Token &) {
            store.removeStaleSaveFiles(staleBefore);
            const Expected<QList<NoteFileInfo>, NoteFileStoreFailure> infos = store.listNotes();
            return infos ? Expected<NoteListingChanges, NoteFileStoreFailure>(NoteListingChanges::between(known, *infos))
                         : Expected<NoteListingChanges, NoteFileStoreFailure>(Unexpected{infos.error()});
        },
        [this, directory = store.directory()](const Expected<NoteListingChanges, NoteFileStoreFailure> &changes) {
            finishBackgroundRefresh(directory, changes);
        });
}

void NotesStore::refreshFromDiskInBackgroundShortly()
{
    if (!m_backgroundRefreshTask.isPending())
        m_backgroundRefreshTask.schedule(*m_platform, backgroundRefreshDelay, this, [this] { refreshFromDiskInBackground(); });
}

void NotesStore::waitForBackgroundListing()
{
    m_backgroundListing.wait();
}

void NotesStore::finishBackgroundRefresh(const QString &directory,
                                         const Expected<NoteListingChanges, NoteFileStoreFailure> &changes)
{
    // Listed before the notes folder changed: says nothing of the new one.
    if (changes && directory == m_fileStore.directory()) {
        if (const Expected<QStringList, NoteFileStoreFailure> names = files().listFolders())
            syncFolders(*names);
        mergeListingChanges(*changes);
    }
    if (std::exchange(m_listAgain, false))
        refreshFromDiskInBackground();
    Q_EMIT backgroundRefreshFinished();
}

void NotesStore::mergeListing(const QList<NoteFileInfo> &infos, const std::function<bool(const NoteItem *)> &covers,
                              const std::function<bool(const QString &)> &isUnlistable)
{
    // The notes the listing says nothing of keep their places; of those it covers only the
    // first note with a path is that file's (a note found through the path index the store
    // keeps anyway: a second index of ten thousand paths was half of this merge).
    QList<NoteItem *> merged;
    QList<NoteItem *> covered;
    merged.reserve(m_notes.size());
    covered.reserve(m_notes.size());
    for (NoteItem *note : std::as_const(m_notes)) {
        if (covers(note) && noteAt(note->url()) == note)
            covered.append(note);
        else
            merged.append(note);
    }

    QSet<const NoteItem *> listedNotes;
    listedNotes.reserve(infos.size());
    QSet<QString> listedFolders;
    bool changed = false;
    for (const NoteFileInfo &info : infos) {
        if (info.folder)
            listedFolders.insert(*info.folder);
        NoteItem *note = noteAt(info.url);
        if (note && listedNotes.contains(note))
            note = nullptr;
        if (note)
            listedNotes.insert(note);
        merged.append(mergeListedFile(note, info, changed));
    }

    // The notes whose files were not listed. A folder that could not be listed says nothing of
    // its notes: they stay.
    QHash<QString, bool> unlistable;
    for (NoteItem *note : std::as_const(covered)) {
        if (listedNotes.contains(note))
            continue;
        if (isInUnlistableFolder(note, listedFolders, unlistable, isUnlistable)
            || keepsVanishedNote(note, changed))
            merged.append(note);
    }

    // Most refreshes on activation find nothing new: the sidebar is then not rebuilt.
    applyRefreshedNotes(merged, changed);
}

NoteItem *NotesStore::mergeListedFile(NoteItem *note, const NoteFileInfo &info, bool &changed)
{
    if (!note) {
        changed = true;
        return new NoteItem(info);
    }
    changed = reloadIfChangedOnDisk(note, info) || changed;
    return note;
}

bool NotesStore::keepsVanishedNote(NoteItem *note, bool &changed)
{
    // Its save, writing on its thread, puts the file back (or fails and is told); the folder
    // events held meanwhile refresh again after it.
    if (saveInFlight(note))
        return true;
    changed = true;
    if (!note->isDirty() || !note->isLoaded())
        return false;
    rescueVanishedNote(note);
    return true;
}

void NotesStore::mergeListingChanges(const NoteListingChanges &changes)
{
    // Whatever the model did since it asked stands: only what changed on disk is merged.
    QList<NoteItem *> merged = m_notes;
    bool changed = false;
    // The listing may be older than the model, which may have saved, renamed or moved notes
    // since: each note it reports is looked at on disk once more.
    for (const NoteFileInfo &listed : changes.listedChanged) {
        NoteItem *note = noteAt(listed.url);
        const NoteFileInfo *info = &listed;
        std::optional<NoteFileInfo> now;
        if (!note || isNewerVersion(note, listed)) {
            Expected<NoteFileInfo, NoteFileStoreFailure> fresh = files().info(listed.url);
            // Gone since. A note the model still has keeps its place until the folder's next
            // event says more.
            if (!fresh)
                continue;
            now = *std::move(fresh);
            info = &*now;
        }
        if (NoteItem *added = mergeListedFile(note, *info, changed); added != note)
            merged.append(added);
    }

    QSet<const NoteItem *> dropped;
    QHash<QString, bool> unlistable;
    for (const QString &url : changes.unlisted) {
        NoteItem *note = noteAt(url);
        if (!note)
            continue;
        // Made, or moved or renamed to here, since the listing.
        if (const Expected<NoteFileInfo, NoteFileStoreFailure> fresh = files().info(url)) {
            changed = reloadIfChangedOnDisk(note, *fresh) || changed;
            continue;
        }
        if (isInUnlistableFolder(note, changes.foldersWithNotes, unlistable,
                                 [this](const QString &folder) { return cannotListFolder(folder); }))
            continue;
        if (!keepsVanishedNote(note, changed))
            dropped.insert(note);
    }
    if (!dropped.isEmpty())
        merged.removeIf([&dropped](const NoteItem *note) { return dropped.contains(note); });
    applyRefreshedNotes(merged, changed);
}

bool NotesStore::isInUnlistableFolder(const NoteItem *note, const QSet<QString> &listedFolders,
                                      QHash<QString, bool> &answers,
                                      const std::function<bool(const QString &)> &isUnlistable) const
{
    const std::optional<QString> &folder = note->folder();
    if (!folder || listedFolders.contains(*folder))
        return false;
    auto known = answers.constFind(*folder);
    if (known == answers.cend())
        known = answers.insert(*folder, isUnlistable(*folder));
    return *known;
}

bool NotesStore::cannotListFolder(const QString &folder) const
{
    return QDir(m_fileStore.directory()).exists(folder) && !m_fileStore.listNotes(folder);
}

void NotesStore::applyRefreshedNotes(const QList<NoteItem *> &merged, bool changed)
{
    // Nothing came, went or changed its dates: the order and the sections stand.
    if (changed) {
        const QList<NoteItem *> order = sorted(merged);
        if (order != m_notes)
            setNotes(order);
        else
            invalidateSections();
    }
    if (!selectedItem()) {
        const QList<NoteItem *> visible = visibleNotes();
        setSelectedID(visible.isEmpty() ? std::nullopt : std::optional<QUuid>(visible.first()->id()));
    }
    preloadDocuments();
}

void NotesStore::syncFolders(const QStringList &names)
{
    const QSet<QString> present(names.cbegin(), names.cend());
    QStringList result;
    for (const QString &folder : std::as_const(m_folders)) {
        if (present.contains(folder))
            result.append(folder);
    }
    QStringList added;
    for (const QString &name : names) {
        if (!m_folders.contains(name))
            added.append(name);
    }
    // The file manager's order: case-insensitive, numbers by value.
    QCollator collator;
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::stable_sort(added.begin(), added.end(),
                     [&collator](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    result.append(added);
    if (result == m_folders)
        return;
    setFolders(result);
    setCollapsedFolders(m_collapsedFolders & present);
    rebuildWatchers();
}

bool NotesStore::reloadIfChangedOnDisk(NoteItem *note, const NoteFileInfo &info)
{
    const QDateTime created = note->created();
    const QDateTime modified = note->modified();
    adoptVersionOnDisk(note, info);
    return note->created() != created || note->modified() != modified;
}

void NotesStore::adoptVersionOnDisk(NoteItem *note, const NoteFileInfo &info)
{
    note->setCreated(info.created, info.createdNanoseconds
                                       ? NoteFileStamp::nanosecondsBeyondMillisecond(*info.createdNanoseconds)
                                       : 0);
    if (!isNewerVersion(note, info) || !mayTakeTextFromDisk(note)) {
        cancelReload(note);
        return;
    }
    if (!note->isLoaded()) {
        note->setKnownModificationDate(info.modified);
        note->setDates(info);
        note->setFileVersion({info.stamp, {}, std::nullopt});
        // First lines shown from the version before may no longer begin the file.
        note->dropHead();
        return;
    }
    // A long text is read, prepared and compared on a thread of the pool: for 32 MiB that held
    // the window for half a second. The same version being read already is not read again; a
    // newer one is read in its place.
    const auto reading = std::find_if(m_reloads.cbegin(), m_reloads.cend(),
                                      [note](const auto &reload) { return reload->note() == note; });
    if (reading != m_reloads.cend() && (*reading)->info().stamp == info.stamp && (*reading)->url() == note->url())
        return;
    cancelReload(note);
    if (info.stamp.size > NoteDocument::sliceBuildLength) {
        m_reloads.push_back(std::make_unique<BackgroundReload>(note, info, m_fileStore, note->currentKeptText(),
                                                               snippetLimit, this,
                                                               [this](BackgroundReload *reload) { finishReload(reload); }));
        return;
    }
    // The dates are adopted only with the text they belong to, so a failed read is tried again
    // at the next refresh instead of being taken as done.
    if (const std::optional<BackgroundReload::Outcome> outcome =
            BackgroundReload::read(files(), note->url(), note->currentKeptText(), snippetLimit))
        adoptTextFromDisk(note, info, *outcome);
}

bool NotesStore::mayTakeTextFromDisk(NoteItem *note)
{
    // Unsaved edits win: the next save writes over the other program's change, after keeping
    // its version beside the note.
    if (note->isDirty())
        return false;
    // So do keys held while the text arrives: they were typed into the text on screen and go
    // in once it is all there, never into another program's text put in meanwhile. When they
    // change nothing, the file is looked at again then.
    if (NoteDocument *document = note->builtDocument(); document && document->hasHeldInput()) {
        connect(document, &NoteDocument::heldInputPlayed, this, &NotesStore::scheduleRefresh, Qt::SingleShotConnection);
        return false;
    }
    return true;
}

void NotesStore::adoptTextFromDisk(NoteItem *note, const NoteFileInfo &info, const BackgroundReload::Outcome &outcome)
{
    note->setKnownModificationDate(info.modified);
    note->setDates(info);
    note->setFileVersion(outcome.version);
    if (outcome.matches ? *outcome.matches : note->matchesFileText(outcome.text))
        return;
    note->reloadFileText(outcome.text);
    note->setSnippet(outcome.snippet);
    note->setCharacterCount(note->textLength());
    note->incrementRevision();
}

void NotesStore::finishReload(BackgroundReload *reload)
{
    const auto found = std::find_if(m_reloads.begin(), m_reloads.end(),
                                    [reload](const auto &each) { return each.get() == reload; });
    if (found == m_reloads.end())
        return;
    const std::unique_ptr<BackgroundReload> taken = std::move(*found);
    m_reloads.erase(found);
    const std::optional<BackgroundReload::Outcome> outcome = taken->takeOutcome();
    NoteItem *note = taken->note();
    if (!note || !contains(note))
        return;
    // Renamed or moved, or the notes folder changed, meanwhile: the text read is no longer this
    // note's. A note saved, reloaded or replaced meanwhile has another text than the one
    // compared. A refresh looks at its file again, unless unsaved edits win anyway.
    if (note->url() != taken->url() || m_fileStore.directory() != taken->directory()
        || note->fileVersion() != taken->knownVersion() || note->revision() != taken->revision()) {
        if (!note->isDirty())
            scheduleRefresh();
        return;
    }
    // A failed read is tried again at the next refresh; edits made or keys held meanwhile win
    // as they would have before the read.
    if (!outcome || !mayTakeTextFromDisk(note))
        return;
    const QDateTime created = note->created();
    const QDateTime modified = note->modified();
    adoptTextFromDisk(note, taken->info(), *outcome);
    if (note->created() != created || note->modified() != modified)
        resort();
}

void NotesStore::cancelReload(const NoteItem *note)
{
    std::erase_if(m_reloads, [note](const auto &reload) { return reload->note() == note || !reload->note(); });
}

void NotesStore::finishReloads()
{
    while (!m_reloads.empty())
        finishReload(m_reloads.front().get());
}

bool NotesStore::isReloading(const NoteItem *note) const
{
    return std::any_of(m_reloads.cbegin(), m_reloads.cend(), [note](const auto &reload) { return reload->note() == note; });
}

void NotesStore::rescueVanishedNote(NoteItem *note)
{
    const std::optional<QString> folder = note->folder();
    if (!folder || m_folders.contains(*folder)) {
        // Written back beside the window like any save: on a busy disk the sync of a short note
        // held it for a second. A save puts back a file that is gone; when it fails, the note goes
        // to the notes folder (finishBackgroundSave()).
        if (startBackgroundSave(note)) {
            note->saveTask().cancel();
            m_savesInFlight.back()->setRescues();
            return;
        }
        // A text still going in has no snapshot to start a save from: written here.
        if (const Expected<NoteFileVersion, NoteFileStoreFailure> written =
                files().write(note->textForSave(), note->url(), note->fileVersion().encoding)) {
            note->saveTask().cancel();
            adoptWrittenVersion(note, *written);
            note->setDirty(false);
            return;
        }
    }
    rescueIntoNotesFolder(note);
}

void NotesStore::rescueIntoNotesFolder(NoteItem *note)
{
    // Its folder is gone too: the note comes back in the notes folder, under a free name. Only
    // the flush waits for the disk, beside the window, as a new note's does.
    const QByteArray bytes = NoteTextEncoder::encode(note->textForSave(), {}).bytes;
    const Expected<NoteFileStore::CreatedNote, NoteFileStoreFailure> created =
        files().createNoteUnsynced(note->title(), note->format(), bytes, std::nullopt);
    if (!created) {
        reportFailure(tr("Impossibile salvare «%1»").arg(note->title()), created.error().description());
        return;
    }
    flushBesideWindow(created->file);
    const Expected<NoteFileInfo, NoteFileStoreFailure> info = files().info(created->path);
    note->setUrl(created->path);
    note->setFolder(std::nullopt);
    note->saveTask().cancel();
    adoptWrittenVersion(note, info ? NoteFileVersion{info->stamp, {}, NoteFileVersion::digestOf(bytes)}
                                   : NoteFileVersion{});
    note->setDirty(false);
}
