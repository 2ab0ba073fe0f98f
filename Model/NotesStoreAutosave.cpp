// Edits, the delayed save half a second after the last one, the save itself and whole-text
// replacement.

#include "NotesStore.h"

#include "ContinuationBlocks.h"

#include "AppSettings.h"
#include "EditorAccess.h"
#include "Platform.h"
#include "QuilloryCore/Files/NoteSortOrder.h"
#include "QuilloryCore/Text/FormatDetector.h"
#include "QuilloryCore/Text/NoteSnippet.h"

#include <QSet>
#include <QTextCursor>
#include <QScopedValueRollback>
#include <QTextDocument>
#include <algorithm>

namespace {
// Longer pastes are not examined for their format: detection reads the whole text.
constexpr qsizetype detectionLimit = 1'000'000;
} // namespace

void NotesStore::textDidChange(NoteItem *note, NoteDocument *document, bool detectFormat)
{
    if (!note || !note->isLoaded())
        return;
    note->setDirty(true);
    note->setCharacterCount(note->textLength());
    scheduleSave(note);
    // Search results match on the loaded texts: this one is searched again.
    noteTextChanged(note, false);

    if (detectFormat && m_settings->autoDetectFormat() && note->characterCount() <= detectionLimit) {
        const std::optional<NoteFormat> detected =
            FormatDetector::detect(note->plainText());
        if (detected && *detected != note->format())
            changeFormat(note, *detected);
    }
}

void NotesStore::heldInputPlayed(NoteItem *note)
{
    // A change of notes folder waits for the keys held; those that edited wait for their save.
    changeDirectoryLater();
    // The pause before saving keys that waited for the text runs from the last of them as typed,
    // never less: it went by while they waited, and a whole pause more once they were in put keys
    // typed at once into a note of megabytes on disk a second later on a busy machine. Until the
    // last is in, each went in with a whole pause, so no save writes only some of them.
    const NoteDocument *document = note->builtDocument();
    if (!document || !document->lastInputHeldAt() || !note->isDirty() || !note->saveTask().isPending())
        return;
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(m_platform->monotonicNow()
                                                                             - *document->lastInputHeldAt());
    scheduleSave(note, std::clamp(saveDelay - since, std::chrono::milliseconds(0), saveDelay));
}

void NotesStore::saveBeforeLongStepReplay(NoteItem *note)
{
    NoteDocument *document = note->builtDocument();
    // Megabytes put back by an earlier undo and not saved yet would be read out of the document
    // at once: that quit finishes the replay, as it did.
    if (!document || !note->isDirty() || !note->isLoaded() || !contains(note) || document->readsBackBeforeSave())
        return;
    // The text that save took is older: the replay waits for it to end (finishBackgroundSave()),
    // the views holding the keys typed meanwhile, and this is told again.
    if (saveInFlight(note)) {
        document->holdLongStepReplay();
        return;
    }
    // The snapshot is taken now, before the replay's first slice; a long note is written beside
    // the window.
    if (!startBackgroundSave(note))
        save(note);
}

void NotesStore::scheduleSave(NoteItem *note, std::chrono::milliseconds delay)
{
    QPointer<NoteItem> weakNote = note;
    // The note owns the task, so a dropped note's save never runs; the store is the context.
    note->saveTask().schedule(*m_platform, delay, this, [this, weakNote] {
        if (weakNote)
            autosave(weakNote);
    });
}

void NotesStore::autosave(NoteItem *note)
{
    note->saveTask().cancel();
    // A paste going in a slice at a time would have to be put in at once, holding the window: the
    // autosave waits for its last slice (which schedules one again).
    if (const NoteDocument *document = note->builtDocument(); document && document->isPasting()) {
        scheduleSave(note);
        return;
    }
    // One save of a note at a time, in the order of its edits: the next starts from this one's.
    if (BackgroundSave *inFlight = saveInFlight(note)) {
        inFlight->setSavesAgain();
        return;
    }
    // The save starts once the document tells this, from the event loop.
    void (NoteDocument::*waitFor)() = nullptr;
    if (NoteDocument *document = note->builtDocument(); document && note->isDirty() && contains(note)) {
        // Megabytes that undo or the program put back are read out of the editor a slice per
        // turn first: the save starts once the last is read (or a save meanwhile read the rest).
        if (document->readBackBySlices())
            waitFor = &NoteDocument::pasteFinished;
        // A text the program put in whole (a replacement off screen) still going in a slice per
        // turn is whole only in what the document holds aside: saved at once, the window's
        // thread read it out and wrote it, a second on a busy disk. The save waits for the last
        // slice.
        else if (waitsForItsText(*document))
            waitFor = &NoteDocument::completed;
        if (waitFor) {
            const QPointer<NoteItem> weakNote = note;
            connect(document, waitFor, this, [this, weakNote] {
                if (weakNote)
                    autosave(weakNote);
            }, Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
            return;
        }
    }
    if (!startBackgroundSave(note))
        save(note);
}

bool NotesStore::waitsForItsText(const NoteDocument &document)
{
    // Keys played into the part arrived, or worked out ahead of it, are saved from the file's
    // text at once (startBackgroundSave()); a text still read from the file has none to wait for.
    return !document.isComplete() && !document.isAwaitingText() && !document.hasArrivedTextEdits()
        && !document.hasHeldKeysAhead();
}

bool NotesStore::startBackgroundSave(NoteItem *note)
{
    NoteDocument *document = note->builtDocument();
    if (!note->isDirty() || !note->isLoaded() || !contains(note))
        return false;
    if (document
        && (!(document->isComplete() || document->hasArrivedTextEdits() || document->hasHeldKeysAhead())
            || document->isAwaitingText()))
        return false;
    // Two writes of one file from two threads could land in either order.
    Q_ASSERT(!saveInFlight(note));
    const quint64 id = ++m_lastSaveID;
    NoteTextPatch snapshot;
    if (document) {
        note->dropStaleText();
        snapshot = document->takeSaveSnapshot();
    } else {
        // A note changed with no document (a box ticked in its preview): its own text.
        snapshot = NoteTextPatch::untracked(note->text());
    }
    // On the main thread, through the event loop; a wait meanwhile may have taken the outcome.
    m_savesInFlight.push_back(std::make_unique<BackgroundSave>(id, note, document, m_fileStore, std::move(snapshot),
                                                               replacing(note), snippetLimit, this,
                                                               [this, id] { finishBackgroundSave(id); }));
    return true;
}

void NotesStore::writeNewNoteBesideWindow(NoteItem *note, const QString &fileText)
{
    Q_ASSERT(!saveInFlight(note));
    const quint64 id = ++m_lastSaveID;
    m_savesInFlight.push_back(std::make_unique<BackgroundSave>(id, note, m_fileStore, fileText, note->text(),
                                                               replacing(note), snippetLimit, this,
                                                               [this, id] { finishBackgroundSave(id); }));
}

void NotesStore::finishBackgroundSave(quint64 id)
{
    const auto found = std::find_if(m_savesInFlight.begin(), m_savesInFlight.end(),
                                    [id](const auto &save) { return save->id() == id; });
    if (found == m_savesInFlight.end())
        return;
    const std::unique_ptr<BackgroundSave> save = std::move(*found);
    m_savesInFlight.erase(found);
    BackgroundSave::Outcome outcome = save->takeOutcome();
    NoteItem *note = save->note();
    NoteDocument *document = save->document();
    const Expected<NoteFileVersion, NoteFileStoreFailure> &written = outcome.saved.written;
    if (document) {
        document->adoptSavedText(outcome.text, save->changeCount());
        document->textWritten(written ? save->wholeTextChangeCount() : std::nullopt);
    }
    // A replay waiting for this save to end (saveBeforeLongStepReplay()) starts, failed or not;
    // also one of a document that took the note's place meanwhile.
    for (NoteDocument *waiting : {document, note ? note->builtDocument() : nullptr}) {
        if (waiting)
            waiting->releaseLongStepReplay();
    }
    if (note && contains(note)) {
        adoptOutsideVersion(note, outcome.saved);
        if (!written && save->rescues()) {
            rescueIntoNotesFolder(note);
        } else if (!written) {
            // A new note's first write starts with the note clean (writeNewNoteBesideWindow()):
            // its text is not on the disk until a retry writes it.
            note->setDirty(true);
            saveFailed(note, written.error());
        } else {
            adoptWrittenVersion(note, *written);
            note->setSaveFailure(std::nullopt);
            // Edits made while it was writing are still to be saved.
            const bool unchanged = document
                ? note->builtDocument() == document && document->changeCount() == save->changeCount()
                : save->noteRevision() && !note->builtDocument() && note->revision() == *save->noteRevision();
            if (unchanged) {
                note->setDirty(false);
                note->keepSavedText(outcome.text);
            }
            note->setSnippet(outcome.snippet);
            if (m_settings->sortOrder() == NoteSortOrder::modified)
                resort();
            if (note->isDirty() && (save->savesAgain() || !note->saveTask().isPending()))
                autosave(note);
        }
    } else if (outcome.saved.outsideCopy) {
        scheduleRefresh();
    }
    // The folder events that came while saves were writing: ours are known now.
    if (m_savesInFlight.empty()) {
        const auto events = std::exchange(m_eventsDuringSaves, {});
        for (const auto &[directory, names] : events)
            directoryEntriesChanged(directory, names);
    }
    // A change of notes folder may have waited for this save.
    changeDirectoryLater();
    if (!note || !contains(note)) {
        // A command on a note that has left the model has no file of its own to act on.
        std::erase_if(m_commandsAfterSaves, [this](const CommandAfterSave &command) {
            return !command.note || (!contains(command.note) && !saveInFlight(command.note));
        });
        runFolderCommands();
        return;
    }
    const bool commandsWait = std::any_of(m_commandsAfterSaves.cbegin(), m_commandsAfterSaves.cend(),
                                          [note](const CommandAfterSave &command) { return command.note == note; });
    if (commandsWait) {
        // Edits made while it wrote go to the file before the command: a note goes to the Trash
        // holding them.
        if (written && note->isDirty() && !saveInFlight(note))
            autosave(note);
        if (!saveInFlight(note))
            runCommandsAfterSave(note, !note->isDirty());
    }
    runFolderCommands();
}

bool NotesStore::deferUntilSaved(NoteItem *note, std::function<void(NoteItem *, bool)> then)
{
    // A command asked while others wait runs after them.
    const bool othersWait = std::any_of(m_commandsAfterSaves.cbegin(), m_commandsAfterSaves.cend(),
                                        [note](const CommandAfterSave &command) { return command.note == note; });
    if (!othersWait && !saveInFlight(note)) {
        if (!startBackgroundSave(note))
            return false;
        note->saveTask().cancel();
    }
    m_commandsAfterSaves.push_back({note, std::move(then), ++m_lastCommandOrder});
    return true;
}

void NotesStore::runAfterSavesIn(const QString &folder, std::function<bool()> command)
{
    m_folderCommandsAfterSaves.push_back({folder, std::move(command), ++m_lastCommandOrder});
    runFolderCommands();
    if (m_folderCommandsAfterSaves.empty() || m_folderCommandsAfterSaves.back().order != m_lastCommandOrder)
        return;
    // Kept: the sidebar still shows the folder until it runs, and a second rename or delete asked
    // meanwhile finds it gone then. That one says nothing.
    m_folderCommandsAfterSaves.back().run = [this, folder, run = std::move(m_folderCommandsAfterSaves.back().run)] {
        return !m_folders.contains(folder) || run();
    };
}

bool NotesStore::isWrittenInto(const QString &folder) const
{
    return std::any_of(m_savesInFlight.cbegin(), m_savesInFlight.cend(),
                       [this, &folder](const auto &save) { return m_fileStore.folder(save->url()) == folder; });
}

void NotesStore::runFolderCommands()
{
    // A command may end saves (a short note's, at once) whose end comes back here.
    if (m_runningFolderCommands)
        return;
    const QScopedValueRollback running(m_runningFolderCommands, true);
    while (!m_folderCommandsAfterSaves.empty()) {
        const FolderCommandAfterSaves &next = m_folderCommandsAfterSaves.front();
        const bool notesWait = std::any_of(m_commandsAfterSaves.cbegin(), m_commandsAfterSaves.cend(),
                                           [&next](const CommandAfterSave &command) { return command.order < next.order; });
        if (notesWait || isWrittenInto(next.folder))
            return;
        // Taken out while it runs: it may ask for another folder command, which goes after it.
        FolderCommandAfterSaves command = std::move(m_folderCommandsAfterSaves.front());
        m_folderCommandsAfterSaves.erase(m_folderCommandsAfterSaves.begin());
        // One that started saves waits for them, first in line again.
        if (!command.run()) {
            m_folderCommandsAfterSaves.insert(m_folderCommandsAfterSaves.begin(), std::move(command));
            return;
        }
    }
}

void NotesStore::runCommandsAfterSave(NoteItem *note, bool saved)
{
    std::vector<CommandAfterSave> due;
    std::erase_if(m_commandsAfterSaves, [note, &due](CommandAfterSave &command) {
        if (command.note != note)
            return false;
        due.push_back(std::move(command));
        return true;
    });
    // One command may take the note out of the model (the Trash) or start its next save.
    const QPointer<NoteItem> weakNote = note;
    for (const CommandAfterSave &command : due) {
        if (!weakNote || !contains(weakNote))
            return;
        command.run(weakNote, saved);
    }
}

void NotesStore::saveBesideWindow(NoteItem *note)
{
    if (note && note->isLoaded() && contains(note))
        autosave(note);
}

BackgroundSave *NotesStore::saveInFlight(const NoteItem *note) const
{
    const auto found = std::find_if(m_savesInFlight.cbegin(), m_savesInFlight.cend(),
                                    [note](const auto &save) { return save->note() == note; });
    return found != m_savesInFlight.cend() ? found->get() : nullptr;
}

void NotesStore::finishSaveInFlight(NoteItem *note)
{
    // Taking one outcome may start the note's next save (edits made meanwhile): that one too.
    while (BackgroundSave *save = saveInFlight(note))
        finishBackgroundSave(save->id());
}

void NotesStore::finishSavesInFlight()
{
    while (!m_savesInFlight.empty())
        finishBackgroundSave(m_savesInFlight.front()->id());
}

bool NotesStore::saveFailed(NoteItem *note, const NoteFileStoreFailure &failure)
{
    const QString message = tr("Impossibile salvare «%1»").arg(note->title()) + QStringLiteral(".\n")
        + failure.description();
    // One alert per run of failures: a retry that fails the same way says nothing new.
    if (note->saveFailure() != message)
        setErrorMessage(message);
    note->setSaveFailure(message);
    // Another notes folder read now would drop these edits: the change is dropped instead, and
    // the alert says why.
    m_nextDirectory.reset();
    QPointer<NoteItem> weakNote = note;
    note->saveTask().schedule(*m_platform, saveRetryDelay, this, [this, weakNote] {
        if (weakNote)
            autosave(weakNote);
    });
    return false;
}

bool NotesStore::save(NoteItem *note)
{
    finishSaveInFlight(note);
    note->saveTask().cancel();
    if (!note->isDirty() || !note->isLoaded())
        return true;
    // A note dropped from the model is never written back.
    if (!contains(note))
        return true;
    // The same save as beside the window, waited for: a long note's text is put together from
    // its last save's on the save's thread, which is quicker than reading it all out of the
    // document even when the caller waits.
    if (startBackgroundSave(note)) {
        finishSaveInFlight(note);
        return !note->isDirty();
    }

    const QString text = note->textForSave();
    NoteDocument *document = note->builtDocument();
    const std::optional<quint64> changeCount = document ? document->wholeTextChangeCount() : std::nullopt;
    // Only this note's file, whose own save in flight is finished above: a short note's save
    // does not wait for a long one writing another file.
    const NoteFileStore::Saved saved = m_fileStore.save(text, note->url(), replacing(note));
    adoptOutsideVersion(note, saved);
    const Expected<NoteFileVersion, NoteFileStoreFailure> &written = saved.written;
    if (document)
        document->textWritten(written ? changeCount : std::nullopt);
    if (!written)
        return saveFailed(note, written.error());
    // Before anything else: the folder event of this very write must find the file known.
    adoptWrittenVersion(note, *written);
    note->setSaveFailure(std::nullopt);
    note->setDirty(false);
    note->setSnippet(NoteSnippet::make(text, snippetLimit));
    if (m_settings->sortOrder() == NoteSortOrder::modified)
        resort();
    return true;
}

NoteFileStore::Replacing NotesStore::replacing(const NoteItem *note) const
{
    return {note->fileVersion(), tr("%1 (versione esterna)").arg(note->title())};
}

void NotesStore::adoptOutsideVersion(NoteItem *note, const NoteFileStore::Saved &saved)
{
    if (saved.outsideVersion)
        note->setFileVersion(*saved.outsideVersion);
    if (!saved.outsideCopy)
        return;
    setErrorMessage(tr("«%1» è stata modificata da un altro programma: la sua versione è in «%2».")
                        .arg(note->title(), NoteItem::titleOfFile(*saved.outsideCopy)));
    scheduleRefresh();
}

void NotesStore::adoptWrittenVersion(NoteItem *note, const NoteFileVersion &version)
{
    // A version whose stamp could not be read (the file vanished right after its creation)
    // still counts as ours from now on.
    const NoteFileStamp &stamp = version.stamp;
    const QDateTime date = stamp.isValid() ? stamp.modifiedDate() : m_platform->currentDate();
    note->setFileVersion(version);
    note->setKnownModificationDate(date);
    note->setModified(date, NoteFileStamp::nanosecondsBeyondMillisecond(stamp.modifiedNanoseconds));
}

void NotesStore::forgetSaveFailures()
{
    for (NoteItem *note : std::as_const(m_notes))
        note->setSaveFailure(std::nullopt);
}

void NotesStore::retryFailedSaves()
{
    const QList<NoteItem *> notes = m_notes;
    for (NoteItem *note : notes) {
        if (note->isDirty() && note->saveFailure())
            saveBesideWindow(note);
    }
}

bool NotesStore::saveAll()
{
    return saveEveryNote(false);
}

bool NotesStore::saveAllBesideWindow()
{
    bool savedAll = true;
    // A copy: a save may re-sort the notes.
    const QList<NoteItem *> notes = m_notes;
    for (NoteItem *note : notes) {
        if (!note->isDirty() || !note->isLoaded() || !contains(note))
            continue;
        autosave(note);
        savedAll = savedAll && (saveInFlight(note) || !note->isDirty());
    }
    return savedAll;
}

bool NotesStore::saveAllBeforeQuit()
{
    return saveEveryNote(true);
}

bool NotesStore::saveEveryNote(bool quitting)
{
    // A replay's share of the quit goes by while the saves in flight write (one of them may be
    // writing the text from before its step): one after the other, under load, they took more
    // than the second a quit has.
    if (quitting) {
        // A copy: the save of the text from before a step may re-sort the notes.
        const QList<NoteItem *> replaying = m_notes;
        for (NoteItem *note : replaying) {
            if (NoteDocument *document = note->builtDocument(); document && contains(note))
                document->goOnWithReplayBeforeQuit();
        }
    }
    finishSavesInFlight();
    // The folder commands waiting for those saves have run with them (or started saves of their
    // own, finished above too).
    Q_ASSERT(m_folderCommandsAfterSaves.empty());
    bool savedAll = true;
    const QList<NoteItem *> notes = m_notes;
    // A note whose undo or redo of a long step would take longer than the quit has to end, and
    // whose file holds the text from before that step as our save wrote it, is left as its file
    // has it. Another program's version in its place is no text of the note's: that note is saved
    // as ever, the other version kept beside it.
    // The saves when the event loop ends after the quit leave such a note as the quit did, while
    // its replay has not moved on.
    QSet<const NoteItem *> keptAsOnDisk;
    if (quitting)
        m_keptAtQuit.clear();
    for (NoteItem *note : notes) {
        NoteDocument *document = note->builtDocument();
        if (!document || !contains(note))
            continue;
        if (!quitting) {
            if (m_keptAtQuit.contains(note) && document->fileHoldsTextBeforeReplay())
                keptAsOnDisk.insert(note);
        } else if (document->leavesFileBeforeReplayForQuit()) {
            const Expected<NoteFileStamp, NoteFileStoreFailure> stamp = m_fileStore.stamp(note->url());
            if (stamp && *stamp == note->fileVersion().stamp) {
                keptAsOnDisk.insert(note);
                m_keptAtQuit.append(note);
            }
        }
    }
    // Keys typed into a note whose text is still arriving are played when it is all in, and
    // they make it dirty: that happens now, before the dirty notes are saved, its file read
    // now when its text has not come yet. A text arriving with no key held has nothing to
    // save and goes on arriving a slice at a time. Quitting, the keys that can go into the part
    // arrived so far go there, and the save takes the rest from the text itself: putting 32 MiB
    // into the editor first took a quarter of a second or more of the time the quit has. Those
    // that reach beyond it (End in the line still arriving, then typing) are worked out on the
    // text as read when their edit of it is known, and saved so, held still; the others need
    // the rest in the editor first. Keys held behind a paste going in are worked out so too when
    // quitting; otherwise they wait for the paste, and the save writes the whole paste without them.
    for (NoteItem *note : notes) {
        const NoteDocument *waiting = note->builtDocument();
        if (!waiting || !waiting->hasHeldInput() || (waiting->isPasting() && !quitting) || keptAsOnDisk.contains(note))
            continue;
        ensureLoaded(note);
        if (NoteDocument *document = note->builtDocument()) {
            if (quitting)
                document->playHeldInputIntoArrivedText();
            if (document->hasHeldKeysAhead())
                note->setDirty(true);
            else if (document->hasHeldInput()) {
                document->complete();
                document->playHeldInput();
            }
        }
    }
    // Every file is written at once, each on a thread of its own: one sync after another, on a
    // busy disk, took longer than the second a quit has.
    QSet<const NoteItem *> started;
    for (NoteItem *note : notes) {
        if (!keptAsOnDisk.contains(note) && note->isDirty() && !saveInFlight(note) && startBackgroundSave(note))
            started.insert(note);
    }
    for (NoteItem *note : notes) {
        if (keptAsOnDisk.contains(note))
            continue;
        finishSaveInFlight(note);
        // A write that failed here is not tried again at once.
        const bool failed = started.contains(note) && note->isDirty() && note->saveFailure();
        if (note->isDirty() && (failed || !save(note))) {
            savedAll = false;
            // The quit is refused: the application goes on with the whole text in the editor.
            if (NoteDocument *document = note->builtDocument();
                document && (document->hasArrivedTextEdits() || document->hasHeldKeysAhead()))
                document->complete();
        }
    }
    // Every edit of this folder is on disk: the next start reads the folder chosen last. This run
    // reads nothing more.
    if (quitting && savedAll && m_nextDirectory)
        m_settings->setNotesDirectory(*std::exchange(m_nextDirectory, std::nullopt));
    return savedAll;
}

void NotesStore::replaceText(NoteItem *note, const QString &text)
{
    if (!note || !note->isLoaded())
        return;
    NoteDocument *document = note->builtDocument();
    // The replacement is one step of the whole text's history.
    if (document)
        document->complete();
    const bool onScreen = document && m_editorAccess && m_editorAccess->shownDocument() == document->textDocument();
    if (onScreen) {
        // One step of the note's own undo history, as if typed.
        QTextCursor cursor(document->textDocument());
        cursor.beginEditBlock();
        cursor.select(QTextCursor::Document);
        ContinuationBlocks::insertText(cursor, NoteDocument::storedForm(NoteDocument::documentForm(text)));
        cursor.endEditBlock();
        textDidChange(note, document, false);
    } else {
        // Off screen there is no view to undo in; the document forgets its history (its steps
        // describe the old text) and its applied style.
        note->replaceText(text);
        if (document)
            document->setAppliedStyle(std::nullopt);
        textDidChange(note, document, false);
    }
    note->incrementRevision();
}
