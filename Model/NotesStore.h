#pragma once

// The one model of the running application: the notes of the notes folder in display order, the
// note folders and their sidebar state, the selection, the search text, the multi-selection and
// comparison, the requests one pane sends another, and the last error to show. Every change to
// notes and folders on disk goes through it, and through NoteFileStore beneath it; views only
// read it and call its operations. Main thread only, but for the background reading of texts,
// which touches nothing here off the main thread.
//
// Split by concern: NotesStore.cpp (state, order, layout, selection, errors),
// NotesStoreLoading.cpp, NotesStoreSections.cpp, NotesStoreAutosave.cpp, NotesStoreRefresh.cpp,
// NotesStoreCommands.cpp, and the files of the other operations as grouped below.

#include "BackgroundReload.h"
#include "BackgroundSave.h"
#include "FileWorkBesideWindow.h"
#include "LayoutFileWriter.h"
#include "NoteItem.h"
#include "NoteItemObserver.h"
#include "NoteTextPreloader.h"
#include "OpenURLAction.h"
#include "PreparedNotes.h"
#include "ScheduledTask.h"
#include "ShareableText.h"
#include "SidebarCursor.h"
#include "SidebarDragItem.h"
#include "SidebarSection.h"
#include "QuilloryCore/Files/FolderColor.h"
#include "QuilloryCore/Files/NoteFileStore.h"
#include "QuilloryCore/Files/NoteFolderSnapshot.h"
#include "QuilloryCore/Files/NoteListingChanges.h"
#include "QuilloryCore/Files/SidebarLayout.h"
#include "QuilloryCore/Support/BackgroundWork.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QUuid>
#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <vector>

class AppSettings;
class DirectoryWatcher;
class EditorAccess;
class Platform;

class NotesStore final : public QObject, private NoteItemObserver
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NotesStore)

public:
    // Loads the settings' notes folder at once.
    NotesStore(AppSettings *settings, Platform *platform, QObject *parent = nullptr);
    // Starts from a snapshot taken a moment before (while the application was starting), and
    // the notes made from it, when it is of the settings' notes folder; else reads the folder at
    // once. Changes made since reach the model through the refresh on activation.
    NotesStore(AppSettings *settings, Platform *platform, std::optional<PreparedNotes> prepared,
               QObject *parent = nullptr);
    ~NotesStore() override;

    AppSettings *settings() const { return m_settings; }
    Platform &platform() const { return *m_platform; }
    const NoteFileStore &fileStore() const { return m_fileStore; }
    // The editor on screen, for whole-text replacement and sharing; may be null.
    void setEditorAccess(EditorAccess *access) { m_editorAccess = access; }
    EditorAccess *editorAccess() const { return m_editorAccess; }

    // --- Observed state (NotesStore.cpp) ---

    // Every note of the notes folder and its note folders, in display order. Owned here.
    const QList<NoteItem *> &notes() const { return m_notes; }
    std::optional<QUuid> selectedID() const { return m_selectedID; }
    // Runs the selection change when the value differs.
    void setSelectedID(const std::optional<QUuid> &id);
    QString searchQuery() const { return m_searchQuery; }
    void setSearchQuery(const QString &query);
    const QList<QUuid> &multiSelection() const { return m_multiSelection; }
    void setMultiSelection(const QList<QUuid> &ids);
    // Ends the multi-selection and the comparison and gives the editor the focus.
    void clearMultiSelection();
    bool isShowingDiff() const { return m_showingDiff; }
    void setShowingDiff(bool showing);
    const QStringList &folders() const { return m_folders; }
    const QSet<QString> &collapsedFolders() const { return m_collapsedFolders; }
    void setCollapsedFolders(const QSet<QString> &folders);
    std::optional<QString> renamingFolder() const { return m_renamingFolder; }
    void setRenamingFolder(const std::optional<QString> &folder);
    std::optional<QString> pendingFolderDeletion() const { return m_pendingFolderDeletion; }
    void setPendingFolderDeletion(const std::optional<QString> &folder);
    const QList<QUuid> &pendingNoteDeletion() const { return m_pendingNoteDeletion; }
    void setPendingNoteDeletion(const QList<QUuid> &ids);
    const QMap<QString, FolderColor> &folderColors() const { return m_folderColors; }
    void setFolderColors(const QMap<QString, FolderColor> &colors);
    std::optional<QString> selectedFolder() const { return m_selectedFolder; }
    void setSelectedFolder(const std::optional<QString> &folder);
    // The hand-made note order per folder key ("" for the notes folder itself). Not observed.
    const QMap<QString, QStringList> &noteOrder() const { return m_noteOrder; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    void setErrorMessage(const std::optional<QString> &message);

    // Request counters: raising one asks the view owning the control to act.
    int editorFocusToken() const { return m_editorFocusToken; }
    int searchFocusToken() const { return m_searchFocusToken; }
    int sidebarFocusToken() const { return m_sidebarFocusToken; }
    int titleRenameToken() const { return m_titleRenameToken; }
    void requestEditorFocus();
    void requestSearchFocus();
    void requestSidebarFocus();
    void requestTitleRename();

    // --- Lookup, order and layout (NotesStore.cpp) ---

    NoteItem *selectedItem() const;
    NoteItem *item(const QUuid &id) const;
    // The notes with these ids, in the same order; ids without a note are left out.
    QList<NoteItem *> items(const QList<QUuid> &ids) const;
    bool contains(const NoteItem *note) const;
    void insert(NoteItem *note);
    // Takes the notes out of the model; they are deleted once control returns to the event loop.
    void remove(const QList<NoteItem *> &notes);
    QList<NoteItem *> sorted(const QList<NoteItem *> &notes) const;
    QList<NoteItem *> sortedByTitle(const QList<NoteItem *> &notes) const;
    void resort();
    // How many title collation keys the title order has made so far: one per note and title.
    qsizetype titleKeysMade() const { return m_titleKeysMade; }
    SidebarLayout currentLayout() const;
    // Writes the layout file beside the window; the layout in memory is already the one in use.
    void persistLayout();
    // Waits for the layout file to hold the last layout given (quit, session end).
    void finishLayoutWrites() { m_layoutWriter.finish(); }
    bool isWritingLayout() const { return m_layoutWriter.isWriting(); }

    // --- Loading (NotesStoreLoading.cpp) ---

    void loadAll();
    // Replaces every note and folder with the snapshot's. `made` holds a note for each of the
    // snapshot's files, in its order, or nothing: the notes are then made here.
    void load(const NoteFolderSnapshot &snapshot, std::vector<std::unique_ptr<NoteItem>> made = {});
    // Reads another notes folder in place of this one, once every edit of this one and its
    // layout are on disk (the new one may be this one again): meanwhile this folder's notes stay
    // and take keys, and the change happens from the event loop. A failed save drops it (the
    // failure's alert shows); a newer change replaces it; a quit that saved everything records
    // it in the settings for the next start instead.
    void changeDirectory(const QString &directory);
    bool isChangingDirectory() const { return m_nextDirectory.has_value(); }
    void ensureLoaded(NoteItem *note);
    // Gives a note that is to be shown its text: read now when its file is short; a longer one
    // is read in the background, and the note shows a document that waits for it meanwhile
    // (NoteItem::awaitText()), so that the window never waits for the disk and the decoding.
    void loadForDisplay(NoteItem *note);
    // Gives the note its text and records the file version it came from.
    void attach(const QString &fileText, NoteItem *note, const NoteFileVersion &version);
    void preloadDocuments();
    // The first note whose file is at url, or null.
    NoteItem *noteAt(const QString &url) const;

    // --- Sidebar sections (NotesStoreSections.cpp) ---

    QList<SidebarSection> sidebarSections() const;
    QList<NoteItem *> visibleNotes() const;
    QDateTime displayDate(const NoteItem *note) const;
    // The notes of one folder (none: the top level), in display order.
    QList<NoteItem *> notesInFolder(const std::optional<QString> &folder) const;

    // --- Editing and autosave (NotesStoreAutosave.cpp) ---

    void textDidChange(NoteItem *note, NoteDocument *document, bool detectFormat);
    // The save saveDelay after the last edit, or after delay.
    void scheduleSave(NoteItem *note, std::chrono::milliseconds delay = saveDelay);
    // Writes the note's unsaved edits now; the file holds them when it returns true.
    bool save(NoteItem *note);
    // Writes them without holding the window (the Save command): on a thread of its own, after
    // the save still writing the note if any, its outcome (a failure's alert included) taken
    // when it is written.
    void saveBesideWindow(NoteItem *note);
    void replaceText(NoteItem *note, const QString &text);
    // Saves every note with unsaved edits, each on a thread of its own, and waits for every save
    // (the session ending, quitting). False when any save failed.
    bool saveAll();
    // Saves them without holding the window (deactivation): each save is started on a thread of
    // its own (after the one still writing the note, if any) and tells its outcome when it ends.
    // Keys held for a text still arriving are saved once they are played into it. False when a
    // note's save could not start and, written at once, failed.
    bool saveAllBesideWindow();
    // The same before quitting: keys typed into a note whose text still arrives are saved with
    // as little of the rest put into its editor as they allow (none, when they act away from
    // where the text has come to), since no one will see it.
    bool saveAllBeforeQuit();
    // Tries again, at once, every note whose last save failed (the application became active).
    void retryFailedSaves();
    // Lets the next failure of each note show its alert again, even when it repeats the last
    // one (quitting is refused only with the reason on screen).
    void forgetSaveFailures();
    // Waits for the saves writing on threads of their own and takes their outcomes.
    void finishSavesInFlight();

    // --- Refresh from disk (NotesStoreRefresh.cpp) ---

    void rebuildWatchers();
    void scheduleRefresh();
    void refreshFromDisk();
    // The same refresh, with the folder listed on another thread (on activation: ten thousand
    // notes take tens of milliseconds to list). The listing is merged when it arrives; what it
    // says differently from the model is checked against the disk again first, since the model
    // may have written, renamed or removed files meanwhile. backgroundRefreshFinished() follows.
    void refreshFromDiskInBackground();
    // The same, started a moment later: on activation the window repaints first. A listing
    // started on eight threads right then made that turn of the event loop twice as long.
    void refreshFromDiskInBackgroundShortly();
    // From the request until the listing is merged.
    bool isRefreshingInBackground() const
    {
        return m_backgroundListing.isRunning() || m_backgroundRefreshTask.isPending();
    }
    // Blocks until that listing is taken; it is merged when the event loop next runs.
    void waitForBackgroundListing();
    // A long note whose file another program changed has its new text read on a thread of the
    // pool (BackgroundReload); this waits for every such read and takes its text now.
    void finishReloads();
    // Whether a note's new text is being read so.
    bool isReloading(const NoteItem *note) const;
    // Merges the listings of some note folders only: what changed inside existing folders.
    void refreshFolders(const QSet<QString> &folders);

    // --- Note commands (NotesStoreCommands.cpp) ---

    // The text handed to another program: the editor's selection when there is one on screen,
    // else the whole text.
    struct TextToShare
    {
        ShareableText text;
        bool isSelection = false;
        friend bool operator==(const TextToShare &, const TextToShare &) = default;
    };

    void changeFormat(NoteItem *note, NoteFormat format);
    // Re-indents (2 spaces) or minifies the selected note's JSON text; the note becomes a JSON note.
    void reformatJSON(bool pretty);
    void copySelectedContent();
    // Selects the index-th visible note, if there is one (0-based).
    void selectVisible(qsizetype index);
    // Steps through the visible notes by offset, wrapping at both ends.
    void selectAdjacent(int offset);
    void togglePreview();
    // Renames the note's file to the trimmed title, keeping its extension.
    void rename(NoteItem *note, const QString &title);
    // Moves the notes that are still in the model to the Trash and chooses a new selection.
    void moveToTrash(const QList<NoteItem *> &notes);
    // Nothing while the note's text is not loaded.
    std::optional<TextToShare> textToShare(NoteItem *note) const;

    // --- Multi-selection and comparison (NotesStoreMultiSelection.cpp) ---

    // The notes an action applies to: the multi-selected ones, else the selected one.
    QList<NoteItem *> actionTargets() const;
    // Asks for the move-to-Trash confirmation of the notes (actionTargets() when absent).
    void requestTrash(const std::optional<QList<NoteItem *>> &notes = std::nullopt);
    void showDiff();
    bool isHighlighted(const NoteItem *note) const;
    // Command-click and shift-click in the sidebar.
    void toggleInSelection(NoteItem *note);
    void extendSelection(NoteItem *note);
    // Applies a new multi-selection: fewer than two ids end it (one id becomes the selected
    // note), a pair is put in creation order, and the notes' texts are read. setMultiSelection()
    // only assigns the property.
    void applyMultiSelection(const QList<QUuid> &ids);
    void compare(NoteItem *a, NoteItem *b);
    void swapComparison();

    // --- Links and revealing notes (NotesStoreLinks.cpp) ---

    // Makes the note the visible, selected note: search cleared, folder expanded, multi-selection
    // ended, preview on when asked and the format has one.
    void reveal(NoteItem *note, bool previewing);
    // A link clicked in the preview of source: reveals a note, opens another file through the
    // platform, leaves an outside address to the system or beeps.
    OpenURLAction::Result openLink(const QUrl &url, NoteItem *source);

    // --- Folders (NotesStoreFolders.cpp) ---

    // Creates a folder with the default name made unique, puts it first, moves the notes into
    // it and starts renaming it in place. The name used, or none after a failure.
    std::optional<QString> createFolder(const QList<NoteItem *> &moving = {});
    // Collapses an expanded folder or expands a collapsed one.
    void toggleCollapsed(const QString &folder);
    // Moves each note not already there into the folder (none: the notes folder itself); a note
    // that cannot be moved stays where it is and the others go on.
    void move(const QList<NoteItem *> &notes, const std::optional<QString> &toFolder);
    // Renames a folder to the typed text (trimmed, made safe and unique); ends the in-place edit.
    void renameFolder(const QString &folder, const QString &newName);
    // Moves the folder to the Trash, with its notes or after moving them to the notes folder.
    void deleteFolder(const QString &folder, bool keepingNotes);
    // Moves the folder before another one, or to the end for none or an unknown one.
    void moveFolder(const QString &folder, const std::optional<QString> &before);
    // Swaps the folder with the one offset places away, when there is one.
    void moveFolder(const QString &folder, int offset);
    // Labels the folder with a colour, or removes its label for none.
    void setColor(const std::optional<FolderColor> &color, const QString &folder);

    // --- Creating notes (NotesStoreCreation.cpp) ---

    // An empty note of the default format in the folder (none: the notes folder itself).
    void createNote(const std::optional<QString> &folder);
    // A note holding the clipboard's text, in the selected note's folder.
    void createNoteFromClipboard();
    // A note from the clipboard waits for its text: the keys typed meanwhile are meant for it.
    bool isMakingNoteFromClipboard() const { return m_clipboardNotesWaiting > 0; }
    // Copies the files chosen in the import panel into the notes folder beside the window, and
    // selects the last once they are there.
    void importFiles();
    // Waits for the file work running beside the window (new notes' flushes, imports' copies,
    // copies saved elsewhere) and takes its outcomes: before the program ends.
    void finishFileWork();
    // Writes the selected note's current text to a file chosen in the save panel, beside the
    // window.
    void saveSelectedAs();
    // Return in the search field: keeps or picks a visible note, or makes a note named after
    // the search when nothing matches.
    void commitSearch();
    // Escape in the search field: clears the search, or when it is empty focuses the editor.
    void cancelSearch();

    // --- Manual order and drag placement (NotesStoreOrder.cpp) ---

    // The payload of the sidebar drag in progress. Not observed: drag sources set it, the drop
    // target reads it and sets it to none.
    const std::optional<SidebarDragItem> &dragItem() const { return m_dragItem; }
    void setDragItem(const std::optional<SidebarDragItem> &item) { m_dragItem = item; }
    // What dragging this row carries: the whole multi-selection when the row is part of it,
    // else the row's note alone.
    SidebarDragItem dragItem(const NoteItem *row) const;
    // The note after anchor in its folder once the excluded notes are left out; null when the
    // anchor is last or excluded itself.
    NoteItem *noteAfter(const NoteItem *anchor, const QList<NoteItem *> &excluding) const;
    // Puts the notes, in the given order, right before `before` in the folder's hand-made order
    // (at its end without one), moving their files there when they come from another folder.
    // Switches to the manual order first and saves the layout once.
    void place(const QList<NoteItem *> &notes, const std::optional<QString> &folder, NoteItem *before);
    // Moves the selected note up (-1) or down (+1) one place within its folder.
    void shiftSelectedNote(int step);

    // --- Sidebar keyboard cursor (NotesStoreCursor.cpp) ---

    // Every position the keyboard cursor can take, in sidebar order.
    QList<SidebarCursor> sidebarCursors() const;
    // Down (+1) or up (-1): one row from a note, one header from a header; never wraps.
    void sidebarMove(int step);
    // On a header: expands the folder, or enters its first note.
    void sidebarRight();
    // On a header: collapses the folder; on a note in a folder: goes to its header.
    void sidebarLeft();

    // Files longer than this (bytes) are read in the background when shown: their text also
    // goes into the editor a slice at a time (NoteDocument::sliceBuildLength characters).
    static constexpr qint64 backgroundReadSize = NoteDocument::sliceBuildLength;
    // How much of a note's first meaningful line the sidebar shows.
    static constexpr qsizetype snippetLimit = 100;
    // The delays of the autosave, of the refresh after a folder event and of the one on
    // activation.
    static constexpr std::chrono::milliseconds saveDelay{500};
    static constexpr std::chrono::milliseconds refreshDelay{250};
    static constexpr std::chrono::milliseconds backgroundRefreshDelay{60};
    // How often a dirty note whose save failed tries again (a full disk, a volume that comes
    // back): the edits must not wait in memory for the next keystroke.
    static constexpr std::chrono::milliseconds saveRetryDelay{5000};
    // A temporary save file untouched for this long was left by an interrupted save.
    static constexpr std::chrono::seconds staleSaveFileAge{60};

Q_SIGNALS:
    void notesChanged();
    // A refresh listed on another thread has been merged (or dropped, the folder having changed).
    void backgroundRefreshFinished();
    void selectedIDChanged();
    void searchQueryChanged();
    void multiSelectionChanged();
    void showingDiffChanged();
    void foldersChanged();
    void collapsedFoldersChanged();
    void renamingFolderChanged();
    void pendingFolderDeletionChanged();
    void pendingNoteDeletionChanged();
    void folderColorsChanged();
    void selectedFolderChanged();
    void errorMessageChanged();
    void editorFocusTokenChanged();
    void searchFocusTokenChanged();
    void sidebarFocusTokenChanged();
    void titleRenameTokenChanged();
    // Whatever the sidebar sections are made of changed; read sidebarSections() again.
    void sidebarSectionsChanged();
    // A note's text arrived (it was read), or was replaced or reloaded from outside the editor.
    void noteTextArrived(NoteItem *note);
    void makingNoteFromClipboardChanged();

    // Signals of the note commands, multi-selection and links:

    // Signals of folders and note creation:

    // Signals of the manual order and keyboard cursor:

private:
    friend class NotesStoreTestAccess;

    void setNotes(const QList<NoteItem *> &notes);
    void setFolders(const QStringList &folders);
    void selectionDidChange(const std::optional<QUuid> &previous);
    // "sentence.\ndescription", the one form of every error message.
    void reportFailure(const QString &sentence, const QString &description);
    void watchNote(NoteItem *note);
    void noteItemChanged(NoteItem *note, NoteItem::Change change) override;
    void invalidateSections();

    void attachPreloaded(const QString &url, const NoteFileContents &contents);
    void attachPreloaded(const PreloadedText &loaded);
    void attachText(NoteItem *note, const NoteText &text, const QString &snippet);
    // Reads the note's text in the background for a note waiting to show it.
    void askForText(NoteItem *note);
    // Whether a command on the note's whole text can run: a text still on its way for showing
    // the note is read now, as the command cannot wait for it.
    bool readForCommand(NoteItem *note);
    // A note's text arrived or was replaced: the search results follow when it changes them.
    void noteTextChanged(NoteItem *note, bool arrived);
    // The notes whose title or loaded text holds the query, in display order.
    QList<NoteItem *> searchResults(const QString &query) const;
    void syncFolders(const QStringList &names);
    // The notes a refresh listed become the model's, re-sorted, when changed says anything
    // came, went or changed its dates; then the first visible note is selected when the selected
    // one went, and the texts not read yet are queued for reading.
    void applyRefreshedNotes(const QList<NoteItem *> &merged, bool changed);
    // Merges a listing taken just now of the notes covers() answers for (the whole folder, or
    // some note folders): each listed file keeps its note or becomes a new one; a covered note
    // whose file is not listed is gone, unless isUnlistable() says its folder, in which nothing
    // was listed, could not be listed at all (asked once per folder).
    void mergeListing(const QList<NoteFileInfo> &infos, const std::function<bool(const NoteItem *)> &covers,
                      const std::function<bool(const QString &folder)> &isUnlistable);
    // Merges what a listing taken on another thread found changed since the model asked for it.
    void mergeListingChanges(const NoteListingChanges &changes);
    // A listed file: its note takes the listed version (changed when its dates did), or a new
    // note is made for it (always a change). Returns the file's note.
    NoteItem *mergeListedFile(NoteItem *note, const NoteFileInfo &info, bool &changed);
    // A note whose file is no longer listed: dropped, unless it has unsaved edits, which are
    // written back. Returns whether it stays; either way the notes changed.
    bool keepsVanishedNote(NoteItem *note, bool &changed);
    // A note whose file a listing did not name stays when its folder, in which nothing was
    // listed (listedFolders holds those with a listed note), could not be listed at all; each
    // folder is asked about once (the answers are kept in answers).
    bool isInUnlistableFolder(const NoteItem *note, const QSet<QString> &listedFolders, QHash<QString, bool> &answers,
                              const std::function<bool(const QString &folder)> &isUnlistable) const;
    // A folder that exists but whose notes cannot be listed says nothing of them.
    bool cannotListFolder(const QString &folder) const;
    // The listing of the folder `directory` taken on another thread has arrived.
    void finishBackgroundRefresh(const QString &directory, const Expected<NoteListingChanges, NoteFileStoreFailure> &changes);
    // A watched directory reported changes to these entries (none: to anything in it). Schedules
    // the refresh of that folder, of everything for the notes folder, or nothing when every
    // entry is hidden or a note file whose version the note already knows (our own saves).
    void directoryEntriesChanged(const QString &directory, const QStringList &names);
    bool changesNothing(const QString &directory, const QString &name) const;
    void refreshPending();
    // Takes the listed version's dates, and its text when it is newer than the note's and the
    // note has no unsaved edits; true when the note's dates changed (its place may move).
    bool reloadIfChangedOnDisk(NoteItem *note, const NoteFileInfo &info);
    void adoptVersionOnDisk(NoteItem *note, const NoteFileInfo &info);
    // Takes the text of a note's file read on another thread, when the note is still the one it
    // was read for, as it was then (see BackgroundReload).
    void finishReload(BackgroundReload *reload);
    // Whether a note may take its file's new text now (no unsaved edits, no keys held for it).
    bool mayTakeTextFromDisk(NoteItem *note);
    // Takes a file's text as read (outcome), with the listing's dates.
    void adoptTextFromDisk(NoteItem *note, const NoteFileInfo &info, const BackgroundReload::Outcome &outcome);
    void cancelReload(const NoteItem *note);
    // What a save of the note replaces: the version last read or written, and the title its
    // file store keeps another program's version under, found there just before the rename.
    NoteFileStore::Replacing replacing(const NoteItem *note) const;
    // After a save: another program's version kept beside the note is the one the note has
    // seen (a retry copies it no more); the user is told and the copy joins the notes.
    void adoptOutsideVersion(NoteItem *note, const NoteFileStore::Saved &saved);
    void removeStaleSaveFiles();
    // Records a file version the program has just written: its stamp and dates.
    void adoptWrittenVersion(NoteItem *note, const NoteFileVersion &version);
    // The delayed save: on a thread of its own, after the save of the note still writing when
    // one is; at once only for a text whose save cannot start so (startBackgroundSave()).
    void autosave(NoteItem *note);
    // The keys held for the note's document went in: their save waits what is left of the pause
    // after the last of them as typed.
    void heldInputPlayed(NoteItem *note);
    // Edits not saved yet when an undo or redo of a long step starts are saved first, with the
    // text from before the step: a quit during its replay then leaves the file as that save wrote
    // it (NoteDocument::leavesFileBeforeReplayForQuit()) instead of finishing the replay.
    void saveBeforeLongStepReplay(NoteItem *note);
    // Whether the document's text is still going in by slices, with no key of the user's in it:
    // its save waits for the last slice.
    static bool waitsForItsText(const NoteDocument &document);
    // Starts writing a dirty note on a thread of its own (BackgroundSave), from its document's
    // snapshot or, with no document, its own text; false when there is nothing to write, or its
    // document still waits for a text with no key in it.
    bool startBackgroundSave(NoteItem *note);
    // The first write of a note made with a long text, whose file is still empty, as one of its
    // saves (BackgroundSave): quitting waits for it, and edits and commands wait for it as for
    // any save.
    void writeNewNoteBesideWindow(NoteItem *note, const QString &fileText);
    void finishBackgroundSave(quint64 id);
    BackgroundSave *saveInFlight(const NoteItem *note) const;
    void finishSaveInFlight(NoteItem *note);
    // Tells the failure of a note's save and tries again later; always false.
    bool saveFailed(NoteItem *note, const NoteFileStoreFailure &failure);
    bool saveEveryNote(bool quitting);
    // The notes the last quit left as their files have them (NoteDocument::leavesFileBeforeReplayForQuit()):
    // the saves when the event loop ends after it leave them so too.
    QList<QPointer<NoteItem>> m_keptAtQuit;
    // The folder's files. Operations on them run beside the saves writing on threads of their
    // own: the store keeps nothing but the folder's path, a save writes a hidden temporary file
    // and renames it over its own note alone, and every other operation takes new names with
    // O_EXCL or RENAME_NOREPLACE, so a note being written never loses its name to another. What
    // must not run beside a write is moving or removing the file or folder it writes into: a
    // command on the note waits for it (deferUntilSaved()), one on its folder too
    // (runAfterSavesIn()).
    const NoteFileStore &files() const { return m_fileStore; }
    // A command on one note's file (rename, move, Trash) cannot run while the note's save writes
    // that file on its thread, and waiting for the write held the window for a few tenths of a
    // second with a note of 32 MiB, and the sync of a short note a second on a busy disk. When
    // the note has such a save, or unsaved edits, this starts it if need be, keeps `then` for when the note's saves have ended
    // (edits made meanwhile are written first), and returns true; then() gets the note and
    // whether its file holds every edit. False when the command may save and go on at once.
    bool deferUntilSaved(NoteItem *note, std::function<void(NoteItem *note, bool saved)> then);
    // Runs the commands waiting for the note's saves, once none writes any more.
    void runCommandsAfterSave(NoteItem *note, bool saved);
    // A command on a note folder (rename, delete) moves the files of the saves writing into it
    // from under them, and waiting for a 32 MiB note's write held the window for a few tenths of
    // a second. Runs command now when no save writes into the folder and no command asked before
    // it still waits; else keeps it until then, telling the user nothing (its own failure is told
    // when it runs). command answers false when it has started saves it must wait for itself: it
    // is asked again once they have ended, ahead of the commands asked after it.
    void runAfterSavesIn(const QString &folder, std::function<bool()> command);
    // Runs the waiting folder commands that nothing holds any more, in the order asked.
    void runFolderCommands();
    // Whether a save writes into the folder on its thread.
    bool isWrittenInto(const QString &folder) const;
    // The folder commands' work, once no save writes into the folder.
    void renameFolderNow(const QString &folder, const QString &wanted);
    // The end of an import's copies, on the main thread.
    void importsDone(const QStringList &chosen, const QList<Expected<QString, NoteFileStoreFailure>> &imported);
    // Flushes a new note's file beside the window; a failure is told.
    void flushBesideWindow(const std::shared_ptr<NoteFileSystem::UnsyncedFile> &file);
    // False when it has started saves to wait for first; afterWrites once it has.
    bool deleteFolderNow(const QString &folder, bool keepingNotes, bool afterWrites);
    // The notes' files moved with their folder: their unsaved edits are written at the new place.
    void saveMovedNotes(const QList<NoteItem *> &notes);
    // The file operations of the commands above, after their save.
    void renameFile(NoteItem *note, const QString &title);
    void changeFormatOfFile(NoteItem *note, NoteFormat format);
    void trashSaved(const QList<NoteItem *> &notes);
    void moveNotes(const QList<NoteItem *> &notes, const std::optional<QString> &toFolder, bool saving);
    void placeNotes(const QList<NoteItem *> &notes, const std::optional<QString> &folder, NoteItem *before,
                    bool saving);
    // The change of notes folder asked for, once nothing of this one is left to write; else
    // it waits to be asked again.
    void changeDirectoryIfWritten();
    // Asks that from the event loop, when a change waits.
    void changeDirectoryLater();
    // A dirty note whose file vanished: written back so its edits survive.
    void rescueVanishedNote(NoteItem *note);
    // The same when it cannot go back into its folder: a new note in the notes folder.
    void rescueIntoNotesFolder(NoteItem *note);
    void renameInOrder(NoteItem *note, const QString &oldFileName);

    // Private helpers of the note commands, multi-selection and links:
    // Two ids in creation order (ties by title); any other count unchanged.
    QList<QUuid> chronological(const QList<QUuid> &ids) const;
    // The note a link's path names, by its exact path, else by name near the source.
    NoteItem *linkedNote(const QString &candidate, const QString &writtenPath, const NoteItem *source) const;

    // Private helpers of folders and note creation:

    // Every new note comes from here: creates the file, selects the note and focuses the
    // editor. Null after a failure, which leaves the model as it was.
    // prepared is contents in the note's form, when made already.
    NoteItem *makeNote(const std::optional<QString> &title, const QString &contents,
                       const std::optional<NoteFormat> &format, bool showPreview,
                       const std::optional<QString> &folder, const std::optional<NoteText> &prepared = std::nullopt);
    // Drops a file name from its folder's hand-made order.
    void forgetInOrder(const QString &fileName, const std::optional<QString> &folder);

    // Private helpers of the manual order and keyboard cursor:

    // Freezes the order on screen into the hand-made order and switches the sort order to it.
    void adoptManualOrder();
    std::optional<SidebarCursor> currentCursor() const;
    void moveCursor(const SidebarCursor &to);
    // Collapses or expands a folder and saves the layout.
    void setFolderCollapsed(const QString &folder, bool collapsed);

    AppSettings *const m_settings;
    Platform *const m_platform;
    NoteFileStore m_fileStore;
    EditorAccess *m_editorAccess = nullptr;

    QList<NoteItem *> m_notes;
    QHash<QUuid, NoteItem *> m_notesByID;
    std::optional<QUuid> m_selectedID;
    QString m_searchQuery;
    QList<QUuid> m_multiSelection;
    bool m_showingDiff = false;
    QStringList m_folders;
    QSet<QString> m_collapsedFolders;
    std::optional<QString> m_renamingFolder;
    std::optional<QString> m_pendingFolderDeletion;
    QList<QUuid> m_pendingNoteDeletion;
    QMap<QString, FolderColor> m_folderColors;
    std::optional<QString> m_selectedFolder;
    QMap<QString, QStringList> m_noteOrder;
    std::optional<QString> m_errorMessage;
    int m_editorFocusToken = 0;
    int m_searchFocusToken = 0;
    int m_sidebarFocusToken = 0;
    int m_titleRenameToken = 0;

    DirectoryWatcher *m_watcher = nullptr;
    ScheduledTask m_refreshTask;
    ScheduledTask m_backgroundRefreshTask;
    // What the pending refresh covers: everything, or the folders named.
    bool m_refreshAll = false;
    QSet<QString> m_refreshFolders;
    // The listing of a refresh running on another thread, and whether another was asked for
    // meanwhile.
    BackgroundWork m_backgroundListing{this};
    bool m_listAgain = false;
    // New notes' flushes, imports' copies and copies saved elsewhere, beside the window.
    FileWorkBesideWindow m_fileWork{this};
    // Long clipboard texts made ready for their new notes, beside the window; a quit drops
    // them, leaving the text on the clipboard (unlike m_fileWork's, nothing is half done).
    FileWorkBesideWindow m_clipboardNotes{this};
    int m_clipboardNotesWaiting = 0;
    std::unique_ptr<NoteTextPreloader> m_preloader;
    // Saves writing on threads of their own, oldest first, at most one per note; the folder
    // events that came meanwhile wait for them (directoryEntriesChanged()).
    std::vector<std::unique_ptr<BackgroundSave>> m_savesInFlight;
    quint64 m_lastSaveID = 0;
    // Commands waiting for their note's saves (deferUntilSaved()), in the order asked; a
    // folder command waits for those asked before it (`order` tells).
    struct CommandAfterSave
    {
        QPointer<NoteItem> note;
        std::function<void(NoteItem *, bool)> run;
        quint64 order = 0;
    };
    std::vector<CommandAfterSave> m_commandsAfterSaves;
    // Commands on note folders waiting for the saves writing into them (runAfterSavesIn()).
    struct FolderCommandAfterSaves
    {
        QString folder;
        std::function<bool()> run;
        quint64 order = 0;
    };
    std::vector<FolderCommandAfterSaves> m_folderCommandsAfterSaves;
    quint64 m_lastCommandOrder = 0;
    bool m_runningFolderCommands = false;
    // The new texts of long notes being read on threads of the pool, at most one per note.
    std::vector<std::unique_ptr<BackgroundReload>> m_reloads;
    QList<std::pair<QString, QStringList>> m_eventsDuringSaves;

    // The sections are rebuilt only after one of their inputs changed (or the day did).
    mutable std::optional<QList<SidebarSection>> m_sectionsCache;
    mutable QDate m_sectionsCacheDay;
    // The last search and its results, so that a query typed further filters only those, and
    // a changed text is searched again alone. Dropped whenever the notes or their titles change.
    struct LastSearch
    {
        QString query;
        QList<NoteItem *> results;
        // Notes whose text changed since.
        QSet<NoteItem *> changed;
    };
    mutable std::optional<LastSearch> m_lastSearch;
    // Notes by path for the background reading's hand-overs; rebuilt after a change of notes
    // or of a path.
    mutable QHash<QString, NoteItem *> m_notesByPath;
    mutable bool m_notesByPathStale = true;
    mutable qsizetype m_titleKeysMade = 0;

    // State of the note commands, multi-selection and links:

    // State of folders and note creation:
    // The notes folder to read once this one's writes have landed (changeDirectory()).
    std::optional<QString> m_nextDirectory;

    // State of the manual order and keyboard cursor:
    std::optional<SidebarDragItem> m_dragItem;

    // Last, so that it is the first to go: it waits for its write, whose failure is told here.
    LayoutFileWriter m_layoutWriter{this,
                                    [this](const QString &description) {
                                        reportFailure(tr("Impossibile salvare l'ordine delle cartelle"), description);
                                    },
                                    [this] { changeDirectoryLater(); }};
};
