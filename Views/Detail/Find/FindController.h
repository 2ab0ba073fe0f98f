#pragma once

// The state of find and replace and its operations on the text view of the note open in the
// editor. One long-lived object, made by the application delegate and shared by the find bar,
// the editor, the menus and the keyboard controller. It always works on the editor's current
// text view, which it asks for on every operation: the whole text is searched with TextSearch,
// the matches are painted as layout formats of the view's blocks (never part of the text or
// its undo history), the current match is selected and scrolled into view, and replacements go
// through the view's cursor, so that each replace is one step of the note's own undo history.
//
// The counter lists at most TextSearch::defaultLimit matches; "replace all" replaces every
// match, listed afresh without that limit. A search that ran out of its work limit keeps the
// matches it found and says so (isIncomplete).
//
// A note longer than backgroundLength is searched on a worker thread: copying a 600,000-character
// line out of its document and searching it held the window for up to a tenth of a second per
// letter typed into the find field. A shorter note is searched on the window's thread within a
// few milliseconds of engine work (mainThreadWorkLimit); a pattern that needs more (one that
// backtracks, which held the window for seconds) goes on on the worker. The first copy is put
// together on the worker too, from the text the note's last save (or load) wrote, or the one a
// save on its way is writing, and the stretches edited since (NoteDocument::trackedSnapshot());
// the copy is then patched with each change of the document rather than read again. A search
// asked for meanwhile waits for the running one and then runs once on the text as it is by
// then, and the highlights are cleared until the new matches arrive (the counter keeps the last
// count). Stepping and replacing wait for a search still to come and run when its matches arrive
// (an edit or another search before then drops them); "replace all" lists its matches on the
// worker as well, and goes in even when the bar is closed meanwhile.

#include "QuilloryCore/Search/SearchOptions.h"
#include "QuilloryCore/Search/TextSearch.h"
#include "QuilloryCore/Support/BackgroundWork.h"
#include "QuilloryCore/Text/TextRange.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTextBlock>
#include <QThreadPool>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class NoteDocument;
class NoteTextPatch;
class NotesStore;
class QElapsedTimer;
class QPlainTextEdit;
class QTextDocument;
class ZoomableTextView;

class FindController final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FindController)

public:
    // editor gives the editor's current text view (null: none).
    FindController(NotesStore *store, std::function<QPlainTextEdit *()> editor, QObject *parent = nullptr);
    ~FindController() override;

    bool isVisible() const { return m_isVisible; }
    bool showsReplace() const { return m_showsReplace; }
    void setShowsReplace(bool showsReplace);
    const QString &query() const { return m_query; }
    // A different query searches again from the anchor, selecting and revealing the match.
    void setQuery(const QString &query);
    const QString &replacement() const { return m_replacement; }
    void setReplacement(const QString &replacement);
    const SearchOptions &options() const { return m_options; }
    void setOptions(const SearchOptions &options);
    qsizetype matchCount() const { return m_matchCount; }
    std::optional<qsizetype> currentIndex() const { return m_currentIndex; }
    // The search stopped at its work limit: the matches are those found until then.
    bool isIncomplete() const { return m_isIncomplete; }
    std::optional<QString> errorMessage() const { return m_errorMessage; }
    int fieldFocusToken() const { return m_fieldFocusToken; }
    bool focusesReplaceField() const { return m_focusesReplaceField; }
    // A position of the editor's text from which a search picks its current match.
    qsizetype anchorLocation() const { return m_anchorLocation; }
    void setAnchorLocation(qsizetype location) { m_anchorLocation = location; }
    const QList<TextRange> &results() const { return m_results; }

    // Opens the bar (with the replace row when asked), takes the selection as the query when
    // it is one line, and searches.
    void show(bool replace);
    // Hides the bar, removes the highlights and gives the focus back to the editor.
    void close();
    // Moves the current match by delta, wrapping around; opens the bar first when closed.
    void step(int delta);
    void replaceCurrent();
    void replaceAll();
    // The editor's selection when it can serve as a query: 1 to 500 units, no line break.
    std::optional<QString> selectedSingleLineText() const;
    // Searches again: from start (selecting and revealing the current match), or without one
    // from the editor's selection, leaving it where it is.
    void search(std::optional<qsizetype> start = std::nullopt);
    // A search of the editor's text is still to come from the worker thread (stepping and
    // replacing wait for it).
    bool isSearchPending() const { return m_searchPending; }

    // Texts longer than this are searched on a worker thread. Shorter ones are searched on the
    // window's thread within mainThreadWorkLimit, and on the worker when that runs out.
    static constexpr qsizetype backgroundLength = 64 * 1024;
    // The engine work (TextSearch steps, a quarter of a millisecond each) a search may spend on
    // the window's thread before it goes to the worker.
    static constexpr qint32 mainThreadWorkLimit = 32;
    // Fixes how many edits each slice of "replace all" makes (tests: none or several slices,
    // whatever the machine's speed); zero: the default, each slice taking about a turn's budget.
    static void setReplaceSliceForTesting(qsizetype edits);
    // Fixes the engine work a search on the worker may spend (tests running a search out of it:
    // the default is seconds of the thread's processor time, many more on a loaded machine);
    // zero: the default.
    static void setWorkerWorkLimitForTesting(qint32 steps);

Q_SIGNALS:
    void visibleChanged();
    void showsReplaceChanged();
    void queryChanged();
    void replacementChanged();
    void optionsChanged();
    // Any of the counts changed: matchCount, currentIndex, errorMessage or isIncomplete.
    void resultsChanged();
    // The matches of a search run on the worker thread were applied (for tests and benchmarks).
    void backgroundSearchApplied();
    void fieldFocusTokenChanged();

private:
    ZoomableTextView *editor() const;
    // The view's text, copied out of its document once per revision: searching again as the
    // query is typed then runs at the engine's speed (copying a 32 MiB note out of its
    // document takes several times longer than searching it).
    const QString &textOf(ZoomableTextView *view);
    // Whether the copy is the text the document holds now.
    bool holdsCopyOf(const QTextDocument *document) const;
    // Starts following the changes of document, whose text of length units the copy is (or is
    // about to be).
    void followText(QTextDocument *document, qsizetype length);
    // Brings the copy of a long text in step with a change of its document; drops it when the
    // change does not fit the copy, so that the next search reads the text whole.
    void patchText(int position, int charsRemoved, int charsAdded);
    void forgetText();
    // The whole text of a note's document as its save would take it, when that needs no whole
    // read of the document.
    static std::optional<NoteTextPatch> snapshotOf(QTextDocument *document);
    // Puts a snapshot's text together as the copy (on the worker).
    static QString assemble(NoteTextPatch &snapshot);
    // Puts the edits held back while a search read the copy into it.
    void applyEdits();
    // Lists the matches on the main thread and shows them; false when that ran out of its work
    // limit (nothing shown).
    bool searchNow(ZoomableTextView *view, std::optional<qsizetype> start);
    void showMatches(ZoomableTextView *view, QList<TextSearchMatch> matches, bool interrupted,
                     std::optional<qsizetype> start);
    // Starts the search still to come on the worker, unless one runs (its end starts it).
    void startBackgroundSearch();
    // Drops the worker's job, and the copy it was putting together.
    void cancelWork();
    // What a closed bar keeps no longer: the worker's job, the search to come and what waits for
    // it, the copy of the text.
    void dropClosedBarsWork();
    // Keeps action, after those kept before it, for when the matches of a search still to come
    // arrive (one that comes from an edit waits for the search that edit asks for); false when
    // no search is to come.
    bool awaitsMatches(std::function<void()> action);
    // What "replace all" puts in place of every match of a text.
    struct Replacements {
        QList<TextSearchMatch> matches;
        QStringList texts;
        // Every match is listed: a listing cut short is never replaced.
        bool complete = true;
    };
    // Without a complete listing within workLimit (or once cancelled is raised), interrupted.
    // Going on, a listing that ran out of its work goes on after its last match with as much
    // again, as long as each round finds one: a note of tens of megabytes holds millions of
    // matches of a plain letter, more than one round finds on a loaded machine, and the matches
    // past them were left as they were while the rest were replaced. A pattern that runs out
    // without finding anything still stops.
    static Replacements listReplacements(const TextSearch &engine, const QString &text, const QString &templ,
                                         qint32 workLimit = TextSearch::defaultWorkLimit, bool *interrupted = nullptr,
                                         const std::atomic_bool *cancelled = nullptr, bool goingOn = false);
    // Makes the replacements in the view's document as one step of its undo history: in a note's
    // document a slice per event-loop turn (NoteDocument::editBySlices()), as a long paste goes in.
    // Qt's own handling of each edit (its fragments and undo records) made 40,000 replacements
    // hold the window for a quarter of a second.
    void applyReplacements(ZoomableTextView *view, const Replacements &replacements);
    // A stretch of the document (positions from, to) and the text that replaces it.
    struct Stretch {
        qsizetype from = 0;
        qsizetype to = 0;
        QString text;
    };
    // A "replace all" going in: its stretches, the next to make (from the last to the first, so
    // that those still to come stay where they are), and where the caret and the selection's
    // other end go (text positions) once it is done.
    struct Replacing {
        QPointer<QTextDocument> document;
        QPointer<NoteDocument> note;
        QPointer<ZoomableTextView> view;
        // The matches and their replacements, turned into stretches up to listed (addStretches()).
        Replacements replacements;
        qsizetype listed = 0;
        QTextBlock block;
        QString blockText;
        bool extendable = false;
        QList<Stretch> stretches;
        qsizetype next = -1;
        qsizetype anchor = 0;
        qsizetype position = 0;
        // How many of the first matches the caret's ends have still to be moved through.
        qsizetype caretMatchesLeft = 0;
        // Slices made so far.
        int slices = 0;
        bool inSlice = false;
        // How long the document's handling of a slice's changes took beside making them.
        double settleShare = 0.;
    };
    // Makes the next stretches of a replacement, within budget when one is given; true when done.
    static bool replaceSlice(Replacing &replacing, std::optional<std::chrono::milliseconds> budget);
    // Puts the caret and the selection where replacing match by match leaves them, and searches.
    void finishReplacing(const Replacing &replacing);
    // A replacement is going in: its edits search nothing until it is done.
    bool isReplacing() const;
    // Where a text position stands after the replacement of range by inserted characters, had
    // those after it gone in already.
    static qsizetype afterReplacement(TextRange range, qsizetype inserted, qsizetype position);
    // Moves the caret's ends (text positions) through the replacements, from the last to the
    // first, until the clock reaches budget (nanoseconds) when one is given; true when done.
    static bool moveCaretThroughReplacements(Replacing &replacing, std::optional<qint64> budget,
                                             const QElapsedTimer &clock);
    // Adds the edits that make the next replacements, in the document's order, until the clock
    // reaches budget (nanoseconds) when one is given; true when every match has its edit.
    static bool addStretches(Replacing &replacing, std::optional<qint64> budget, const QElapsedTimer &clock);
    void revealCurrent();
    void setResults(qsizetype count, std::optional<qsizetype> current, std::optional<QString> error, bool incomplete);

    QPointer<NotesStore> m_store;
    std::function<QPlainTextEdit *()> m_editor;
    bool m_isVisible = false;
    bool m_showsReplace = false;
    QString m_query;
    QString m_replacement;
    SearchOptions m_options;
    qsizetype m_matchCount = 0;
    std::optional<qsizetype> m_currentIndex;
    bool m_isIncomplete = false;
    std::optional<QString> m_errorMessage;
    int m_fieldFocusToken = 0;
    bool m_focusesReplaceField = false;
    std::optional<TextSearch> m_engine;
    QList<TextRange> m_results;
    QList<TextSearchMatch> m_matches;
    qsizetype m_anchorLocation = 0;
    QPointer<QTextDocument> m_textDocument;
    int m_textRevision = -1;
    QString m_text;
    QMetaObject::Connection m_patchConnection;
    // The copy's length with the edits held back.
    qsizetype m_textLength = 0;
    struct Edit {
        qsizetype start = 0;
        qsizetype removed = 0;
        QString inserted;
    };
    std::vector<Edit> m_edits;
    // The find bar's own thread: Qt paints large areas on the shared pool's threads and the window
    // waits for them, so jobs over a whole long note there, several of them left running by a bar
    // opened and closed in quick succession, held the window until they ended. One thread: a job
    // cancelled before it starts never runs, so each search costs at most the one still running.
    QThreadPool m_pool;
    BackgroundWork m_work{this, &m_pool};
    // Raised by every search asked for: a result of an older one is not shown.
    quint64 m_searchSerial = 0;
    bool m_searchPending = false;
    bool m_searchQueued = false;
    std::optional<qsizetype> m_pendingStart;
    // The copy is being put together on the worker from a snapshot; edits wait in m_edits.
    bool m_textArriving = false;
    // The steps and replacements asked for while the matches were still to come.
    std::function<void()> m_afterMatches;
    // A "replace all" waits for its matches or is listing them: closing the bar lets it go on.
    bool m_replaceAllAsked = false;
    // The last "replace all", while it goes in.
    std::shared_ptr<Replacing> m_replacing;
};
