#include "NotesStore.h"

#include "AppSettings.h"
#include "DirectoryWatcher.h"
#include "NoteTextPreloader.h"
#include "Platform.h"
#include "QuilloryCore/Files/NoteSortOrder.h"
#include "QuilloryCore/Support/ParallelLoop.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

NotesStore::NotesStore(AppSettings *settings, Platform *platform, QObject *parent)
    : NotesStore(settings, platform, std::nullopt, parent)
{
}

NotesStore::NotesStore(AppSettings *settings, Platform *platform, std::optional<PreparedNotes> prepared,
                       QObject *parent)
    : QObject(parent)
    , m_settings(settings)
    , m_platform(platform)
    , m_fileStore(QDir::cleanPath(settings->notesDirectory()))
    , m_watcher(new DirectoryWatcher(this))
    , m_preloader(std::make_unique<NoteTextPreloader>(
          [this](const PreloadedText &loaded) { attachPreloaded(loaded); }, snippetLimit))
{
    connect(m_watcher, &DirectoryWatcher::entriesChanged, this, &NotesStore::directoryEntriesChanged);
    connect(m_settings, &AppSettings::sortOrderChanged, this, &NotesStore::invalidateSections);
    if (prepared && prepared->snapshot.directory == m_fileStore.directory())
        load(prepared->snapshot, std::move(prepared->items));
    else
        loadAll();
}

NotesStore::~NotesStore()
{
    // The listing's thread removes stale save files from this folder: done before the store goes.
    waitForBackgroundListing();
    // Saves still writing post their outcome here too; waiting lets each finish its file.
    m_savesInFlight.clear();
    // The notes are children, deleted after this object stopped being a store.
    for (QObject *child : children()) {
        if (auto *note = qobject_cast<NoteItem *>(child))
            note->setObserver(nullptr);
    }
    // Stop the background reading before the notes it would hand texts to go away.
    m_preloader.reset();
}

// --- Observed state ---

void NotesStore::setNotes(const QList<NoteItem *> &notes)
{
    QSet<NoteItem *> kept(notes.cbegin(), notes.cend());
    QList<NoteItem *> dropped;
    for (NoteItem *note : std::as_const(m_notes)) {
        if (!kept.contains(note))
            dropped.append(note);
    }
    m_notes = notes;
    m_notesByPathStale = true;
    m_notesByID.clear();
    m_notesByID.reserve(notes.size());
    // The first note with an id wins, as a linear search would find it.
    for (NoteItem *note : notes) {
        if (!m_notesByID.contains(note->id()))
            m_notesByID.insert(note->id(), note);
        if (note->parent() != this)
            watchNote(note);
    }
    invalidateSections();
    Q_EMIT notesChanged();
    // Views may still hold a dropped note while this event is handled.
    for (NoteItem *note : dropped) {
        note->saveTask().cancel();
        note->deleteLater();
    }
}

void NotesStore::watchNote(NoteItem *note)
{
    note->setParent(this);
    note->setObserver(this);
}

void NotesStore::noteItemChanged(NoteItem *note, NoteItem::Change change)
{
    switch (change) {
    case NoteItem::Change::url:
        m_notesByPathStale = true;
        invalidateSections();
        // The text on its way is handed over by path: it is read again from the new one.
        if (note->isAwaitingText())
            askForText(note);
        break;
    // Everything the sidebar groups, orders or labels by. A text matters to the search only.
    case NoteItem::Change::folder:
        invalidateSections();
        break;
    // The sections follow the order of the notes, which is sorted again wherever a date
    // changes; a date itself shows in them only as the date group of a note outside the
    // folders, in the order by that date. So an autosave, which re-dates its note, leaves the
    // sections of ten thousand notes as they are.
    case NoteItem::Change::created:
    case NoteItem::Change::modified: {
        const NoteSortOrder grouping =
            change == NoteItem::Change::created ? NoteSortOrder::created : NoteSortOrder::modified;
        if (!note->folder() && m_settings->sortOrder() == grouping)
            invalidateSections();
        break;
    }
    case NoteItem::Change::document:
        noteTextChanged(note, true);
        Q_EMIT noteTextArrived(note);
        break;
    case NoteItem::Change::revision:
        noteTextChanged(note, false);
        Q_EMIT noteTextArrived(note);
        break;
    // Every user edit of the note's document reaches the model here, whichever view made it;
    // the editor reports only the one thing it alone knows (a paste into an empty note).
    case NoteItem::Change::textEdited:
        textDidChange(note, note->builtDocument(), false);
        break;
    case NoteItem::Change::heldInputPlayed:
        heldInputPlayed(note);
        break;
    case NoteItem::Change::longStepReplayStarts:
        saveBeforeLongStepReplay(note);
        break;
    }
}

void NotesStore::invalidateSections()
{
    m_lastSearch.reset();
    m_sectionsCache.reset();
    Q_EMIT sidebarSectionsChanged();
}

void NotesStore::setSelectedID(const std::optional<QUuid> &id)
{
    if (m_selectedID == id)
        return;
    const std::optional<QUuid> previous = m_selectedID;
    m_selectedID = id;
    Q_EMIT selectedIDChanged();
    selectionDidChange(previous);
}

void NotesStore::setSearchQuery(const QString &query)
{
    if (m_searchQuery == query)
        return;
    m_searchQuery = query;
    // The last search stays: a longer query filters its results only.
    m_sectionsCache.reset();
    Q_EMIT sidebarSectionsChanged();
    Q_EMIT searchQueryChanged();
}

void NotesStore::setMultiSelection(const QList<QUuid> &ids)
{
    if (m_multiSelection == ids)
        return;
    m_multiSelection = ids;
    Q_EMIT multiSelectionChanged();
}

void NotesStore::clearMultiSelection()
{
    setMultiSelection({});
    setShowingDiff(false);
    requestEditorFocus();
}

void NotesStore::setShowingDiff(bool showing)
{
    if (m_showingDiff == showing)
        return;
    m_showingDiff = showing;
    Q_EMIT showingDiffChanged();
}

void NotesStore::setFolders(const QStringList &folders)
{
    if (m_folders == folders)
        return;
    m_folders = folders;
    invalidateSections();
    Q_EMIT foldersChanged();
}

void NotesStore::setCollapsedFolders(const QSet<QString> &folders)
{
    if (m_collapsedFolders == folders)
        return;
    m_collapsedFolders = folders;
    invalidateSections();
    Q_EMIT collapsedFoldersChanged();
}

void NotesStore::setRenamingFolder(const std::optional<QString> &folder)
{
    if (m_renamingFolder == folder)
        return;
    m_renamingFolder = folder;
    Q_EMIT renamingFolderChanged();
}

void NotesStore::setPendingFolderDeletion(const std::optional<QString> &folder)
{
    if (m_pendingFolderDeletion == folder)
        return;
    m_pendingFolderDeletion = folder;
    Q_EMIT pendingFolderDeletionChanged();
}

void NotesStore::setPendingNoteDeletion(const QList<QUuid> &ids)
{
    if (m_pendingNoteDeletion == ids)
        return;
    m_pendingNoteDeletion = ids;
    Q_EMIT pendingNoteDeletionChanged();
}

void NotesStore::setFolderColors(const QMap<QString, FolderColor> &colors)
{
    if (m_folderColors == colors)
        return;
    m_folderColors = colors;
    Q_EMIT folderColorsChanged();
}

void NotesStore::setSelectedFolder(const std::optional<QString> &folder)
{
    if (m_selectedFolder == folder)
        return;
    m_selectedFolder = folder;
    Q_EMIT selectedFolderChanged();
}

void NotesStore::setErrorMessage(const std::optional<QString> &message)
{
    if (m_errorMessage == message)
        return;
    m_errorMessage = message;
    Q_EMIT errorMessageChanged();
}

void NotesStore::reportFailure(const QString &sentence, const QString &description)
{
    setErrorMessage(sentence + QStringLiteral(".\n") + description);
}

void NotesStore::requestEditorFocus()
{
    ++m_editorFocusToken;
    Q_EMIT editorFocusTokenChanged();
}

void NotesStore::requestSearchFocus()
{
    ++m_searchFocusToken;
    Q_EMIT searchFocusTokenChanged();
}

void NotesStore::requestSidebarFocus()
{
    ++m_sidebarFocusToken;
    Q_EMIT sidebarFocusTokenChanged();
}

void NotesStore::requestTitleRename()
{
    ++m_titleRenameToken;
    Q_EMIT titleRenameTokenChanged();
}

// --- Lookup, order and layout ---

NoteItem *NotesStore::selectedItem() const
{
    return m_selectedID ? item(*m_selectedID) : nullptr;
}

NoteItem *NotesStore::item(const QUuid &id) const
{
    return m_notesByID.value(id, nullptr);
}

QList<NoteItem *> NotesStore::items(const QList<QUuid> &ids) const
{
    QList<NoteItem *> found;
    found.reserve(ids.size());
    for (const QUuid &id : ids) {
        if (NoteItem *note = item(id))
            found.append(note);
    }
    return found;
}

bool NotesStore::contains(const NoteItem *note) const
{
    return note && m_notesByID.value(note->id(), nullptr) == note;
}

void NotesStore::insert(NoteItem *note)
{
    QList<NoteItem *> notes = m_notes;
    notes.append(note);
    setNotes(sorted(notes));
}

void NotesStore::remove(const QList<NoteItem *> &notes)
{
    const QSet<NoteItem *> removed(notes.cbegin(), notes.cend());
    QList<NoteItem *> kept;
    kept.reserve(m_notes.size());
    for (NoteItem *note : std::as_const(m_notes)) {
        if (!removed.contains(note))
            kept.append(note);
    }
    if (kept.size() != m_notes.size())
        setNotes(kept);
}

namespace {

// The order's sort of the notes, as NoteSortOrder::sorted gives it, without a sort key (a
// title) made for every note: dates are compared as instants, and only notes whose dates tie
// compare their keys. Every save and refresh sorts all notes again; with ten thousand notes the
// keys alone cost several milliseconds.
QList<NoteItem *> sortedNotes(const QList<NoteItem *> &notes, NoteSortOrder order)
{
    const auto key = [](NoteItem *note) { return note->sortKey(); };
    if (order == NoteSortOrder::title || notes.size() < 2)
        return order.sorted(notes, key);
    struct Dated
    {
        qint64 milliseconds;
        qint32 nanoseconds;
        NoteItem *note;
    };
    const bool byModification = order == NoteSortOrder::modified;
    std::vector<Dated> dated;
    dated.reserve(size_t(notes.size()));
    for (NoteItem *note : notes) {
        const NoteItem::SortDate date = note->sortDate(byModification);
        // Invalid dates compare by QDateTime's own rules.
        if (!date.date.isValid())
            return order.sorted(notes, key);
        dated.push_back({date.date.toMSecsSinceEpoch(), date.nanoseconds, note});
    }
    const QCollator collator = NoteSortOrder::titleCollator();
    std::stable_sort(dated.begin(), dated.end(), [&](const Dated &a, const Dated &b) {
        if (a.milliseconds != b.milliseconds)
            return a.milliseconds > b.milliseconds;
        if (a.nanoseconds != b.nanoseconds)
            return a.nanoseconds > b.nanoseconds;
        return order.areInIncreasingOrder(a.note->sortKey(), b.note->sortKey(), collator);
    });
    QList<NoteItem *> result;
    result.reserve(notes.size());
    for (const Dated &entry : dated)
        result.append(entry.note);
    return result;
}

} // namespace

QList<NoteItem *> NotesStore::sortedByTitle(const QList<NoteItem *> &notes) const
{
    QList<NoteItem *> keyless;
    QStringList titles;
    for (NoteItem *note : notes) {
        if (!note->titleCollationKey()) {
            keyless.append(note);
            titles.append(note->title());
        }
    }
    if (!keyless.isEmpty()) {
        std::vector<std::optional<QCollatorSortKey>> made(size_t(keyless.size()));
        // A key is a few microseconds of the collator's work: a few hundred per slice.
        ParallelLoop::run(keyless.size(), 512, [&](qsizetype begin, qsizetype end) {
            const QCollator collator = NoteSortOrder::titleCollator();
            for (qsizetype i = begin; i < end; ++i)
                made[size_t(i)] = collator.sortKey(titles.at(i));
        });
        for (qsizetype i = 0; i < keyless.size(); ++i)
            keyless[i]->setTitleCollationKey(*made[size_t(i)]);
        m_titleKeysMade += keyless.size();
    }
    struct Titled
    {
        const QCollatorSortKey *key;
        bool empty;
        NoteItem *note;
    };
    std::vector<Titled> titled;
    titled.reserve(size_t(notes.size()));
    for (NoteItem *note : notes)
        titled.push_back({note->titleCollationKey(), NoteItem::titleInPath(note->url()).isEmpty(), note});
    std::stable_sort(titled.begin(), titled.end(), [](const Titled &a, const Titled &b) {
        return NoteSortOrder::titleGoesBefore(*a.key, a.empty, *b.key, b.empty);
    });
    QList<NoteItem *> result;
    result.reserve(notes.size());
    for (const Titled &entry : titled)
        result.append(entry.note);
    return result;
}

QList<NoteItem *> NotesStore::sorted(const QList<NoteItem *> &notes) const
{
    const NoteSortOrder order = m_settings->sortOrder();
    if (order == NoteSortOrder::title)
        return sortedByTitle(notes);
    if (order != NoteSortOrder::manual)
        return sortedNotes(notes, order);

    // By hand: each folder's notes in creation order, with the saved places laid over them.
    // Groups follow the folder order, the notes folder first, then folders no longer listed.
    const SidebarLayout layout = currentLayout();
    QList<std::optional<QString>> groupOrder{std::nullopt};
    for (const QString &folder : m_folders)
        groupOrder.append(folder);
    QHash<QString, QList<NoteItem *>> groups;
    for (NoteItem *note : notes) {
        const QString groupKey = SidebarLayout::key(note->folder());
        if (!groups.contains(groupKey) && note->folder() && !m_folders.contains(*note->folder()))
            groupOrder.append(note->folder());
        groups[groupKey].append(note);
    }

    QList<NoteItem *> result;
    result.reserve(notes.size());
    const NoteSortOrder byCreation = NoteSortOrder::created;
    for (const std::optional<QString> &folder : std::as_const(groupOrder)) {
        const auto group = groups.constFind(SidebarLayout::key(folder));
        if (group == groups.constEnd())
            continue;
        const QList<NoteItem *> presorted = sortedNotes(*group, byCreation);
        QHash<QString, NoteItem *> byName;
        QStringList names;
        names.reserve(presorted.size());
        for (NoteItem *note : presorted) {
            const QString name = QFileInfo(note->url()).fileName();
            if (byName.contains(name))
                continue;
            byName.insert(name, note);
            names.append(name);
        }
        for (const QString &name : layout.manuallyOrdered(names, folder)) {
            if (NoteItem *note = byName.value(name, nullptr))
                result.append(note);
        }
    }
    return result;
}

void NotesStore::resort()
{
    const QList<NoteItem *> order = sorted(m_notes);
    if (order != m_notes)
        setNotes(order);
}

SidebarLayout NotesStore::currentLayout() const
{
    SidebarLayout layout;
    layout.folderOrder = m_folders;
    for (const QString &folder : m_folders) {
        if (m_collapsedFolders.contains(folder))
            layout.collapsedFolders.append(folder);
        const auto color = m_folderColors.constFind(folder);
        if (color != m_folderColors.constEnd())
            layout.folderColors.insert(folder, *color);
    }
    layout.noteOrder = m_noteOrder;
    return layout;
}

void NotesStore::persistLayout()
{
    // Not after the saves writing notes on their threads: the layout is a file of its own, and
    // a move or rename waiting for a long note's write would wait for it here.
    m_layoutWriter.write(m_fileStore, currentLayout());
}

// --- Selection ---

void NotesStore::selectionDidChange(const std::optional<QUuid> &previous)
{
    setSelectedFolder(std::nullopt);
    if (!m_multiSelection.isEmpty())
        clearMultiSelection();
    if (NoteItem *note = selectedItem())
        loadForDisplay(note);
    if (!previous)
        return;
    NoteItem *left = item(*previous);
    if (left && left->isDirty()) {
        // Just after the selection change has been handled, not inside it.
        QPointer<NoteItem> note = left;
        m_platform->schedule(std::chrono::milliseconds(0), this, [this, note] {
            if (note)
                autosave(note);
        });
    }
}
