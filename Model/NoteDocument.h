#pragma once

// The loaded text of one note and the state that must outlive switching notes: the text
// document (whose undo stack is the note's own undo history), the scroll position, the editor
// style last applied and the editor's cached view. It also owns the file's line-ending style:
// the document holds LF, and textForSave() writes the style the file had (CRLF or CR, from its
// first line end), so a file keeps its line ends byte for byte.
//
// Changes the program makes itself (loading, a reload from disk, replacing the text, colouring)
// are guarded: they never reach textEdited(), which is what marks a note dirty. Saving, dirty
// state and scheduling belong to the notes model.
//
// A long text is put into a new document a slice at a time between event-loop turns
// (buildFrom()), so that showing a very large note never holds the window: the first screen is
// there at once, and the document answers for its whole text meanwhile.

#include "EditorStyle.h"
#include "SplicedText.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QTextCursor>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class NoteText;
class NoteTextPatch;
class PatchedTextCursor;
class PendingNoteText;
class QAbstractTextDocumentLayout;
class QTextDocument;
class QTimer;

class NoteDocument final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoteDocument)

public:
    enum class LineEnding { lf, crlf, cr };
    // Makes the layout the document gets before its text is set (see Platform); may be empty
    // or return null. Without a layout Qt reports no content changes, so no textEdited().
    using LayoutFactory = std::function<QAbstractTextDocumentLayout *(QTextDocument *)>;

    // fileText is the file's text as decoded, with its own line ends.
    explicit NoteDocument(const QString &fileText, const LayoutFactory &makeLayout = {},
                          QObject *parent = nullptr);
    // A text that already has "\n" line ends, and the style the file writes them in.
    NoteDocument(const QString &documentText, LineEnding lineEnding, const LayoutFactory &makeLayout,
                 QObject *parent = nullptr);
    ~NoteDocument() override;

    // The text storage that editors show and edit in place. A long text replaced whole
    // (replaceAll(), replaceText()) goes into a new one (see textDocumentReplaced()).
    QTextDocument *textDocument() const { return m_document; }

    // Puts a note's text into the document, replacing what it holds: at once when it is at most
    // sliceBuildLength long, else its first slice now and the rest a slice per event-loop turn
    // until complete() or the last slice. Until then length(), text(), textForSave() and
    // pendingText() answer for the whole text while the text document holds only what has
    // arrived; nothing may edit it meanwhile (views stay read-only), and the undo history starts
    // when it is complete. A replacement meanwhile (replaceAll(), replaceText()) starts again
    // with the new text.
    void buildFrom(const NoteText &text);
    bool isComplete() const { return !m_pending; }
    // Puts the rest of the text in at once.
    void complete();
    // The whole text while it is being put in; empty once complete.
    NoteText pendingText() const;
    // Makes the document wait, empty and incomplete, for a text that is still being read from
    // its file: views show it read-only and hold the keys typed meanwhile. buildFrom() puts the
    // text in when it comes, with the text's line-ending style; complete() cannot finish it
    // before (there is nothing to finish with).
    void awaitText();
    bool isAwaitingText() const { return m_awaitingText; }
    // Shows the first lines of the text waited for, read ahead of the rest, in place of any shown
    // before; it stays waiting, read-only, holding keys, and answers for no text (length(),
    // text() and the undo history know nothing of them). buildFrom() goes on after them when
    // they begin its text, else starts again; awaitText() takes them away.
    void showHead(const NoteText &head);
    // Whether a view holds keys typed while the text arrives; they go in, and make the note
    // dirty, once it is complete, a few at a time. Cleared by the view when the last is in.
    bool hasHeldInput() const { return m_heldInput; }
    void setHasHeldInput(bool held);
    // A view held a key typed at a time of Platform::monotonicNow(): the pause before the save
    // runs from the last such key, not from when it goes in (see lastInputHeldAt()).
    void inputHeld(std::chrono::nanoseconds at);
    // When the last key still held, or being played, was typed (until heldInputPlayed() is
    // handled); none when no key is held.
    std::optional<std::chrono::nanoseconds> lastInputHeldAt() const { return m_lastInputHeldAt; }
    // Asks the view to put every key it holds in now (a quit saves them); only once complete.
    void playHeldInput();
    // Asks the view to put in now, while the rest of the text is still to come, the keys it holds
    // that act only on the part already in, away from its end, as they would on the whole text:
    // a quit saves them without putting the rest in first (takeSaveSnapshot()). Those it cannot
    // play so it keeps; hasHeldInput() tells. During a paste none goes in (they follow the whole
    // paste): the view works them out for the save only (keepHeldKeysAhead()).
    void playHeldInputIntoArrivedText();
    // Whether keys went into the part arrived so far (playHeldInputIntoArrivedText()).
    bool hasArrivedTextEdits() const { return m_arrivedTextEdit.has_value(); }
    // A cursor at anchor and position (in the text, the keys played into the part arrived
    // included) over the whole text as read with those keys' edits, on which the view works out
    // the keys it could not play there; none when complete, or when the text is not the file's
    // (a save cannot take the rest from it). During a paste: over the text with the whole paste
    // in, the positions from the paste's place on after it.
    std::optional<PatchedTextCursor> arrivingTextCursor(qsizetype anchor, qsizetype position) const;
    // The whole text as the keys still held will leave it (worked out on arrivingTextCursor()),
    // for the quit's save: the keys stay held, and play into the editor as ever once the text (or
    // the paste) is all in. Forgotten then, and when the keys go into the part arrived again.
    void keepHeldKeysAhead(const PatchedTextCursor &cursor);
    // Whether a save writes keys still held (keepHeldKeysAhead()).
    bool hasHeldKeysAhead() const { return m_heldKeysAhead != nullptr; }
    // Longer texts are put in a slice at a time: inserting 32 MiB at once held the window for
    // about 3 s (Qt makes one block per line); this much takes about 25 ms.
    static constexpr qsizetype sliceBuildLength = 256 * 1024;
    // The first slice, put in at once: more than a screenful.
    static constexpr qsizetype firstSliceLength = 64 * 1024;
    // A slice's share of an event-loop turn, leaving the rest of a frame to input and painting.
    static constexpr std::chrono::milliseconds sliceBudget{8};

    // Puts a paste's text in at cursor, replacing its selection, as one step of the undo history:
    // at once when it is at most pasteSliceLength() long, else a slice per event-loop turn (Qt
    // took seconds to put megabytes in at once), each taking about sliceBudget. Meanwhile
    // isPasting(): pasteStarted() and pasteFinished() tell views to stay read-only and hold the
    // keys typed, and the document holds the text pasted so far. A save meanwhile writes the
    // text with the whole paste in (textForSave(), takeSaveSnapshot()) while the rest goes on
    // going in; a text replaced whole drops what is still to come.
    void paste(const QTextCursor &cursor, const QString &text);
    bool isPasting() const { return m_paste != nullptr || m_slicedEdit != nullptr; }
    // Puts the rest of a paste (or of an edit going in by slices) in at once.
    void finishPaste();
    // Quitting while undo or redo replays a long step: the replay goes on for at most
    // quitReplayBudget of the window's processor time (while the saves still writing end), after
    // longStepReplayStarts() when it has not started yet.
    void goOnWithReplayBeforeQuit();
    // When it has not ended then, the file holds the text from before it (a save wrote that
    // text: see textWritten()) and no key waits behind it, true: the quit leaves the file as it
    // is and writes nothing of this note. Under load, replaying the undo of a 32 MiB paste took
    // seconds, and a quit must be answered within one; the file is never left with a text half
    // replayed. Keys typed meanwhile are the user's own: for them the replay is finished and
    // saved as before.
    bool leavesFileBeforeReplayForQuit() const;
    // The same, as things stand, without going on with the replay.
    bool fileHoldsTextBeforeReplay() const;
    // Keeps a long step's replay from starting (longStepReplayStarts() is told again when
    // released): the text from before it is to be saved, and another save of the note is still
    // writing. A save or a quit that finishes the replay goes on regardless.
    void holdLongStepReplay() { m_replayHeld = true; }
    void releaseLongStepReplay();
    // Whether a save now would read megabytes of the text out of the document at once (see
    // readBackBySlices()).
    bool readsBackBeforeSave() const { return unknownEditedLength() > readBackLength(); }
    static constexpr std::chrono::milliseconds quitReplayBudget{100};
    static void setQuitReplayBudgetForTesting(std::optional<std::chrono::milliseconds> budget);
    // Puts the rest of an edit going in by slices in at once: a save writes it whole, never with
    // only part of the matches replaced.
    void finishSlicedEdit();
    // Makes an edit of many changes on the user's behalf (replacing every match) as a paste goes:
    // each call of edit makes as much of it as takes about the budget given (all of it when none),
    // joining the step of the one before in the undo history, and answers whether it is done. The
    // first call is made now; the rest a turn at a time, isPasting() meanwhile, with the same
    // signals, the same wait of the views and the same finishing before a save. A text replaced
    // whole drops the rest.
    using SlicedEdit = std::function<bool(std::optional<std::chrono::milliseconds> budget)>;
    void editBySlices(SlicedEdit edit);
    // Removes what a cursor selects (a cut, Delete over a selection) as one step of the undo
    // history: at once when it is at most pasteSliceLength() long, else a stretch at a time from
    // its end, as editBySlices() goes (Qt removing 100,000 lines at once held the window for a
    // fifth of a second).
    void removeSelection(const QTextCursor &selection);
    // A step of the user made of many steps of the text document (a paste, a removal or a
    // replace all going in by slices) lies between two marks in its undo history. Undo reaches
    // the closing mark first and redo the opening one: the rest of the step is then undone or
    // redone a document step per share of a turn, as editBySlices() goes, up to the other mark,
    // so that one undo or redo takes the whole step out or puts it back without holding the
    // window. Whoever edits by slices opens the step before the first slice and closes it after
    // the last.
    void openLongStep() { markLongStep(true); }
    void closeLongStep() { markLongStep(false); }
    // A paste longer than this goes in by slices; a paste's first slice is about this long.
    static qsizetype pasteSliceLength();
    // Fixes every slice's length (tests make many slices out of short texts); zero: the default,
    // each slice sized to take about sliceBudget.
    static void setPasteSliceLengthForTesting(qsizetype length);
    // How much of a long removal goes in each of its steps (the slice length a test fixed, if any).
    static qsizetype removedStretchLength();

    // Length in UTF-16 code units, without copying the text.
    qsizetype length() const;
    // The whole text with "\n" line ends. Read from the raw text: the plain-text export would
    // turn U+00A0 into a space and U+2028 into a line break (see fromStoredForm()).
    QString text() const;
    // The whole text with the file's line-ending style, as it is written to disk.
    QString textForSave() const;
    LineEnding lineEnding() const { return m_lineEnding; }

    // What a save writes, taken without reading the whole text out of the text document (which
    // for a note of 32 MiB held the window for a quarter of a second on every save): the text the
    // last such save wrote and the stretches edited since, the document keeping track of them as
    // it changes. Where it cannot tell (no layout reports changes, the program
    // replaced the text, no save has put a text together yet) the patch holds the whole text.
    // The save puts the whole text together on its thread (PendingNoteText) and hands it back
    // with adoptSavedText(); edits meanwhile are kept track of from it. Only for a complete
    // document, or one still arriving whose arrived part keys went into (hasArrivedTextEdits()):
    // the text being put in with their edits, handed back to no one. During a paste, the text with
    // the whole paste in (and the keys held after it, see keepHeldKeysAhead()), handed back to
    // no one either: the paste goes on in the document.
    NoteTextPatch takeSaveSnapshot();
    // Reads the text of the stretches edited since the last save that nobody knows without
    // reading them out of the text document (what undo or redo put back) a slice
    // per event-loop turn, when they are longer than a slice (readBackLength()): read at once
    // by takeSaveSnapshot(), megabytes put back by undo held the window for a seventh of a
    // second. Answers whether it goes on in later turns; meanwhile isPasting(), with the paste's
    // signals, so that views stay read-only and hold the keys typed (the text read is the text
    // of one moment), and a save or quit reads the rest at once. A change the program makes
    // meanwhile starts the reading again.
    bool readBackBySlices();
    // Unknown edited text longer than this is read back by slices; each slice reads about this
    // much before it looks at the clock (the paste's slice length when a test fixes it).
    static qsizetype readBackLength();
    // The same snapshot for a reader of the whole text off the main thread (the find bar's copy
    // of a long note), leaving the save's tracking as it is; none where it would hold the whole
    // text (see above) or the text is still arriving. While a save is on its way it starts from
    // the text being saved, which the reader's thread waits for (or puts together itself).
    std::optional<NoteTextPatch> trackedSnapshot() const;
    // Counts every change of the text, the program's included: its value right after
    // takeSaveSnapshot() names that snapshot.
    quint64 changeCount() const { return m_changeCount; }
    // The change count of the text a save takes now (takeSaveSnapshot(), textForSave()); none
    // while a paste goes on or the text arrives, when a save writes a text the document does not
    // hold yet.
    std::optional<quint64> wholeTextChangeCount() const;
    // A save wrote the text the document held at changeCount (none: a text it did not hold, or
    // does not know).
    void textWritten(std::optional<quint64> changeCount) { m_writtenChangeCount = changeCount; }
    // The whole text of the snapshot named changeCount, put together: the next snapshot starts
    // from it. Ignored when the program replaced the text since.
    void adoptSavedText(const NoteText &text, quint64 changeCount);

    // Whether a file's text says nothing new: the same text (canonically equivalent forms count
    // as equal) with the same line-ending style.
    bool matchesFileText(const QString &fileText) const;
    // The same for a file's text as the model keeps it.
    bool matchesFileText(const NoteText &fileText) const;
    // The same beside a text kept elsewhere, with its line-ending style.
    static bool fileTextMatches(const QString &fileText, const NoteText &current);
    static bool textsMatch(const NoteText &fileText, const NoteText &current);

    // Takes a new text from the file (a reload after another program changed it): replaces the
    // whole text, adopts the file's line-ending style, forgets the applied style, empties the
    // undo history and emits textReplaced(). A text longer than sliceBuildLength arrives as
    // buildFrom() puts it in (isComplete() is false when textReplaced() is sent), and the next
    // save starts from it, as after a load.
    void replaceAll(const QString &fileText);
    // The same for a file's text as the model keeps it (read and prepared off the main thread).
    void replaceAll(const NoteText &fileText);
    // Replaces the whole text from outside the editor, keeping the file's line-ending style;
    // otherwise as replaceAll(), but the text is not the file's: the next save reads it whole.
    // The undo history is emptied: its steps describe the old text.
    void replaceText(const QString &text);

    // Held while the program changes the document itself (colouring through
    // QTextDocument::markContentsDirty, for example): no textEdited() meanwhile.
    class ProgrammaticChange final
    {
    public:
        explicit ProgrammaticChange(NoteDocument &document);
        ~ProgrammaticChange();
        Q_DISABLE_COPY_MOVE(ProgrammaticChange)

    private:
        NoteDocument &m_document;
    };
    bool isChangingProgrammatically() const { return m_programmaticDepth > 0; }

    QPointF scrollOrigin() const { return m_scrollOrigin; }
    void setScrollOrigin(QPointF origin) { m_scrollOrigin = origin; }
    std::optional<EditorStyle> appliedStyle() const { return m_appliedStyle; }
    void setAppliedStyle(std::optional<EditorStyle> style) { m_appliedStyle = style; }
    // The editor's text view kept for this document, held weakly.
    QObject *editorView() const { return m_editorView; }
    void setEditorView(QObject *view) { m_editorView = view; }

    // The style of the first line end of a text (CRLF, CR or LF); LF when it has none.
    static LineEnding detectLineEnding(QStringView text);
    // A text as the document holds it: every CRLF and CR becomes "\n". U+2029, U+FDD0 and
    // U+FDD1, which the text document would take for block and frame breaks, stay characters.
    static QString documentForm(QStringView fileText);
    // The same in the text's own room when no one shares it (a line end only ever shrinks).
    static QString documentForm(QString &&fileText);
    // Lines at least this long keep their layout after being drawn (see keepLongLayouts()).
    static constexpr int keptLayoutLength = 10'000;

    // A text with "\n" line ends as the text document stores it, where U+2029, U+FDD0 and
    // U+FDD1 would break blocks and frames: each is put in as a stand-in character of its own.
    // Only the program's own insertions of a note's text go through it; a U+2029 that the user
    // pastes or types still breaks the line, as in any editor.
    static QString storedForm(QString documentText);
    // Text read out of the text document (its raw text, a block's text, a selection) with
    // "\n" for the document's own block separators and the characters the stand-ins hold.
    static QString fromStoredForm(QString stored);

    // Whether a text put into the document as it is (a paste) reads back out of it unchanged: a
    // CR, a paragraph separator and a frame mark become line ends, and a stand-in is read as the
    // character it stands for.
    static bool readsBackAsItself(QStringView text);
    // What the document reads back of a text put into it as it is.
    static QString readBackForm(QStringView text);

    // A text with "\n" line ends written in a line-ending style.
    static QString withLineEnding(QString text, LineEnding lineEnding);

Q_SIGNALS:
    // The user (or the editor on the user's behalf) changed the text; never sent for the
    // program's own changes.
    void textEdited(int position, int charsRemoved, int charsAdded);
    // The whole text was replaced by the program: a view showing it must restyle and recolour.
    void textReplaced();
    // A long text is replaced in a new text document, empty and set up as the one before, which
    // is then destroyed on another thread (freeing it held the window for up to a tenth of a
    // second): whoever shows or follows textDocument() takes the new one now, and lets go of
    // the one before for good. Sent, before the new text goes in, by the calls that send
    // textReplaced(), as part of the program's change.
    void textDocumentReplaced();
    // The last slice of a text put in by buildFrom() has arrived; edits may start.
    void completed();
    // A paste goes in by slices (see paste()); the last is in, or the text was replaced.
    void pasteStarted();
    void pasteFinished();
    // A long step's undo or redo is about to change the text, from the event loop (see
    // openLongStep()): a save made while this is told takes the text as it stands, the one from
    // before the step, and the replay starts after it. Told again after holdLongStepReplay().
    void longStepReplayStarts();
    // A long step was undone or redone in slices (see openLongStep()): the caret goes where Qt
    // puts it after an undo or redo, at this document position. Sent before pasteFinished().
    void longStepReplayed(int position);
    // See playHeldInput().
    void heldInputDue();
    // The last key held while the text arrived is in the text.
    void heldInputPlayed();
    // The text the document waited for (awaitText()) has started to arrive. A view made on the
    // empty document had its cursor there, where the text went in: it belongs at the start.
    void awaitedTextArrived();

private:
    // A replacement: at once when short, else by slices; isFileText when text is the file's, as
    // the next save may start from it. Returns the text document replaced, for retiring once the
    // replacement is told (see takeLongTextDocument()).
    [[nodiscard]] QTextDocument *setWholeText(const NoteText &documentText, bool isFileText);
    // Puts a new, empty text document in place of a long one, set up as it was, and returns the
    // one before for retiring once the replacement is told; null for a short one, cleared
    // where it is.
    QTextDocument *takeLongTextDocument();
    // Gives a text document the layout made for it, if any; whether it got one.
    bool giveLayout(QTextDocument *document) const;
    // Makes m_document tell this object of its changes.
    void followTextDocument();
    void setTextAtOnce(const QString &text);
    void build(const NoteText &text, bool isFileText);
    // Inserts pending text at the end, whole lines at a time, up to maxLength or until budget
    // is spent (none: no limit), and schedules the next slice or completes.
    void insertSlices(qsizetype maxLength, std::optional<std::chrono::milliseconds> budget);
    // Where a slice of the pending text that should end near end ends: after a line end, so that
    // no line is laid out again for every slice; -1 when the line at the offset is too long for
    // one block, and goes in a block at a time.
    qsizetype sliceEnd(qsizetype end) const;
    void finishBuilding();
    // Puts the next slice of the paste in, joining the step of the one before, and schedules the
    // next one or ends the paste.
    void pasteSlice();
    void endPaste();
    // The text was replaced: the rest of the paste has nowhere to go.
    void dropPaste();
    // A cursor at anchor and position of the document's text over the text as it will be once
    // the paste is all in: the rest of the paste at its place, without putting it in.
    PatchedTextCursor wholePasteCursor(qsizetype anchor, qsizetype position) const;
    // That text, with the keys held after the paste when a quit worked them out on it
    // (keepHeldKeysAhead()); none when no paste goes in.
    std::optional<NoteTextPatch> wholePasteText() const;
    // Qt throws a paragraph's layout away after drawing it unless told to keep it, and the
    // caret's every blink asks that layout for the caret's place: a very long line (minified
    // JSON) was itemized, measured and shaped again twice a second. Such lines keep theirs.
    void keepLongLayouts(int position, int charsAdded);
    // Widens the stretches edited since the saved text to cover a change Qt reports.
    void trackChange(int position, int charsRemoved, int charsAdded);
    // The same for a change in the text's positions: removed units at position gave way to added,
    // which are pasted when it is known (see ContinuationBlocks::pastedText()).
    void trackEdit(qsizetype position, qsizetype removed, qsizetype added, const SplicedText *pasted = nullptr);
    // The saved text no longer tells what the document holds (the program put another text in).
    void forgetSavedText();
    // Starts keeping track of edits from text, which the document holds exactly.
    void startTrackingFrom(const NoteText &text);
    // Widens the stretch of the arrived text that keys played into it changed.
    void trackArrivedTextEdit(int position, int charsAdded);
    // The text being put in with the edits made to the part arrived; none when those cannot be
    // told apart from the rest.
    std::optional<NoteTextPatch> arrivedTextPatch() const;

    QTextDocument *m_document = nullptr;
    LayoutFactory m_makeLayout;
    // The text being put in by slices and how much of it the document holds.
    std::unique_ptr<NoteText> m_pending;
    // The pending text is the file's (not a replacement of the program's own): saves start from it.
    bool m_pendingIsFileText = false;
    qsizetype m_pendingOffset = 0;
    // The pending text holds no line end from m_pendingOffset up to here (see sliceEnd()).
    mutable qsizetype m_noLineEndBefore = 0;
    // The stretch of the arrived text that keys played into it changed: where it starts, the
    // same in the document's text and in the text being put in, and where it ends in the text
    // being put in. Before and after it the two are the same.
    struct ArrivedTextEdit
    {
        qsizetype start = 0;
        qsizetype savedEnd = 0;
    };
    std::optional<ArrivedTextEdit> m_arrivedTextEdit;
    // The text being put in with the edits of the keys still held (keepHeldKeysAhead()).
    std::unique_ptr<NoteTextPatch> m_heldKeysAhead;
    // A paste going in by slices: where the next goes, the whole text pasted, how much of it is
    // in, and how long the next slice is.
    struct Paste
    {
        QTextCursor cursor;
        QString text;
        qsizetype offset = 0;
        qsizetype sliceLength = 0;
    };
    std::unique_ptr<Paste> m_paste;
    QTimer *m_pasteTimer = nullptr;
    // The rest of an edit going in by slices (editBySlices()), and whether one of its slices runs.
    SlicedEdit m_slicedEdit;
    bool m_editingSlice = false;
    // Runs the next slice of the sliced edit, with a budget or to its end, and ends it when done.
    void editSlice(std::optional<std::chrono::milliseconds> budget);
    // Starts the paste's timer for the next slice of whichever goes in.
    void scheduleNextSlice();
    class LongStepMark;
    void markLongStep(bool opens);
    // Qt undid or redid a mark: the near one starts the replay of the rest of the step, the far
    // one ends it.
    void longStepMarkReached(bool opens, bool undoing);
    // Undoes or redoes document steps up to the far mark, within the budget given (all when none);
    // whether the step is all replayed.
    bool replayLongStep(bool undoing, std::optional<std::chrono::milliseconds> budget);
    // Whether a replay of a long step goes on, and whether it has reached its far mark.
    bool m_replaying = false;
    bool m_replayReachedMark = false;
    // The change count of the text from before the step replayed.
    std::optional<quint64> m_replayFromChangeCount;
    // Whether the replay has changed the text yet, and whether it waits to start.
    bool m_replayStarted = false;
    bool m_replayHeld = false;
    // Tells longStepReplayStarts() before the replay's first slice.
    void tellLongStepReplayStarts();
    // Where Qt puts the caret after each document step replayed.
    QTextCursor m_replayCursor;
    // The first lines shown while waiting (showHead()); the document holds exactly them.
    std::unique_ptr<NoteText> m_head;
    QTimer *m_sliceTimer = nullptr;
    bool m_awaitingText = false;
    bool m_heldInput = false;
    std::optional<std::chrono::nanoseconds> m_lastInputHeldAt;
    LineEnding m_lineEnding = LineEnding::lf;
    int m_programmaticDepth = 0;
    QPointF m_scrollOrigin;
    std::optional<EditorStyle> m_appliedStyle;
    QPointer<QObject> m_editorView;

    // The text the last save put together (see takeSaveSnapshot()) and the stretches edited
    // since, in order and apart: each [start, end) of the document's text stands where the saved
    // text had [savedStart, savedEnd); between and around them the two are the same. Edits far
    // apart (the start and the end of a line of 32 MiB) stay apart, so that a save reads only
    // what was edited: one stretch over both would take the whole text out of the document, a
    // second or more on the main thread.
    struct EditedStretch
    {
        qsizetype start = 0;
        qsizetype end = 0;
        qsizetype savedStart = 0;
        qsizetype savedEnd = 0;
        // The document's text over [start, end) when known without reading it back: a paste's
        // own text, with the edits made in and around it since spliced in, never copied (a key
        // typed beside a paste of megabytes would otherwise copy it on the main thread).
        std::optional<SplicedText> text;
    };
    // The text over the stretch that the stretches from first up to last, which a change meets,
    // become with it (merged), when one of them or the change's own text is known: taken from
    // them, and read out of the document only around them.
    std::optional<SplicedText> knownText(std::vector<EditedStretch>::iterator first,
                                     std::vector<EditedStretch>::iterator last, const EditedStretch &merged,
                                     qsizetype position, qsizetype removed, qsizetype added,
                                     const SplicedText *pasted);
    // Where readBackBySlices() is: the change it started at, the stretch it reads and what of it
    // is read so far.
    struct ReadBack
    {
        quint64 changeCount = 0;
        size_t stretch = 0;
        QString text;
        int restarts = 0;
    };
    static constexpr int maxReadBackRestarts = 4;
    // Reads on until the budget is spent (to the end when none); answers whether all is read.
    bool readBackSlice(ReadBack &reading, std::optional<std::chrono::milliseconds> budget);
    // How long the edited stretches whose text is unknown are together; none when the stretches
    // do not tell the document's text (the save reads it whole).
    qsizetype unknownEditedLength() const;
    // Beyond this many, the two closest become one, with the unchanged text between them.
    static constexpr size_t maxEditedStretches = 8;
    // The stretch keys played into the part arrived changed, in the document's text and in the
    // text being put in; none when those cannot be told apart from the rest.
    std::optional<EditedStretch> arrivedTextStretch() const;
    std::unique_ptr<NoteText> m_savedText;
    // The snapshot whose text a save is putting together; edits are tracked from it meanwhile.
    std::optional<quint64> m_awaitedSnapshot;
    // That text, until the save hands it back, for the readers that start from it meanwhile.
    std::shared_ptr<PendingNoteText> m_savingText;
    std::vector<EditedStretch> m_edits;
    // Every change moves the revision; one that moved it without a report is not tracked.
    int m_trackedRevision = 0;
    quint64 m_changeCount = 0;
    // The change count of the text the file holds, when a save of ours wrote it.
    std::optional<quint64> m_writtenChangeCount;
    // The text's length after the last change Qt reported.
    qsizetype m_textLength = 0;
    // Without a layout Qt reports no changes at all.
    bool m_reportsChanges = false;
};
