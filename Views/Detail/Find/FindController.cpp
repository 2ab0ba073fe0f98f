#include "FindController.h"

#include "Model/ContinuationBlocks.h"

#include "Model/NoteDocument.h"
#include "Model/NoteItem.h"
#include "Model/NoteTextPatch.h"
#include "Model/NotesStore.h"
#include "Model/Platform.h"
#include "QuilloryCore/Support/BackgroundPool.h"
#include "QuilloryCore/Text/LineBreak.h"
#include "Views/Detail/ZoomableTextView.h"

#include <QElapsedTimer>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QThreadPool>
#include <algorithm>
#include <limits>

namespace {

// Zero: "replace all" goes in by slices sized to the budget.
qsizetype replaceSliceForTesting = 0;
// The engine work a search on the worker may spend.
qint32 workerWorkLimit = TextSearch::defaultWorkLimit;

// Replacements further apart than this are told apart to whoever follows the document's changes.
constexpr qsizetype farApart = 16 * 1024;
// A replacement of more matches than this frees its lists off the window's thread.
constexpr qsizetype freedAwayMatches = 16 * 1024;

} // namespace

void FindController::setReplaceSliceForTesting(qsizetype edits)
{
    replaceSliceForTesting = std::max<qsizetype>(edits, 0);
}

void FindController::setWorkerWorkLimitForTesting(qint32 steps)
{
    workerWorkLimit = steps > 0 ? steps : TextSearch::defaultWorkLimit;
}

FindController::FindController(NotesStore *store, std::function<QPlainTextEdit *()> editor, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_editor(std::move(editor))
{
    m_pool.setMaxThreadCount(1);
}

FindController::~FindController() = default;

ZoomableTextView *FindController::editor() const
{
    return m_editor ? qobject_cast<ZoomableTextView *>(m_editor()) : nullptr;
}

const QString &FindController::textOf(ZoomableTextView *view)
{
    // Every change of a document's content, undoable or not, raises its revision before
    // anyone hears of the change; a long text's copy follows each change (patchText()).
    QTextDocument *document = view->document();
    if (!holdsCopyOf(document)) {
        forgetText();
        m_text = view->text();
        followText(document, m_text.size());
    }
    applyEdits();
    return m_text;
}

bool FindController::holdsCopyOf(const QTextDocument *document) const
{
    return !m_textArriving && m_textDocument == document && m_textRevision == document->revision();
}

void FindController::followText(QTextDocument *document, qsizetype length)
{
    m_textDocument = document;
    m_textRevision = document->revision();
    m_textLength = length;
    if (length > backgroundLength)
        m_patchConnection = connect(document, &QTextDocument::contentsChange, this, &FindController::patchText);
}

void FindController::forgetText()
{
    QObject::disconnect(m_patchConnection);
    m_edits.clear();
    m_text.clear();
    m_textArriving = false;
    m_textDocument = nullptr;
    m_textRevision = -1;
}

std::optional<NoteTextPatch> FindController::snapshotOf(QTextDocument *document)
{
    // A note's text document is its NoteDocument's child.
    const NoteDocument *note = qobject_cast<NoteDocument *>(document->parent());
    if (!note || note->textDocument() != document)
        return std::nullopt;
    return note->trackedSnapshot();
}

QString FindController::assemble(NoteTextPatch &snapshot)
{
    QString text = snapshot.takeDocumentText();
    // Memory of its own with room to grow (see applyEdits()): the saved text it may share, or a
    // reserve taken on the first edit, would be copied whole on the main thread.
    const qsizetype room = text.size() + std::max<qsizetype>(text.size() / 16, 4096);
    if (!text.isDetached() || text.capacity() < room) {
        QString own;
        own.reserve(room);
        own.append(text);
        text = std::move(own);
    }
    return text;
}

void FindController::patchText(int position, int charsRemoved, int charsAdded)
{
    Q_UNUSED(charsRemoved)
    QTextDocument *document = m_textDocument;
    if (!document || document != sender())
        return;
    // In the text's positions: the separators between a long line's blocks are none of its
    // characters, and Qt counts the separator that ends the last block in some changes.
    ContinuationBlocks &blocks = ContinuationBlocks::of(document);
    const qsizetype before = m_textLength;
    const qsizetype after = blocks.textLength();
    const qsizetype start = blocks.toText(position);
    const qsizetype added = std::min(blocks.toText(position + qsizetype(charsAdded)), after) - start;
    const qsizetype removed = added - (after - before);
    if (position < 0 || added < 0 || removed < 0 || start + removed > before) {
        forgetText();
        return;
    }
    if (removed > 0 || added > 0) {
        QString inserted = added > 0 ? blocks.text(blocks.toDocument(start), blocks.toDocument(start + added, false))
                                     : QString();
        if (inserted.size() != added) {
            forgetText();
            return;
        }
        m_textLength = after;
        m_edits.push_back({start, removed, std::move(inserted)});
        // While a search reads the copy, patching it would copy it whole first; a copy still
        // being put together takes them when it comes.
        if (!m_textArriving && m_text.isDetached())
            applyEdits();
    }
    m_textRevision = document->revision();
}

void FindController::applyEdits()
{
    for (const Edit &edit : m_edits) {
        // Room to grow: QString grows only by what a replacement needs, and copying tens of
        // megabytes for every key typed would cost what the patch saves.
        const qsizetype size = m_text.size() - edit.removed + edit.inserted.size();
        if (m_text.capacity() < size)
            m_text.reserve(size + std::max<qsizetype>(size / 16, 4096));
        m_text.replace(edit.start, edit.removed, edit.inserted);
    }
    m_edits.clear();
}

void FindController::setShowsReplace(bool showsReplace)
{
    if (m_showsReplace == showsReplace)
        return;
    m_showsReplace = showsReplace;
    Q_EMIT showsReplaceChanged();
}

void FindController::setQuery(const QString &query)
{
    if (m_query == query)
        return;
    m_query = query;
    Q_EMIT queryChanged();
    search(m_anchorLocation);
}

void FindController::setReplacement(const QString &replacement)
{
    if (m_replacement == replacement)
        return;
    m_replacement = replacement;
    Q_EMIT replacementChanged();
}

void FindController::setOptions(const SearchOptions &options)
{
    if (m_options == options)
        return;
    m_options = options;
    Q_EMIT optionsChanged();
    search(m_anchorLocation);
}

void FindController::setResults(qsizetype count, std::optional<qsizetype> current, std::optional<QString> error,
                                bool incomplete)
{
    if (m_matchCount == count && m_currentIndex == current && m_errorMessage == error && m_isIncomplete == incomplete)
        return;
    m_matchCount = count;
    m_currentIndex = current;
    m_errorMessage = std::move(error);
    m_isIncomplete = incomplete;
    Q_EMIT resultsChanged();
}

void FindController::search(std::optional<qsizetype> start)
{
    // Its end searches.
    if (isReplacing())
        return;
    ZoomableTextView *view = editor();
    // A note searched at once has its highlights replaced by the new ones in one go (see
    // searchNow()): taking them away first had every row on screen shaped again once more.
    const bool searchesNow = view && view->cuts().textLength() <= backgroundLength;
    if (view && !searchesNow)
        view->findHighlights()->clear();
    m_results.clear();
    m_matches.clear();
    m_engine.reset();
    ++m_searchSerial;
    m_searchPending = false;
    m_afterMatches = nullptr;
    m_replaceAllAsked = false;

    if (!m_isVisible || !view || m_query.isEmpty()) {
        if (searchesNow)
            view->findHighlights()->clear();
        if (!m_isVisible && !m_work.isRunning())
            forgetText();
        setResults(0, std::nullopt, std::nullopt, false);
        return;
    }
    Expected<TextSearch, TextSearchError> engine = TextSearch::make(m_query, m_options);
    if (!engine) {
        view->findHighlights()->clear();
        setResults(0, std::nullopt, engine.error().description(), false);
        return;
    }
    m_engine = *engine;
    if (searchesNow) {
        cancelWork();
        if (searchNow(view, start))
            return;
        // A pattern that takes long on a short text: it goes on on the worker.
        view->findHighlights()->clear();
    }
    // Once the event loop turns: every change of this edit has reached the copy by then, and
    // the searches asked for by one edit's several changes become one.
    m_searchPending = true;
    m_pendingStart = start;
    if (!m_searchQueued) {
        m_searchQueued = true;
        QMetaObject::invokeMethod(this, &FindController::startBackgroundSearch, Qt::QueuedConnection);
    }
}

bool FindController::searchNow(ZoomableTextView *view, std::optional<qsizetype> start)
{
    bool interrupted = false;
    QList<TextSearchMatch> matches = m_engine->matches(textOf(view), TextSearch::defaultLimit, &interrupted,
                                                       mainThreadWorkLimit);
    if (interrupted)
        return false;
    showMatches(view, std::move(matches), false, start);
    return true;
}

void FindController::showMatches(ZoomableTextView *view, QList<TextSearchMatch> matches, bool interrupted,
                                 std::optional<qsizetype> start)
{
    m_matches = std::move(matches);
    m_results.clear();
    m_results.reserve(m_matches.size());
    for (const TextSearchMatch &match : std::as_const(m_matches))
        m_results.append(match.range);

    const qsizetype from = start.value_or(view->selectedRange().location);
    std::optional<qsizetype> current;
    if (!m_results.isEmpty()) {
        const auto found = std::lower_bound(m_results.cbegin(), m_results.cend(), from,
                                            [](const TextRange &range, qsizetype at) { return range.location < at; });
        current = found == m_results.cend() ? 0 : found - m_results.cbegin();
    }
    setResults(m_results.size(), current, std::nullopt, interrupted);
    // The matches a "replace all" asked before the bar closed waits for are not shown.
    if (!m_isVisible)
        return;
    view->findHighlights()->setMatches(m_results, current);
    if (start)
        revealCurrent();
}

void FindController::startBackgroundSearch()
{
    m_searchQueued = false;
    // One search at a time: a copy of the text that a worker still reads would be copied
    // again by the next patch. The running one's end starts this one.
    if (!m_searchPending || m_work.isRunning())
        return;
    ZoomableTextView *view = editor();
    if (!view || !m_engine) {
        m_searchPending = false;
        return;
    }
    struct Found {
        QList<TextSearchMatch> matches;
        bool interrupted = false;
        // The copy put together from a snapshot, handed back to be kept.
        QString text;
    };
    const quint64 serial = m_searchSerial;
    QTextDocument *document = view->document();
    const int revision = document->revision();
    // The first copy is put together on the worker from what the save keeps track of: read out
    // of the document, a note of 32 MiB held the window for a second. Edits meanwhile wait for it.
    std::optional<NoteTextPatch> snapshot;
    QString text;
    if (!holdsCopyOf(document) && (snapshot = snapshotOf(document))) {
        forgetText();
        followText(document, snapshot->length());
        m_textArriving = true;
    } else {
        text = textOf(view);
    }
    const bool arriving = snapshot.has_value();
    m_work.start(
            [text = std::move(text), snapshot = std::move(snapshot), arriving, engine = *m_engine,
             workLimit = workerWorkLimit](const BackgroundWork::Token &token) mutable {
                Found found;
                if (snapshot) {
                    text = assemble(*snapshot);
                    snapshot.reset();
                }
                // Closed or superseded meanwhile: the next job waits for this thread.
                if (token.isCancelled())
                    return found;
                found.matches = engine.matches(text, TextSearch::defaultLimit, &found.interrupted,
                                               workLimit, token.flag());
                // The copy is let go here, not when the job is done with: the next patch then
                // needs no copy of its own.
                if (arriving)
                    found.text = std::move(text);
                text = QString();
                return found;
            },
            [this, serial, revision, arriving, document = QPointer<QTextDocument>(document)](Found found) {
                if (arriving && m_textArriving && document && m_textDocument == document) {
                    m_text = std::move(found.text);
                    m_textArriving = false;
                    applyEdits();
                }
                ZoomableTextView *view = editor();
                if (!m_searchPending)
                    return;
                if (serial != m_searchSerial || !view || view->document() != document || !document
                    || document->revision() != revision) {
                    if (!m_isVisible) {
                        dropClosedBarsWork();
                        return;
                    }
                    startBackgroundSearch();
                    return;
                }
                m_searchPending = false;
                showMatches(view, std::move(found.matches), found.interrupted, m_pendingStart);
                if (const std::function<void()> action = std::exchange(m_afterMatches, nullptr))
                    action();
                Q_EMIT backgroundSearchApplied();
            });
}

void FindController::cancelWork()
{
    m_work.cancel();
    // A copy that the job was putting together will not come.
    if (m_textArriving)
        forgetText();
}

void FindController::dropClosedBarsWork()
{
    m_work.cancel();
    m_searchPending = false;
    m_afterMatches = nullptr;
    m_replaceAllAsked = false;
    forgetText();
}

bool FindController::awaitsMatches(std::function<void()> action)
{
    if (!m_searchPending)
        return false;
    // In order: Enter pressed three times steps three matches on.
    if (m_afterMatches)
        m_afterMatches = [first = std::move(m_afterMatches), then = std::move(action)] {
            first();
            then();
        };
    else
        m_afterMatches = std::move(action);
    return true;
}

void FindController::revealCurrent()
{
    ZoomableTextView *view = editor();
    if (!view || !m_currentIndex || *m_currentIndex >= m_results.size())
        return;
    view->selectClamped(m_results.at(*m_currentIndex));
    view->ensureCursorVisible();
}

void FindController::show(bool replace)
{
    if (m_store) {
        if (NoteItem *item = m_store->selectedItem(); item && item->showsPreview())
            item->setShowsPreview(false);
    }
    setShowsReplace(replace || (m_isVisible && m_showsReplace));
    if (!m_isVisible) {
        m_isVisible = true;
        Q_EMIT visibleChanged();
    }
    ZoomableTextView *view = editor();
    m_anchorLocation = view ? view->selectedRange().location : 0;
    if (const std::optional<QString> selected = selectedSingleLineText())
        setQuery(*selected);
    m_focusesReplaceField = replace && !m_query.isEmpty();
    ++m_fieldFocusToken;
    Q_EMIT fieldFocusTokenChanged();
    search(m_anchorLocation);
}

void FindController::close()
{
    if (!m_isVisible)
        return;
    m_isVisible = false;
    if (ZoomableTextView *view = editor())
        view->findHighlights()->clear();
    // A closed bar keeps no copy of a note's text, and searches no more; but a "replace all"
    // asked just before (Escape right after the click) still goes in once its matches are
    // listed: a note of megabytes takes a second or more to list them.
    if (!m_replaceAllAsked)
        dropClosedBarsWork();
    Q_EMIT visibleChanged();
    if (m_store)
        m_store->requestEditorFocus();
}

void FindController::step(int delta)
{
    if (!m_isVisible)
        show(false);
    if (awaitsMatches([this, delta] { step(delta); }))
        return;
    if (m_matchCount < 1) {
        if (m_store)
            m_store->platform().beep();
        return;
    }
    const qsizetype base = m_currentIndex.value_or(delta > 0 ? -1 : 0);
    const qsizetype current = ((base + delta) % m_matchCount + m_matchCount) % m_matchCount;
    setResults(m_matchCount, current, m_errorMessage, m_isIncomplete);
    if (ZoomableTextView *view = editor())
        view->findHighlights()->setCurrent(current);
    revealCurrent();
}

void FindController::replaceCurrent()
{
    if (awaitsMatches([this] { replaceCurrent(); }))
        return;
    ZoomableTextView *view = editor();
    if (!view || !m_engine || !m_currentIndex || *m_currentIndex >= m_matches.size()) {
        if (m_store)
            m_store->platform().beep();
        return;
    }
    // A view that takes no edits refuses the change, without a word.
    if (view->isReadOnly())
        return;
    const TextSearchMatch match = m_matches.at(*m_currentIndex);
    const QString inserted = m_engine->replacement(match, textOf(view), m_replacement);
    m_anchorLocation = match.range.location + inserted.size();
    const TextRange range = view->cuts().toDocument(match.range);
    QTextCursor cursor(view->document());
    cursor.setPosition(int(range.location));
    cursor.setPosition(int(range.end()), QTextCursor::KeepAnchor);
    ContinuationBlocks::insertText(cursor, inserted);
    ContinuationBlocks::cutIfLong(cursor.block());
    search(m_anchorLocation);
}

FindController::Replacements FindController::listReplacements(const TextSearch &engine, const QString &text,
                                                              const QString &templ, qint32 workLimit,
                                                              bool *interrupted, const std::atomic_bool *cancelled,
                                                              bool goingOn)
{
    // Every match, not only those the counter lists; worked out against the unchanged text.
    Replacements replacements;
    for (qsizetype from = 0;;) {
        bool ranOut = false;
        QList<TextSearchMatch> found =
                engine.matches(text, std::numeric_limits<qsizetype>::max(), &ranOut, workLimit, cancelled, from);
        const bool progressed = !found.isEmpty();
        if (progressed)
            from = found.constLast().range.end();
        if (replacements.matches.isEmpty())
            replacements.matches = std::move(found);
        else
            replacements.matches.append(found);
        if (!ranOut || !goingOn || !progressed || (cancelled && cancelled->load(std::memory_order_relaxed))) {
            replacements.complete = !ranOut;
            if (interrupted)
                *interrupted = ranOut;
            break;
        }
    }
    replacements.texts.reserve(replacements.matches.size());
    for (const TextSearchMatch &match : std::as_const(replacements.matches))
        replacements.texts.append(engine.replacement(match, text, templ));
    return replacements;
}

void FindController::replaceAll()
{
    if (awaitsMatches([this] { replaceAll(); })) {
        m_replaceAllAsked = true;
        return;
    }
    m_replaceAllAsked = false;
    ZoomableTextView *view = editor();
    if (!view || !m_engine || m_results.isEmpty()) {
        if (m_store)
            m_store->platform().beep();
        return;
    }
    if (view->isReadOnly())
        return;
    if (view->cuts().textLength() <= backgroundLength) {
        bool interrupted = false;
        Replacements replacements =
                listReplacements(*m_engine, textOf(view), m_replacement, mainThreadWorkLimit, &interrupted);
        if (!interrupted) {
            applyReplacements(view, replacements);
            return;
        }
    }
    // Listed on the worker, in the copy; an edit or another search meanwhile makes it moot.
    m_replaceAllAsked = true;
    const quint64 serial = m_searchSerial;
    QTextDocument *document = view->document();
    const int revision = document->revision();
    m_work.start(
            [text = textOf(view), engine = *m_engine, templ = m_replacement,
             workLimit = workerWorkLimit](const BackgroundWork::Token &token) mutable {
                Replacements replacements = listReplacements(engine, text, templ, workLimit, nullptr, token.flag(), true);
                text = QString();
                return replacements;
            },
            [this, serial, revision, document = QPointer<QTextDocument>(document)](Replacements replacements) {
                ZoomableTextView *view = editor();
                m_replaceAllAsked = false;
                if (serial != m_searchSerial || !view || view->document() != document || !document
                    || document->revision() != revision || view->isReadOnly()) {
                    if (!m_isVisible) {
                        dropClosedBarsWork();
                        return;
                    }
                    startBackgroundSearch();
                    return;
                }
                // Some matches would be left as they are: none is replaced.
                if (!replacements.complete) {
                    if (m_store)
                        m_store->platform().beep();
                } else {
                    applyReplacements(view, replacements);
                }
                if (!m_isVisible && !isReplacing())
                    forgetText();
            });
}

void FindController::applyReplacements(ZoomableTextView *view, const Replacements &replacements)
{
    if (replacements.matches.isEmpty())
        return;
    auto replacing = std::make_shared<Replacing>();
    replacing->replacements = replacements;
    // A stretch replaced whole would take the caret (or a selection's end) between two of its
    // matches to the stretch's start: each end goes where replacing match by match puts it.
    ContinuationBlocks &cuts = view->cuts();
    const QTextCursor before = view->textCursor();
    // Moved through the matches by the slices: millions of them took a tenth of a second. Those
    // after both ends move neither.
    replacing->anchor = cuts.toText(before.anchor());
    replacing->position = cuts.toText(before.position());
    const auto after = std::upper_bound(replacements.matches.cbegin(), replacements.matches.cend(),
                                        std::max(replacing->anchor, replacing->position),
                                        [](qsizetype position, const TextSearchMatch &match) {
                                            return position < match.range.location;
                                        });
    replacing->caretMatchesLeft = after - replacements.matches.cbegin();
    replacing->document = view->document();
    replacing->view = view;
    NoteDocument *note = qobject_cast<NoteDocument *>(view->document()->parent());
    if (note && note->textDocument() == view->document())
        replacing->note = note;
    m_replacing = replacing;
    const auto slice = [this, self = QPointer<FindController>(this),
                        replacing](std::optional<std::chrono::milliseconds> budget) {
        bool done = false;
        {
            const QScopedValueRollback inSlice(replacing->inSlice, true);
            done = replaceSlice(*replacing, budget);
        }
        if (done && self)
            finishReplacing(*replacing);
        if (done && replacing->replacements.matches.size() >= freedAwayMatches) {
            // Freeing hundreds of thousands of matches, their replacements and the edits made of
            // them took 40 ms of the last slice's turn.
            BackgroundPool::instance()->start([replacements = std::exchange(replacing->replacements, {}),
                                               stretches = std::exchange(replacing->stretches, {})] {});
        }
        return done;
    };
    if (!replacing->note) {
        slice(std::nullopt);
        return;
    }
    replacing->note->editBySlices(slice);
    // The matches shown stand where the text no longer is until the search that follows the last
    // slice; the view holds the keys and refuses edits meanwhile.
    if (isReplacing())
        view->findHighlights()->clear();
}

bool FindController::replaceSlice(Replacing &replacing, std::optional<std::chrono::milliseconds> budget)
{
    QTextDocument *document = replacing.document;
    if (!document)
        return true;
    QElapsedTimer clock;
    clock.start();
    // The stretches are worked out first, by slices as well: those of 700,000 matches in a line
    // of megabytes took half a second. The document stays as it is until they all are.
    const bool timed = budget && replaceSliceForTesting == 0;
    if (!moveCaretThroughReplacements(replacing,
                                      timed ? std::optional(std::chrono::nanoseconds(*budget).count()) : std::nullopt,
                                      clock))
        return false;
    if (replacing.listed < replacing.replacements.matches.size()) {
        if (!replacing.view || replacing.view->document() != document)
            return true;
        if (!addStretches(replacing, timed ? std::optional(std::chrono::nanoseconds(*budget).count()) : std::nullopt,
                          clock))
            return false;
        replacing.next = replacing.stretches.size() - 1;
        if (timed && clock.nsecsElapsed() >= std::chrono::nanoseconds(*budget).count())
            return false;
        clock.restart();
    }
    // The slice's changes are heard at its end, by the layout, the note's tracking for the save
    // and the copy of a long text, at a cost that grows with the stretch they cover: the edits
    // leave them the share of the budget they took the last time.
    const qint64 editBudget = budget ? qint64(double(std::chrono::nanoseconds(*budget).count())
                                              / (1. + replacing.settleShare))
                                     : std::numeric_limits<qint64>::max();
    // Placing a cursor outside an edit block lays out the block it stands in, and the blocks the
    // slice changed lost their layouts: the cuts looked at below placed one in each, shaping rows
    // of thousands of characters no one sees (on rows of tab-separated fields, 15-35 ms each).
    // With lines unwrapped they are left to the paints, as after an undo.
    std::optional<NoteDocumentLayout::CaretJump> jump;
    auto *layout = qobject_cast<NoteDocumentLayout *>(document->documentLayout());
    if (layout && replacing.view && replacing.view->document() == document
        && replacing.view->lineWrapMode() == QPlainTextEdit::NoWrap)
        jump.emplace(*layout, *replacing.view);
    // One step of the note's undo history. A replacement of one slice is one edit block. Beyond,
    // the second slice joins the first's block and puts the opening mark of a long step in it
    // (it is known to be long only then), and each slice after is a block of its own, so that
    // undo and redo go a slice per turn too (NoteDocument::openLongStep()).
    const qsizetype last = replacing.next;
    QTextCursor cursor(document);
    if (replacing.slices == 1) {
        cursor.joinPreviousEditBlock();
        if (replacing.note)
            replacing.note->openLongStep();
    } else {
        cursor.beginEditBlock();
    }
    ++replacing.slices;
    while (replacing.next >= 0) {
        const Stretch &stretch = replacing.stretches.at(replacing.next--);
        // Qt tells of an edit block's changes as one stretch from the first to the last: matches
        // far apart (a few in a note of megabytes) had the save and the find bar's copy read all
        // the text between them again. Ending the block there and joining it keeps one step.
        if (replacing.next + 2 <= last && replacing.stretches.at(replacing.next + 2).from - stretch.to > farApart) {
            cursor.endEditBlock();
            cursor.joinPreviousEditBlock();
        }
        cursor.setPosition(int(stretch.from));
        cursor.setPosition(int(stretch.to), QTextCursor::KeepAnchor);
        ContinuationBlocks::insertText(cursor, stretch.text);
        // A stretch cut into pieces ends in a block that took the last piece on top of the rest
        // of the block it replaced: it may have outgrown the bound.
        if (cursor.block().length() - 1 > 3 * ContinuationBlocks::cutLength())
            ContinuationBlocks::cutIfLong(cursor.block());
        if (budget && replaceSliceForTesting > 0 ? last - replacing.next >= replaceSliceForTesting
                                                 : clock.nsecsElapsed() >= editBudget)
            break;
    }
    const qint64 editing = clock.nsecsElapsed();
    cursor.endEditBlock();
    // Blocks that the replacements made too long are cut again, in the same step.
    QTextBlock end = document->findBlock(int(cursor.position()));
    const Stretch &first = replacing.stretches.at(replacing.next + 1);
    for (QTextBlock block = document->findBlock(int(first.from)); block.isValid(); block = block.next()) {
        const bool isLast = block == end;
        ContinuationBlocks::cutIfLong(block);
        if (isLast)
            break;
    }
    if (last > replacing.next)
        replacing.settleShare = double(clock.nsecsElapsed() - editing) / double(std::max<qint64>(editing, 1));
    if (replacing.next >= 0)
        return false;
    if (replacing.slices > 1 && replacing.note)
        replacing.note->closeLongStep();
    return true;
}

void FindController::finishReplacing(const Replacing &replacing)
{
    ZoomableTextView *view = replacing.view;
    if (view && view->document() == replacing.document) {
        ContinuationBlocks &cuts = view->cuts();
        QTextCursor after = view->textCursor();
        if (cuts.toText(after.anchor()) != replacing.anchor || cuts.toText(after.position()) != replacing.position) {
            after.setPosition(int(cuts.toDocument(replacing.anchor)));
            after.setPosition(int(cuts.toDocument(replacing.position)), QTextCursor::KeepAnchor);
            view->setTextCursor(after);
        }
    }
    // Searched again once, without moving the selection, as the editor's change handling does
    // after any edit.
    if (m_replacing.get() == &replacing)
        m_replacing.reset();
    if (view && view == editor())
        search();
}

bool FindController::isReplacing() const
{
    // One dropped with its note's text (replaced from the file) never finishes.
    return m_replacing && (m_replacing->inSlice || (m_replacing->note && m_replacing->note->isPasting()));
}

qsizetype FindController::afterReplacement(TextRange range, qsizetype inserted, qsizetype position)
{
    // As the document moves a cursor through each edit, from the last match to the first: one
    // after the match moves by how much longer its replacement is; one at its start or within it
    // goes to the end of its replacement, put in where the cursor then stands.
    if (range.location > position || (range.length == 0 && inserted == 0))
        return position;
    if (position <= range.end())
        return range.location + inserted;
    return position + inserted - range.length;
}

bool FindController::moveCaretThroughReplacements(Replacing &replacing, std::optional<qint64> budget,
                                                  const QElapsedTimer &clock)
{
    const Replacements &replacements = replacing.replacements;
    for (qsizetype &left = replacing.caretMatchesLeft; left > 0; --left) {
        if (budget && (left & 4095) == 0 && clock.nsecsElapsed() >= *budget)
            return false;
        const TextRange range = replacements.matches.at(left - 1).range;
        const qsizetype inserted = replacements.texts.at(left - 1).size();
        replacing.anchor = afterReplacement(range, inserted, replacing.anchor);
        replacing.position = afterReplacement(range, inserted, replacing.position);
    }
    return true;
}

bool FindController::addStretches(Replacing &replacing, std::optional<qint64> budget, const QElapsedTimer &clock)
{
    // Where the matches stand in the document, whose blocks of a long line are cut apart. Every
    // edit of the document is heard by its layout, the note's change tracking and this
    // controller's copy of the text, each at a cost that grows with the block or the text: the
    // matches within one block go in as one edit of the block's text from the first to the last
    // of them, built out of the text between them as the block stores it. A match that runs over
    // a cut or a line end is an edit of its own.
    ContinuationBlocks &cuts = replacing.view->cuts();
    QTextDocument *document = replacing.document;
    const Replacements &replacements = replacing.replacements;
    QList<Stretch> &stretches = replacing.stretches;
    if (stretches.isEmpty())
        stretches.reserve(replacements.matches.size());
    QTextBlock &block = replacing.block;
    QString &blockText = replacing.blockText;
    bool &extendable = replacing.extendable;
    for (qsizetype &i = replacing.listed; i < replacements.matches.size(); ++i) {
        if (budget && (i & 1023) == 1023 && clock.nsecsElapsed() >= *budget)
            return false;
        const TextRange range = cuts.toDocument(replacements.matches.at(i).range);
        const QString &replacement = replacements.texts.at(i);
        if (!block.isValid() || range.location >= block.position() + block.length()) {
            block = document->findBlock(int(range.location));
            blockText.clear();
            extendable = false;
        }
        const qsizetype blockEnd = block.position() + block.length() - 1;
        if (!block.isValid() || range.end() > blockEnd) {
            stretches.append({range.location, range.end(), replacement});
            extendable = false;
            continue;
        }
        if (extendable && range.location >= stretches.constLast().to) {
            Stretch &stretch = stretches.last();
            if (blockText.isNull())
                blockText = block.text();
            stretch.text += QStringView(blockText).sliced(stretch.to - block.position(), range.location - stretch.to);
            stretch.text += replacement;
            stretch.to = range.end();
            continue;
        }
        stretches.append({range.location, range.end(), replacement});
        extendable = true;
    }
    blockText = QString();
    return true;
}

std::optional<QString> FindController::selectedSingleLineText() const
{
    const ZoomableTextView *view = editor();
    if (!view)
        return std::nullopt;
    const QTextCursor cursor = view->textCursor();
    if (cursor.selectionEnd() - cursor.selectionStart() > 2 * 500)
        return std::nullopt;
    // Read without the cuts of a long line: they are no line breaks of the text.
    const QString selected = view->cuts().text(cursor.selectionStart(), cursor.selectionEnd());
    if (selected.size() < 1 || selected.size() > 500)
        return std::nullopt;
    if (std::any_of(selected.cbegin(), selected.cend(), LineBreak::isBreak))
        return std::nullopt;
    return selected;
}
