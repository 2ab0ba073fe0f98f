#include "NoteDocument.h"

#include "ContinuationBlocks.h"
#include "NoteText.h"
#include "NoteTextPatch.h"
#include "PatchedTextCursor.h"
#include "PendingNoteText.h"
#include "TextDocumentRetirement.h"
#include "TurnClock.h"

#include <QAbstractTextDocumentLayout>
#include <QAbstractUndoItem>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cstring>
#include <ctime>
#include <type_traits>

namespace {

// QTextCursor::insertText starts a new block at each of these, besides "\n" and "\r". A text
// from a file keeps them as characters: in the document each stands as a lone low surrogate,
// which no file's text can hold (every decoding either pairs surrogates or refuses them) and
// which the document stores as an ordinary character.
constexpr char16_t beginningOfFrame = 0xFDD0;
constexpr char16_t endOfFrame = 0xFDD1;
constexpr std::array<std::pair<char16_t, char16_t>, 3> standIns = {{
    {QChar::ParagraphSeparator, 0xDC29},
    {beginningOfFrame, 0xDCD0},
    {endOfFrame, 0xDCD1},
}};

// Writes fileText with every line end (a CRLF pair counting as one) as "\n" to out, which may be
// where fileText is; returns the end of what it wrote.
char16_t *writeDocumentForm(QStringView fileText, char16_t *out)
{
    // Only a CR changes anything, and most files have none: the runs between them are moved
    // whole, found by Qt's vectorised search.
    const char16_t *const in = fileText.utf16();
    qsizetype i = 0;
    for (;;) {
        const qsizetype cr = fileText.indexOf(u'\r', i);
        const qsizetype runEnd = cr < 0 ? fileText.size() : cr;
        if (runEnd > i && out != in + i)
            std::memmove(out, in + i, size_t(runEnd - i) * sizeof(char16_t));
        out += runEnd - i;
        if (cr < 0)
            return out;
        *out++ = u'\n';
        i = cr + 1 < fileText.size() && in[cr + 1] == u'\n' ? cr + 2 : cr + 1;
    }
}

// What one insertion puts in while building by slices: small enough to check the slice's budget
// often (about 1.5 ms at Qt's rate of one block per 60-character line).
constexpr qsizetype chunkLength = 16 * 1024;

// Zero: pastes go in by slices sized to the budget.
qsizetype pasteSliceLengthForTesting = 0;

// None: a quit lets a replay go on for NoteDocument::quitReplayBudget.
std::optional<std::chrono::milliseconds> quitReplayBudgetForTesting;

// A slice of a paste is sized from the rate the one before went in at, within these bounds: a
// slice much larger than the last (a rate measured on a fast turn) could overrun the turn.
constexpr qsizetype shortestPasteSlice = 4 * 1024;
constexpr qsizetype longestPasteSlice = 1024 * 1024;
// A step of a long removal: well under a millisecond of Qt's work on short lines or on one long
// line, and few enough steps for the undo history.
constexpr qsizetype removedStretch = 16 * 1024;
// The most blocks a step of a long edit (a paste's slice, a removal's stretch) makes or removes:
// Qt undoes and redoes a step one command per block, moving every cursor on the document for
// each, at many times the cost of the edit itself, and a replay cannot stop inside a step.
constexpr int longestStepBlocks = 64;

// Where a slice from `from` to `end` ends when it may hold at most longestStepBlocks line ends:
// after the last line end allowed, a CRLF kept whole.
qsizetype boundedByLineEnds(QStringView text, qsizetype from, qsizetype end)
{
    int lineEnds = 0;
    for (qsizetype i = from; i < end; ++i) {
        const QChar c = text[i];
        if (c != u'\n' && c != u'\r' && c != QChar::ParagraphSeparator)
            continue;
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        if (++lineEnds == longestStepBlocks)
            return i + 1;
    }
    return end;
}
// Reading this much of a text document back takes about 2 ms: a slice looks at its clock no more
// often.
constexpr qsizetype readBackChunk = 64 * 1024;

// Whether a text has a line that the document holds as continuations.
bool hasLongLine(QStringView text)
{
    qsizetype lineStart = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n')
            lineStart = i + 1;
        else if (i - lineStart >= ContinuationBlocks::cutLength())
            return true;
    }
    return false;
}

} // namespace

NoteDocument::ProgrammaticChange::ProgrammaticChange(NoteDocument &document)
    : m_document(document)
{
    ++m_document.m_programmaticDepth;
}

NoteDocument::ProgrammaticChange::~ProgrammaticChange()
{
    --m_document.m_programmaticDepth;
}

NoteDocument::NoteDocument(const QString &fileText, const LayoutFactory &makeLayout,
                           QObject *parent)
    : NoteDocument(fileText, detectLineEnding(fileText), makeLayout, parent)
{
}

NoteDocument::NoteDocument(const QString &documentText, LineEnding lineEnding,
                           const LayoutFactory &makeLayout, QObject *parent)
    : QObject(parent)
    , m_document(new QTextDocument(this))
    , m_makeLayout(makeLayout)
    , m_lineEnding(lineEnding)
{
    m_reportsChanges = giveLayout(m_document);
    followTextDocument();
    setTextAtOnce(documentText);
}

bool NoteDocument::giveLayout(QTextDocument *document) const
{
    // The layout must be in place before any view asks for one: otherwise the document makes
    // its rich-text layout, which the plain-text editor refuses.
    QAbstractTextDocumentLayout *layout = m_makeLayout ? m_makeLayout(document) : nullptr;
    if (layout)
        document->setDocumentLayout(layout);
    return layout != nullptr;
}

void NoteDocument::followTextDocument()
{
    // The mapping of a long line's cuts hears of each change first: it follows what the change
    // touched, where a read before it would make it again from every block.
    ContinuationBlocks::of(m_document);
    connect(m_document, &QTextDocument::contentsChange, this,
            [this](int position, int charsRemoved, int charsAdded) {
                keepLongLayouts(position, charsAdded);
                trackChange(position, charsRemoved, charsAdded);
            });
    connect(m_document, &QTextDocument::contentsChange, this,
            [this](int position, int charsRemoved, int charsAdded) {
                if (m_programmaticDepth == 0)
                    Q_EMIT textEdited(position, charsRemoved, charsAdded);
            });
}

QTextDocument *NoteDocument::takeLongTextDocument()
{
    if (m_document->characterCount() <= sliceBuildLength)
        return nullptr;
    QTextDocument *const previous = m_document;
    auto *fresh = new QTextDocument(this);
    // What views and the editor's style set on the document, so that nothing is laid out again
    // once they take it.
    fresh->setDefaultFont(previous->defaultFont());
    fresh->setDefaultTextOption(previous->defaultTextOption());
    fresh->setDocumentMargin(previous->documentMargin());
    fresh->setIndentWidth(previous->indentWidth());
    fresh->setUseDesignMetrics(previous->useDesignMetrics());
    fresh->setDefaultCursorMoveStyle(previous->defaultCursorMoveStyle());
    fresh->setMaximumBlockCount(previous->maximumBlockCount());
    fresh->setUndoRedoEnabled(previous->isUndoRedoEnabled());
    giveLayout(fresh);
    previous->setParent(nullptr);
    m_document = fresh;
    followTextDocument();
    {
        // Views move their cursors to the new document: that is no place the user chose.
        const ProgrammaticChange guard(*this);
        Q_EMIT textDocumentReplaced();
    }
    return previous;
}

NoteDocument::~NoteDocument()
{
    // Freeing a long text's blocks and layouts held the window for 50 ms or more (a note deleted
    // or trashed, another notes folder shown): such a text document goes on a thread of its own.
    // Only once this object's end is told, last of all: views showing the text document let go
    // of it then.
    if (m_document->characterCount() <= sliceBuildLength)
        return;
    QTextDocument *const document = m_document;
    document->setParent(nullptr);
    connect(this, &QObject::destroyed, [document] { TextDocumentRetirement::retire(document); });
}

qsizetype NoteDocument::length() const
{
    if (m_pending && m_arrivedTextEdit)
        return m_pending->length() + ContinuationBlocks::of(m_document).textLength() - m_pendingOffset;
    if (m_pending)
        return m_pending->length();
    return ContinuationBlocks::of(m_document).textLength();
}

QString NoteDocument::text() const
{
    if (m_pending)
        return pendingText().toString();
    return ContinuationBlocks::of(m_document).text();
}

QString NoteDocument::storedForm(QString documentText)
{
    for (qsizetype i = 0; i < documentText.size(); ++i) {
        const char16_t c = documentText.at(i).unicode();
        // Nothing below the first of them needs a look (and no copy is made for a plain text).
        if (c < QChar::ParagraphSeparator)
            continue;
        for (const auto &[character, standIn] : standIns) {
            if (c == character)
                documentText[i] = QChar(standIn);
        }
    }
    return documentText;
}

QString NoteDocument::fromStoredForm(QString stored)
{
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const char16_t c = stored.at(i).unicode();
        if (c < QChar::ParagraphSeparator)
            continue;
        if (c == QChar::ParagraphSeparator) {
            stored[i] = u'\n';
            continue;
        }
        // A stand-in is a lone surrogate; a low one that ends a pair is the pair's.
        if (i > 0 && QChar::isHighSurrogate(stored.at(i - 1).unicode()))
            continue;
        for (const auto &[character, standIn] : standIns) {
            if (c == standIn)
                stored[i] = QChar(character);
        }
    }
    return stored;
}

QString NoteDocument::readBackForm(QStringView text)
{
    QString read = documentForm(text);
    for (QChar &c : read) {
        if (c == QChar::ParagraphSeparator || c == beginningOfFrame || c == endOfFrame)
            c = u'\n';
    }
    return fromStoredForm(std::move(read));
}

bool NoteDocument::readsBackAsItself(QStringView text)
{
    if (text.contains(u'\r'))
        return false;
    // Every other character that changes stands above Latin-1; most texts have none, told by
    // Qt's vectorised check.
    if (QtPrivate::isLatin1(text))
        return true;
    return std::none_of(text.begin(), text.end(), [](QChar c) {
        const char16_t u = c.unicode();
        // Each of them ends in 0x29, 0xD0 or 0xD1: a look at the low byte passes over the rest.
        if ((u & 0xff) != 0x29 && (u & 0xfe) != 0xd0)
            return false;
        return std::any_of(standIns.begin(), standIns.end(), [u](const auto &pair) {
            return u == pair.first || u == pair.second;
        });
    });
}

QString NoteDocument::textForSave() const
{
    if (m_pending && m_heldKeysAhead)
        return withLineEnding(m_heldKeysAhead->documentText(), m_lineEnding);
    if (std::optional<NoteTextPatch> whole = wholePasteText())
        return withLineEnding(whole->documentText(), m_lineEnding);
    return withLineEnding(text(), m_lineEnding);
}

QString NoteDocument::withLineEnding(QString text, LineEnding lineEnding)
{
    switch (lineEnding) {
    case LineEnding::lf:
        return text;
    case LineEnding::cr:
        text.replace(u'\n', u'\r');
        return text;
    case LineEnding::crlf:
        break;
    }
    // One pass into a buffer of the final size: QString::replace with a longer text moves the
    // tail again for every batch of matches, which is quadratic on a large note.
    QString result;
    result.reserve(text.size() + text.count(u'\n'));
    const QStringView view(text);
    qsizetype start = 0;
    for (qsizetype end; (end = view.indexOf(u'\n', start)) >= 0; start = end + 1) {
        result.append(view.sliced(start, end - start));
        result.append(u"\r\n");
    }
    result.append(view.sliced(start));
    return result;
}

bool NoteDocument::matchesFileText(const QString &fileText) const
{
    return fileTextMatches(fileText, NoteText::fromDocumentText(text(), m_lineEnding));
}

bool NoteDocument::matchesFileText(const NoteText &fileText) const
{
    return textsMatch(fileText, NoteText::fromDocumentText(text(), m_lineEnding));
}

namespace {

// Whether two texts in the document's form are the same text (canonically equivalent forms count
// as equal); a text kept one byte per character is compared where it is, without widening it.
bool sameText(QAnyStringView incoming, QAnyStringView current)
{
    if (incoming == current)
        return true;
    // Every character below U+0300 is its own composed form and composes with nothing before it:
    // texts of them alone are equivalent only when equal, and normalizing both (copies of the
    // whole text) took most of a second for a note of 32 MiB.
    const auto belowCombining = [](QAnyStringView text) {
        return text.visit([](auto view) {
            if constexpr (std::is_same_v<decltype(view), QLatin1StringView>)
                return true;
            else if constexpr (std::is_same_v<decltype(view), QStringView>)
                return std::all_of(view.begin(), view.end(), [](QChar c) { return c.unicode() < 0x300; });
            else
                return false;
        });
    };
    if (belowCombining(incoming) && belowCombining(current))
        return false;
    // Normalizing puts each run of marks in canonical order, in time growing with the square of
    // the run: a line of marks alone held the window for good. Real text has runs of a few
    // marks; a text with a run far longer is compared as it is (at worst its file's text is
    // taken again).
    const auto hasLongMarkRun = [](QAnyStringView text) {
        return text.visit([](auto view) {
            if constexpr (std::is_same_v<decltype(view), QStringView>) {
                constexpr qsizetype longestOrderedRun = 64;
                qsizetype run = 0;
                for (qsizetype i = 0; i < view.size(); ++i) {
                    char32_t c = view[i].unicode();
                    // The pair read before i moves on: the order in which arguments are
                    // evaluated is the compiler's, and GCC read the low half twice.
                    if (view[i].isHighSurrogate() && i + 1 < view.size() && view[i + 1].isLowSurrogate()) {
                        c = QChar::surrogateToUcs4(view[i], view[i + 1]);
                        ++i;
                    }
                    run = QChar::combiningClass(c) == 0 ? 0 : run + 1;
                    if (run > longestOrderedRun)
                        return true;
                }
            }
            return false;
        });
    };
    if (hasLongMarkRun(incoming) || hasLongMarkRun(current))
        return false;
    return incoming.toString().normalized(QString::NormalizationForm_C)
            == current.toString().normalized(QString::NormalizationForm_C);
}

QAnyStringView viewOf(const NoteText &text, const QString &utf16)
{
    return text.isLatin1() ? QAnyStringView(QLatin1StringView(text.latin1())) : QAnyStringView(utf16);
}

} // namespace

bool NoteDocument::fileTextMatches(const QString &fileText, const NoteText &current)
{
    if (detectLineEnding(fileText) != current.lineEnding())
        return false;
    // Copied only when a line end changes: a reload of 32 MiB compares without a fresh copy.
    const QString incoming = fileText.contains(u'\r') ? documentForm(fileText) : fileText;
    const QString currentText = current.isLatin1() ? QString() : current.toString();
    return sameText(incoming, viewOf(current, currentText));
}

bool NoteDocument::textsMatch(const NoteText &fileText, const NoteText &current)
{
    if (fileText.lineEnding() != current.lineEnding())
        return false;
    const QString incomingText = fileText.isLatin1() ? QString() : fileText.toString();
    const QString currentText = current.isLatin1() ? QString() : current.toString();
    return sameText(viewOf(fileText, incomingText), viewOf(current, currentText));
}

void NoteDocument::replaceAll(const QString &fileText)
{
    replaceAll(NoteText::fromFileText(fileText));
}

void NoteDocument::replaceAll(const NoteText &fileText)
{
    m_lineEnding = fileText.lineEnding();
    // The file's text as it is on disk: the next save starts from it, as after a load.
    QTextDocument *const previous = setWholeText(fileText, true);
    m_appliedStyle.reset();
    Q_EMIT textReplaced();
    // Only once everyone heard of the new text: a reader of the old one starts again then.
    TextDocumentRetirement::retire(previous);
}

void NoteDocument::replaceText(const QString &text)
{
    // Copied only when a line end changes.
    QTextDocument *const previous =
        setWholeText(NoteText::fromDocumentText(text.contains(u'\r') ? documentForm(text) : text, m_lineEnding), false);
    m_appliedStyle.reset();
    Q_EMIT textReplaced();
    TextDocumentRetirement::retire(previous);
}

QTextDocument *NoteDocument::setWholeText(const NoteText &documentText, bool isFileText)
{
    // The text the paste went into is gone.
    dropPaste();
    QTextDocument *const previous = takeLongTextDocument();
    // A long text arrives by slices as at its first display: put in at once, 32 MiB held the
    // window for two seconds.
    if (m_pending || documentText.length() > sliceBuildLength) {
        build(documentText, isFileText);
        return previous;
    }
    setTextAtOnce(documentText.toString());
    if (isFileText)
        startTrackingFrom(documentText);
    return previous;
}

void NoteDocument::setTextAtOnce(const QString &text)
{
    const ProgrammaticChange guard(*this);
    // One edit block with undo off: the old text cannot come back through undo, and the
    // history of the old text is dropped with it.
    if (hasLongLine(text)) {
        const bool undoable = m_document->isUndoRedoEnabled();
        m_document->setUndoRedoEnabled(false);
        m_document->clear();
        QTextCursor cursor(m_document);
        ContinuationBlocks::insertText(cursor, storedForm(text));
        m_document->setUndoRedoEnabled(undoable);
    } else {
        m_document->setPlainText(storedForm(text));
    }
    m_document->clearUndoRedoStacks();
    m_document->setModified(false);
    forgetSavedText();
}

void NoteDocument::buildFrom(const NoteText &text)
{
    build(text, true);
}

void NoteDocument::build(const NoteText &text, bool isFileText)
{
    dropPaste();
    if (m_sliceTimer)
        m_sliceTimer->stop();
    forgetSavedText();
    m_arrivedTextEdit.reset();
    m_heldKeysAhead.reset();
    const bool wasAwaiting = std::exchange(m_awaitingText, false);
    // Made before its text was read: the file decides how lines end.
    if (wasAwaiting)
        m_lineEnding = text.lineEnding();
    const auto arrived = qScopeGuard([this, wasAwaiting] {
        if (wasAwaiting)
            Q_EMIT awaitedTextArrived();
    });
    // The first lines shown already are kept when the text begins with them exactly.
    const std::unique_ptr<NoteText> head = std::move(m_head);
    const qsizetype headLength = head ? head->length() : 0;
    const bool continuesHead = headLength > 0 && headLength <= text.length()
            && QStringView(text.left(headLength)) == QStringView(head->toString());
    if (text.length() <= sliceBuildLength) {
        const bool wasBuilding = m_pending != nullptr;
        m_pending.reset();
        setTextAtOnce(text.toString());
        if (isFileText)
            startTrackingFrom(text);
        if (wasBuilding)
            finishBuilding();
        return;
    }
    if (!continuesHead && !m_document->isEmpty()) {
        const ProgrammaticChange guard(*this);
        m_document->setUndoRedoEnabled(false);
        m_document->clear();
    }
    m_pending = std::make_unique<NoteText>(text);
    m_pendingIsFileText = isFileText;
    m_pendingOffset = continuesHead ? headLength : 0;
    m_noLineEndBefore = m_pendingOffset;
    insertSlices(firstSliceLength, std::nullopt);
}

void NoteDocument::showHead(const NoteText &head)
{
    Q_ASSERT(m_awaitingText);
    if (!m_awaitingText)
        return;
    {
        const ProgrammaticChange guard(*this);
        m_document->setUndoRedoEnabled(false);
        if (!m_document->isEmpty())
            m_document->clear();
        QTextCursor cursor(m_document);
        ContinuationBlocks::insertText(cursor, storedForm(head.toString()));
    }
    forgetSavedText();
    m_head = std::make_unique<NoteText>(head);
    // The view's cursor went along with the text put in at its place.
    Q_EMIT awaitedTextArrived();
}

void NoteDocument::complete()
{
    if (!m_pending || m_awaitingText)
        return;
    m_sliceTimer->stop();
    insertSlices(m_pending->length(), std::nullopt);
}

void NoteDocument::awaitText()
{
    dropPaste();
    if (m_sliceTimer)
        m_sliceTimer->stop();
    if (!m_document->isEmpty()) {
        const ProgrammaticChange guard(*this);
        m_document->clear();
    }
    m_document->setUndoRedoEnabled(false);
    m_awaitingText = true;
    forgetSavedText();
    m_arrivedTextEdit.reset();
    m_heldKeysAhead.reset();
    m_pending = std::make_unique<NoteText>();
    m_pendingOffset = 0;
    m_noLineEndBefore = m_pendingOffset;
    m_head.reset();
}

void NoteDocument::setHasHeldInput(bool held)
{
    if (std::exchange(m_heldInput, held) && !held)
        Q_EMIT heldInputPlayed();
    if (!held)
        m_lastInputHeldAt.reset();
}

void NoteDocument::inputHeld(std::chrono::nanoseconds at)
{
    m_lastInputHeldAt = at;
    setHasHeldInput(true);
}

void NoteDocument::playHeldInput()
{
    // Keys held during a paste go in after it.
    finishPaste();
    if (m_heldInput && isComplete())
        Q_EMIT heldInputDue();
}

void NoteDocument::playHeldInputIntoArrivedText()
{
    // A replacement going in by slices has no part arrived for keys to go into: they go in
    // after the whole of it.
    if (m_slicedEdit) {
        playHeldInput();
        return;
    }
    m_heldKeysAhead.reset();
    // During a paste the view works the keys out on the text with the whole paste in (they go in
    // after it), and keeps them held.
    if (m_heldInput && !m_awaitingText)
        Q_EMIT heldInputDue();
}

std::optional<PatchedTextCursor> NoteDocument::arrivingTextCursor(qsizetype anchor, qsizetype position) const
{
    if (m_paste)
        return wholePasteCursor(anchor, position);
    if (!m_pending || m_awaitingText || !m_pendingIsFileText)
        return std::nullopt;
    QList<NoteTextPatch::Piece> pieces;
    if (m_arrivedTextEdit) {
        const std::optional<EditedStretch> stretch = arrivedTextStretch();
        if (!stretch)
            return std::nullopt;
        ContinuationBlocks &blocks = ContinuationBlocks::of(m_document);
        pieces.append({stretch->savedStart, stretch->savedEnd,
                       blocks.text(blocks.toDocument(stretch->start), blocks.toDocument(stretch->end))});
    }
    return PatchedTextCursor(*m_pending, std::move(pieces), anchor, position);
}

void NoteDocument::keepHeldKeysAhead(const PatchedTextCursor &cursor)
{
    Q_ASSERT(m_paste || (m_pending && m_pendingIsFileText));
    m_heldKeysAhead = std::make_unique<NoteTextPatch>(cursor.base(), cursor.pieces(), m_lineEnding);
}

PatchedTextCursor NoteDocument::wholePasteCursor(qsizetype anchor, qsizetype position) const
{
    Q_ASSERT(m_paste);
    const Paste &paste = *m_paste;
    const qsizetype at = ContinuationBlocks::of(m_document).toText(paste.cursor.position());
    // The rest as the document will read it back, the paste's own string shared when that is
    // the same (the rest of a paste of 32 MiB is no copy).
    const QStringView restView = QStringView(paste.text).sliced(paste.offset);
    const SplicedText rest = readsBackAsItself(restView) ? SplicedText(paste.text).sliced(paste.offset)
                                                         : SplicedText(readBackForm(restView));
    // The text the document holds, told from the last save's text when it keeps track of it: read
    // out of the document, it would cost the main thread a copy of the note.
    std::optional<NoteTextPatch> tracked = m_savedText ? trackedSnapshot() : std::nullopt;
    PatchedTextCursor cursor = tracked ? PatchedTextCursor(*m_savedText, tracked->pieces(), at, at)
                                       : PatchedTextCursor(NoteText(), {{0, 0, SplicedText(text())}}, at, at);
    cursor.insertShared(rest);
    // The caret went along with the paste: whatever stands at its place or after it, the rest
    // goes in before.
    const auto moved = [at, &rest](qsizetype p) { return p >= at ? p + rest.size() : p; };
    return PatchedTextCursor(cursor.base(), cursor.pieces(), moved(anchor), moved(position));
}

std::optional<NoteTextPatch> NoteDocument::wholePasteText() const
{
    if (!m_paste)
        return std::nullopt;
    if (m_heldKeysAhead)
        return *m_heldKeysAhead;
    const PatchedTextCursor cursor = wholePasteCursor(0, 0);
    return NoteTextPatch(cursor.base(), cursor.pieces(), m_lineEnding);
}

NoteText NoteDocument::pendingText() const
{
    if (!m_pending)
        return NoteText();
    if (!m_arrivedTextEdit)
        return *m_pending;
    const std::optional<NoteTextPatch> patch = arrivedTextPatch();
    return patch ? NoteText::fromDocumentText(patch->documentText(), m_lineEnding) : *m_pending;
}

void NoteDocument::insertSlices(qsizetype maxLength, std::optional<std::chrono::milliseconds> budget)
{
    // The paint of the rows the slice brings on screen comes in the same wait: it counts the
    // slice against its own budget. Left out, a slice, a whole paint budget of rows of
    // tab-separated fields and their drawing held the window for 45 ms.
    TurnClock::spent();
    QElapsedTimer clock;
    clock.start();
    const qsizetype total = m_pending->length();
    const qsizetype stop = m_pendingOffset + std::min(maxLength, total - m_pendingOffset);
    {
        const ProgrammaticChange guard(*this);
        // Off while the text arrives (a view made meanwhile turns it on): the loaded text is no
        // step to undo.
        m_document->setUndoRedoEnabled(false);
        QTextCursor cursor(m_document);
        // One change for the layout to hear of: each block it holds is laid out once, when shown.
        // Begun before the cursor goes to the end: a cursor moved outside an edit looks its row
        // up in the layout, which laid out the last block, below the screen, for every slice.
        cursor.beginEditBlock();
        cursor.movePosition(QTextCursor::End);
        do {
            const qsizetype end = sliceEnd(std::min(stop, m_pendingOffset + chunkLength));
            if (end < 0) {
                // A stretch of a long line, continued in a block of its own.
                const QString piece = m_pending->mid(m_pendingOffset, ContinuationBlocks::cutLength() + 64);
                const qsizetype cut = m_pendingOffset + ContinuationBlocks::cutPosition(piece, 0);
                ContinuationBlocks::insertText(cursor, storedForm(piece.first(cut - m_pendingOffset)));
                ContinuationBlocks::continueLine(cursor);
                m_pendingOffset = cut;
            } else {
                ContinuationBlocks::insertText(cursor, storedForm(m_pending->mid(m_pendingOffset, end - m_pendingOffset)));
                m_pendingOffset = end;
            }
        } while (m_pendingOffset < stop && !(budget && clock.elapsed() >= budget->count()));
        cursor.endEditBlock();
    }
    if (m_pendingOffset < total) {
        if (!m_sliceTimer) {
            m_sliceTimer = new QTimer(this);
            m_sliceTimer->setSingleShot(true);
            m_sliceTimer->setInterval(0);
            connect(m_sliceTimer, &QTimer::timeout, this, [this] {
                if (m_pending)
                    insertSlices(m_pending->length(), sliceBudget);
            });
        }
        m_sliceTimer->start();
        return;
    }
    finishBuilding();
}

qsizetype NoteDocument::sliceEnd(qsizetype end) const
{
    const qsizetype total = m_pending->length();
    // Looks no further than a block's length: a line that goes on beyond it is cut.
    const qsizetype lineLimit = std::min(total, m_pendingOffset + 3 * ContinuationBlocks::cutLength() + 1);
    // A long line is put in a block at a time: what the last call read without finding its end is
    // not read again (each block's call read three blocks' worth).
    qsizetype lineEnd = std::clamp(m_noLineEndBefore, m_pendingOffset, lineLimit);
    while (lineEnd < lineLimit && m_pending->at(lineEnd) != u'\n')
        ++lineEnd;
    m_noLineEndBefore = lineEnd;
    if (lineEnd == lineLimit && lineLimit < total)
        return -1;
    if (end >= total)
        return total;
    for (qsizetype i = end; i > m_pendingOffset; --i) {
        if (m_pending->at(i - 1) == u'\n')
            return i;
    }
    return lineEnd < total ? lineEnd + 1 : total;
}

void NoteDocument::finishBuilding()
{
    // The document holds the text it was built from: saves start from it when it is the file's,
    // and from the stretch that keys played into the part arrived edited.
    if (m_pending && !m_pendingIsFileText) {
        // A replacement of the program's own: the next save reads it whole.
        forgetSavedText();
    } else if (m_pending && m_arrivedTextEdit) {
        const std::optional<EditedStretch> stretch = arrivedTextStretch();
        forgetSavedText();
        if (stretch && m_reportsChanges) {
            m_savedText = std::make_unique<NoteText>(*m_pending);
            m_edits.push_back(*stretch);
            m_trackedRevision = m_document->revision();
        }
    } else if (m_pending) {
        startTrackingFrom(*m_pending);
    }
    m_arrivedTextEdit.reset();
    m_heldKeysAhead.reset();
    m_pending.reset();
    m_pendingOffset = 0;
    m_noLineEndBefore = m_pendingOffset;
    m_textLength = length();
    m_document->setUndoRedoEnabled(true);
    m_document->clearUndoRedoStacks();
    m_document->setModified(false);
    Q_EMIT completed();
}

qsizetype NoteDocument::pasteSliceLength()
{
    return pasteSliceLengthForTesting > 0 ? pasteSliceLengthForTesting : firstSliceLength;
}

void NoteDocument::setPasteSliceLengthForTesting(qsizetype length)
{
    pasteSliceLengthForTesting = std::max<qsizetype>(length, 0);
}

void NoteDocument::paste(const QTextCursor &cursor, const QString &text)
{
    finishPaste();
    if (text.size() <= pasteSliceLength()) {
        QTextCursor at(cursor);
        ContinuationBlocks::insertPasted(at, text);
        ContinuationBlocks::cutIfLong(at.block());
        return;
    }
    m_paste = std::make_unique<Paste>(Paste{cursor, text, 0, pasteSliceLength()});
    openLongStep();
    Q_EMIT pasteStarted();
    pasteSlice();
}

void NoteDocument::finishSlicedEdit()
{
    if (m_slicedEdit)
        editSlice(std::nullopt);
}

void NoteDocument::finishPaste()
{
    finishSlicedEdit();
    if (!m_paste)
        return;
    m_paste->sliceLength = m_paste->text.size();
    while (m_paste)
        pasteSlice();
}

void NoteDocument::pasteSlice()
{
    // Counted by the paint after it in the same wait, as a slice of a text arriving is.
    TurnClock::spent();
    QElapsedTimer turn;
    turn.start();
    // Steps of a bounded number of blocks, as many as fit in the turn's share: a turn of one step
    // left most of each turn to the paint and the views' sizing (a test's slice is one step).
    do {
        Paste &paste = *m_paste;
        QElapsedTimer clock;
        clock.start();
        const qsizetype start = paste.offset;
        bool lineGoesOn = false;
        // A slice of one line makes a block per cut.
        const qsizetype length = std::min(paste.sliceLength, longestStepBlocks * ContinuationBlocks::cutLength());
        qsizetype end = ContinuationBlocks::sliceEnd(paste.text, start, length, lineGoesOn);
        if (const qsizetype bounded = boundedByLineEnds(paste.text, start, end); bounded < end) {
            end = bounded;
            lineGoesOn = false;
        }
        // Each slice is a step of the text document's own, so that undo and redo go a slice at a
        // time too; the marks around them make them one step for the user.
        ContinuationBlocks::insertPasted(paste.cursor, paste.text, {start, end - start}, {false, lineGoesOn});
        paste.offset = end;
        if (end >= paste.text.size()) {
            endPaste();
            return;
        }
        if (pasteSliceLengthForTesting > 0)
            break;
        // The next slice should take about a budget's share of the turn at the rate this one went
        // in at, the layout's and the note's reactions to the change included.
        const double rate = double(end - start) / double(std::max<qint64>(clock.nsecsElapsed(), 1));
        const auto target = qsizetype(rate * double(std::chrono::nanoseconds(sliceBudget).count()));
        paste.sliceLength = std::clamp(target, std::max(shortestPasteSlice, paste.sliceLength / 2),
                                       std::min(longestPasteSlice, paste.sliceLength * 2));
    } while (std::chrono::nanoseconds(turn.nsecsElapsed()) < sliceBudget);
    scheduleNextSlice();
}

void NoteDocument::scheduleNextSlice()
{
    if (!m_pasteTimer) {
        m_pasteTimer = new QTimer(this);
        m_pasteTimer->setSingleShot(true);
        m_pasteTimer->setInterval(0);
        connect(m_pasteTimer, &QTimer::timeout, this, [this] {
            if (m_paste) {
                pasteSlice();
                return;
            }
            if (m_replaying && !m_replayStarted) {
                tellLongStepReplayStarts();
                if (m_replayHeld)
                    return;
            }
            if (m_slicedEdit)
                editSlice(sliceBudget);
        });
    }
    m_pasteTimer->start();
}

void NoteDocument::editBySlices(SlicedEdit edit)
{
    finishPaste();
    if (edit(sliceBudget))
        return;
    m_slicedEdit = std::move(edit);
    Q_EMIT pasteStarted();
    scheduleNextSlice();
}

void NoteDocument::editSlice(std::optional<std::chrono::milliseconds> budget)
{
    // A change handler that asks for the whole text (a save) while a slice goes in gets the text
    // as it stands: the slice is not run again inside itself.
    if (m_editingSlice)
        return;
    TurnClock::spent();
    bool done = false;
    {
        const QScopedValueRollback editing(m_editingSlice, true);
        // A copy: a text replaced within the slice drops the edit while it runs.
        const SlicedEdit edit = m_slicedEdit;
        done = edit(budget);
    }
    // Dropped meanwhile (the text was replaced).
    if (!m_slicedEdit)
        return;
    if (!done) {
        scheduleNextSlice();
        return;
    }
    m_slicedEdit = nullptr;
    if (m_pasteTimer)
        m_pasteTimer->stop();
    Q_EMIT pasteFinished();
}

void NoteDocument::removeSelection(const QTextCursor &selection)
{
    finishPaste();
    if (selection.selectionEnd() - selection.selectionStart() <= pasteSliceLength()) {
        QTextCursor cursor(selection);
        {
            const ContinuationBlocks::SelectionRemoval removal(cursor);
            cursor.removeSelectedText();
        }
        ContinuationBlocks::cutIfLong(cursor.block());
        return;
    }
    // Cursors, so that the ends follow the removal; the end moves back a stretch at a time.
    auto from = std::make_shared<QTextCursor>(m_document);
    from->setPosition(selection.selectionStart());
    auto to = std::make_shared<QTextCursor>(m_document);
    to->setPosition(selection.selectionEnd());
    openLongStep();
    editBySlices([this, from, to](std::optional<std::chrono::milliseconds> budget) {
        QElapsedTimer clock;
        clock.start();
        while (to->position() > from->position()) {
            int stretchStart = std::max(from->position(), to->position() - int(removedStretchLength()));
            QTextBlock first = m_document->findBlock(to->position());
            for (int blocks = 1; blocks < longestStepBlocks && first.position() > stretchStart; ++blocks)
                first = first.previous();
            stretchStart = std::max(stretchStart, first.position());
            // A surrogate pair is removed whole, never left halved between two steps.
            if (stretchStart > from->position() && QChar::isLowSurrogate(m_document->characterAt(stretchStart).unicode()))
                --stretchStart;
            // Where the step begins is where undo leaves the caret: after the text it puts back.
            // The cursor is placed inside the step: one placed outside an edit block lays out the
            // block it stands in, for the column its vertical moves keep (two blocks laid out a
            // step, each the last, never shown).
            QTextCursor stretch(*to);
            stretch.beginEditBlock();
            stretch.setPosition(stretchStart);
            stretch.setPosition(to->position(), QTextCursor::KeepAnchor);
            {
                const ContinuationBlocks::SelectionRemoval removal(stretch);
                stretch.removeSelectedText();
            }
            stretch.endEditBlock();
            // A test's slice is one stretch, whatever the time it took.
            if (budget && (pasteSliceLengthForTesting > 0 || std::chrono::nanoseconds(clock.nsecsElapsed()) >= *budget))
                break;
        }
        if (to->position() > from->position())
            return false;
        ContinuationBlocks::cutIfLong(from->block());
        closeLongStep();
        return true;
    });
}

qsizetype NoteDocument::removedStretchLength()
{
    return pasteSliceLengthForTesting > 0 ? pasteSliceLengthForTesting : removedStretch;
}

class NoteDocument::LongStepMark final : public QAbstractUndoItem
{
public:
    LongStepMark(NoteDocument *note, bool opens)
        : m_note(note)
        , m_document(note->textDocument())
        , m_opens(opens)
    {
    }
    void undo() override { reached(true); }
    void redo() override { reached(false); }

private:
    void reached(bool undoing)
    {
        // A text document retired with its history tells its note nothing.
        if (m_note && m_note->textDocument() == m_document)
            m_note->longStepMarkReached(m_opens, undoing);
    }

    QPointer<NoteDocument> m_note;
    QPointer<QTextDocument> m_document;
    bool m_opens;
};

void NoteDocument::markLongStep(bool opens)
{
    // Outside any edit block: a mark is a step of the text document of its own, which Qt merges
    // with nothing typed next to it.
    m_document->appendUndoItem(new LongStepMark(this, opens));
}

void NoteDocument::longStepMarkReached(bool opens, bool undoing)
{
    // Undo reaches the opening mark last, redo the closing one.
    const bool far = opens == undoing;
    if (m_replaying) {
        if (far)
            m_replayReachedMark = true;
        return;
    }
    if (far)
        return;
    // Qt is inside its undo or redo, and this first step is only the mark: the text is still
    // the one from before the step. Qt moved its revision for the mark before telling it: the
    // tracking, up to date before it, stays so, or a save before the first slice would read the
    // whole text out of the document.
    m_replayFromChangeCount = m_changeCount;
    if (m_trackedRevision == m_document->revision() - 1)
        m_trackedRevision = m_document->revision();
    // The rest goes on from the next turn, the views waiting for it as for a paste.
    m_replaying = true;
    m_replayReachedMark = false;
    m_replayStarted = false;
    m_replayHeld = false;
    m_replayCursor = QTextCursor(m_document);
    m_slicedEdit = [this, undoing](std::optional<std::chrono::milliseconds> budget) {
        return replayLongStep(undoing, budget);
    };
    Q_EMIT pasteStarted();
    scheduleNextSlice();
}

bool NoteDocument::replayLongStep(bool undoing, std::optional<std::chrono::milliseconds> budget)
{
    m_replayStarted = true;
    QElapsedTimer clock;
    clock.start();
    const auto available = [this, undoing] {
        return undoing ? m_document->isUndoAvailable() : m_document->isRedoAvailable();
    };
    while (!m_replayReachedMark && available()) {
        // A step that is only a mark of ours moves Qt's revision with no change to the text: the
        // tracking, up to date before it, stays so, or the save after the replay would read the
        // whole text back at once.
        const bool tracked = m_trackedRevision == m_document->revision();
        const quint64 changes = m_changeCount;
        // Qt places the cursor it is given after each step and, outside an edit block, lays out
        // the block the cursor lands in for its column: a long line's block shaped at every step
        // was most of the replay's cost, for a column nobody reads. Inside one Qt only places
        // it; the step's change is told at the block's end as before.
        QTextCursor step(m_document);
        step.beginEditBlock();
        if (undoing)
            m_document->undo(&m_replayCursor);
        else
            m_document->redo(&m_replayCursor);
        step.endEditBlock();
        if (tracked && changes == m_changeCount)
            m_trackedRevision = m_document->revision();
        if (budget && (pasteSliceLengthForTesting > 0 || std::chrono::nanoseconds(clock.nsecsElapsed()) >= *budget))
            break;
    }
    if (!m_replayReachedMark && available())
        return false;
    m_replaying = false;
    m_replayHeld = false;
    Q_EMIT longStepReplayed(std::exchange(m_replayCursor, QTextCursor()).position());
    return true;
}

void NoteDocument::tellLongStepReplayStarts()
{
    // A save made now writes the text as it stands: the replay is not run inside it.
    const QScopedValueRollback asItStands(m_editingSlice, true);
    Q_EMIT longStepReplayStarts();
}

void NoteDocument::releaseLongStepReplay()
{
    if (!std::exchange(m_replayHeld, false))
        return;
    if (m_replaying && m_slicedEdit)
        scheduleNextSlice();
}

void NoteDocument::goOnWithReplayBeforeQuit()
{
    if (m_editingSlice)
        return;
    // A quit in the turn of the undo itself: the edits not saved are saved first all the same,
    // unless keys wait behind the replay (it is finished for them).
    if (m_replaying && !m_replayStarted && !m_replayHeld && !m_heldInput)
        tellLongStepReplayStarts();
    const auto cpu = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
    };
    // Processor time, not the clock's: on a loaded machine a replay of a few steps would else be
    // cut short by the wait for a processor.
    const auto budget = quitReplayBudgetForTesting.value_or(quitReplayBudget);
    const auto start = cpu();
    while (m_replaying && m_slicedEdit && cpu() - start < budget)
        editSlice(sliceBudget);
}

bool NoteDocument::leavesFileBeforeReplayForQuit() const
{
    return fileHoldsTextBeforeReplay() && m_slicedEdit && !m_editingSlice;
}

bool NoteDocument::fileHoldsTextBeforeReplay() const
{
    return m_replaying && m_writtenChangeCount && m_writtenChangeCount == m_replayFromChangeCount && !m_heldInput;
}

std::optional<quint64> NoteDocument::wholeTextChangeCount() const
{
    // A replay that has not started leaves the text from before its step whole.
    if (m_paste || (m_slicedEdit && !(m_replaying && !m_replayStarted)) || m_pending || m_awaitingText)
        return std::nullopt;
    return m_changeCount;
}

void NoteDocument::setQuitReplayBudgetForTesting(std::optional<std::chrono::milliseconds> budget)
{
    quitReplayBudgetForTesting = budget;
}

void NoteDocument::endPaste()
{
    QTextCursor cursor = std::exchange(m_paste, nullptr)->cursor;
    // The keys held go into the editor now.
    m_heldKeysAhead.reset();
    if (m_pasteTimer)
        m_pasteTimer->stop();
    // The last block took what followed the caret: it may have grown past the bound. One step
    // with the paste.
    ContinuationBlocks::cutIfLong(cursor.block());
    closeLongStep();
    Q_EMIT pasteFinished();
}

void NoteDocument::dropPaste()
{
    if (!m_paste && !m_slicedEdit)
        return;
    m_paste.reset();
    m_slicedEdit = nullptr;
    m_replaying = false;
    m_replayHeld = false;
    m_heldKeysAhead.reset();
    m_pasteTimer->stop();
    Q_EMIT pasteFinished();
}

void NoteDocument::keepLongLayouts(int position, int charsAdded)
{
    const QTextBlock last = m_document->findBlock(position + charsAdded);
    for (QTextBlock block = m_document->findBlock(position); block.isValid(); block = block.next()) {
        if (block.length() >= keptLayoutLength && block.layout())
            block.layout()->setCacheEnabled(true);
        if (block == last)
            break;
    }
}

NoteTextPatch NoteDocument::takeSaveSnapshot()
{
    Q_ASSERT(!m_awaitingText);
    finishSlicedEdit();
    // The file gets the whole paste, and the keys held after it when a quit worked them out,
    // while the paste goes on in the document: putting the rest in first held the window for
    // seconds. Edits are tracked on from the text the document holds, handed back to no one.
    if (std::optional<NoteTextPatch> whole = wholePasteText())
        return *std::move(whole);
    // Only the file's text may stand for the lines the keys left alone.
    if (m_pending && m_heldKeysAhead)
        return *m_heldKeysAhead;
    if (m_pending && m_arrivedTextEdit && m_pendingIsFileText) {
        if (std::optional<NoteTextPatch> patch = arrivedTextPatch())
            return *std::move(patch);
    }
    // The text must be all there to be told.
    complete();
    std::optional<NoteTextPatch> tracked = trackedSnapshot();
    NoteTextPatch patch = tracked ? std::move(*tracked) : NoteTextPatch(text(), m_lineEnding);
    // The save is left the only holder of the saved text, and edits it in place.
    m_savedText.reset();
    m_savingText.reset();
    m_edits.clear();
    if (!m_reportsChanges)
        return patch;
    // Edits from now on are tracked from the text being saved, which readers start from until
    // the save hands it back.
    m_awaitedSnapshot = m_changeCount;
    m_trackedRevision = m_document->revision();
    m_savingText = std::make_shared<PendingNoteText>(std::move(patch));
    return NoteTextPatch(m_savingText, {}, m_lineEnding, true);
}

std::optional<NoteTextPatch> NoteDocument::trackedSnapshot() const
{
    if (m_pending || m_awaitingText || !(m_savedText || m_savingText) || m_trackedRevision != m_document->revision())
        return std::nullopt;
    qsizetype trackedLength = m_savedText ? m_savedText->length() : m_savingText->length();
    for (const EditedStretch &stretch : m_edits)
        trackedLength += (stretch.end - stretch.start) - (stretch.savedEnd - stretch.savedStart);
    if (trackedLength != length())
        return std::nullopt;
    ContinuationBlocks &blocks = ContinuationBlocks::of(m_document);
    QList<NoteTextPatch::Piece> pieces;
    pieces.reserve(qsizetype(m_edits.size()));
    for (const EditedStretch &stretch : m_edits)
        pieces.append({stretch.savedStart, stretch.savedEnd,
                       stretch.text ? *stretch.text
                                    : SplicedText(blocks.text(blocks.toDocument(stretch.start), blocks.toDocument(stretch.end)))});
    if (m_savedText)
        return NoteTextPatch(*m_savedText, std::move(pieces), m_lineEnding);
    return NoteTextPatch(m_savingText, std::move(pieces), m_lineEnding);
}

qsizetype NoteDocument::readBackLength()
{
    return pasteSliceLengthForTesting > 0 ? pasteSliceLengthForTesting : readBackChunk;
}

qsizetype NoteDocument::unknownEditedLength() const
{
    if (m_pending || m_awaitingText || !(m_savedText || m_savingText) || m_trackedRevision != m_document->revision())
        return 0;
    qsizetype length = 0;
    for (const EditedStretch &stretch : m_edits) {
        if (!stretch.text)
            length += stretch.end - stretch.start;
    }
    return length;
}

bool NoteDocument::readBackBySlices()
{
    if (isPasting() || unknownEditedLength() <= readBackLength())
        return false;
    // Shared by the copies of the edit that each slice runs.
    auto reading = std::make_shared<ReadBack>(ReadBack{m_changeCount});
    editBySlices([this, reading](std::optional<std::chrono::milliseconds> budget) {
        return readBackSlice(*reading, budget);
    });
    return isPasting();
}

bool NoteDocument::readBackSlice(ReadBack &reading, std::optional<std::chrono::milliseconds> budget)
{
    // The views wait, but the program may change the text meanwhile (a reload merged into the
    // editor): the stretch being read may no longer stand where it was, and is read again. Those
    // read whole are kept up to date by the tracking, as a paste's are. A program that changed
    // the text at every turn would keep it from ending: after a few such changes the rest is read
    // at once.
    if (reading.changeCount != m_changeCount) {
        reading = ReadBack{m_changeCount, 0, QString(), reading.restarts + 1};
        if (reading.restarts > maxReadBackRestarts)
            budget.reset();
    }
    // Changes nobody kept track of: the save reads the whole text anyway.
    if (unknownEditedLength() == 0)
        return true;
    QElapsedTimer clock;
    clock.start();
    ContinuationBlocks &blocks = ContinuationBlocks::of(m_document);
    // A test that fixes the slices' length reads one per turn.
    const bool oneChunk = pasteSliceLengthForTesting > 0;
    for (bool read = false;; read = true) {
        while (reading.stretch < m_edits.size() && m_edits[reading.stretch].text)
            ++reading.stretch;
        if (reading.stretch >= m_edits.size())
            return true;
        if (budget && (clock.elapsed() >= budget->count() || (oneChunk && read)))
            return false;
        EditedStretch &stretch = m_edits[reading.stretch];
        const qsizetype from = stretch.start + reading.text.size();
        qsizetype to = std::min(stretch.end, from + readBackLength());
        // A pair is read whole: a low surrogate read on its own is taken for one of the
        // document's stand-ins (fromStoredForm()).
        if (to < stretch.end && to - from > 1
            && m_document->characterAt(int(blocks.toDocument(to - 1))).isHighSurrogate())
            --to;
        // Grown a slice at a time, a stretch of megabytes would be copied whole at each of its
        // reallocations, a tenth of a second in one turn.
        if (reading.text.isEmpty())
            reading.text.reserve(stretch.end - stretch.start);
        reading.text += blocks.text(blocks.toDocument(from), blocks.toDocument(to));
        Q_ASSERT(reading.text.size() == to - stretch.start);
        if (to == stretch.end) {
            stretch.text = SplicedText(std::exchange(reading.text, QString()));
            ++reading.stretch;
        }
    }
}

void NoteDocument::adoptSavedText(const NoteText &text, quint64 changeCount)
{
    if (m_awaitedSnapshot != changeCount)
        return;
    m_awaitedSnapshot.reset();
    m_savingText.reset();
    m_savedText = std::make_unique<NoteText>(text);
}

void NoteDocument::trackChange(int position, int charsRemoved, int charsAdded)
{
    ++m_changeCount;
    // Nothing is tracked while the text arrives, and the length would make the separators'
    // list again for every slice of a long line: finishBuilding() takes it once. Only keys
    // played into the part arrived are.
    if (m_pending || m_awaitingText) {
        if (m_pending && !m_awaitingText && m_programmaticDepth == 0)
            trackArrivedTextEdit(position, charsAdded);
        return;
    }
    // In the text's positions: the separators between a long line's blocks are none of its
    // characters. Qt counts the separator that ends the last block in some changes; the text
    // has none.
    ContinuationBlocks &blocks = ContinuationBlocks::of(m_document);
    const qsizetype before = std::exchange(m_textLength, blocks.textLength());
    const qsizetype after = m_textLength;
    if (!m_savedText && !m_savingText)
        return;
    const qsizetype start = blocks.toText(position);
    const qsizetype added = std::min(blocks.toText(position + qsizetype(charsAdded)), after) - start;
    const qsizetype removed = added - (after - before);
    if (position < 0 || removed < 0 || added < 0) {
        forgetSavedText();
        return;
    }
    // A long line cut anew: the text is the same.
    if (removed == 0 && added == 0)
        return;
    // A paste's text is known, and reading megabytes of it back at the next save held the window
    // for seconds. Qt counts the blocks cut anew around it as changed: their text is the same.
    if (const std::optional<ContinuationBlocks::PastedText> &pasted = blocks.pastedText()) {
        const qsizetype size = pasted->text.size();
        if (start <= pasted->position && pasted->position + size <= start + added
            && removed - pasted->replaced == added - size) {
            trackEdit(pasted->position, pasted->replaced, size, &pasted->text);
            m_trackedRevision = m_document->revision();
            return;
        }
    }
    trackEdit(start, removed, added);
    m_trackedRevision = m_document->revision();
}

void NoteDocument::trackEdit(qsizetype position, qsizetype removed, qsizetype added, const SplicedText *pasted)
{
    const qsizetype changeEnd = position + removed;
    // The stretches the change overlaps or meets become one with it.
    const auto first = std::find_if(m_edits.begin(), m_edits.end(),
                                    [position](const EditedStretch &stretch) { return stretch.end >= position; });
    const auto last = std::find_if(first, m_edits.end(),
                                   [changeEnd](const EditedStretch &stretch) { return stretch.start > changeEnd; });
    // Outside the stretches the text is the saved one, shifted by the stretches before.
    const auto shiftBefore = [this](std::vector<EditedStretch>::iterator stretch) {
        return stretch == m_edits.begin() ? qsizetype(0) : std::prev(stretch)->end - std::prev(stretch)->savedEnd;
    };
    EditedStretch merged;
    if (first == last || position < first->start) {
        merged.start = position;
        merged.savedStart = position - shiftBefore(first);
    } else {
        merged.start = first->start;
        merged.savedStart = first->savedStart;
    }
    qsizetype end = changeEnd;
    if (first != last && std::prev(last)->end >= changeEnd) {
        end = std::prev(last)->end;
        merged.savedEnd = std::prev(last)->savedEnd;
    } else {
        merged.savedEnd = changeEnd - shiftBefore(last);
    }
    merged.end = end - removed + added;
    merged.text = knownText(first, last, merged, position, removed, added, pasted);
    const qsizetype delta = added - removed;
    for (auto later = last; later != m_edits.end(); ++later) {
        later->start += delta;
        later->end += delta;
    }
    m_edits.insert(m_edits.erase(first, last), merged);
    if (m_edits.size() <= maxEditedStretches)
        return;
    // The two closest become one, with the unchanged text between them; two whose text is
    // unknown, where there are, so that a paste's stays known.
    const auto gap = [](std::vector<EditedStretch>::iterator stretch) {
        const bool known = stretch->text || std::next(stretch)->text;
        return std::pair(known, std::next(stretch)->start - stretch->end);
    };
    auto closest = m_edits.begin();
    for (auto stretch = m_edits.begin(); std::next(stretch) != m_edits.end(); ++stretch) {
        if (gap(stretch) < gap(closest))
            closest = stretch;
    }
    closest->end = std::next(closest)->end;
    closest->savedEnd = std::next(closest)->savedEnd;
    closest->text.reset();
    m_edits.erase(std::next(closest));
}

std::optional<SplicedText> NoteDocument::knownText(std::vector<EditedStretch>::iterator first,
                                                   std::vector<EditedStretch>::iterator last,
                                                   const EditedStretch &merged, qsizetype position,
                                                   qsizetype removed, qsizetype added, const SplicedText *pasted)
{
    if (!pasted && std::none_of(first, last, [](const EditedStretch &stretch) { return stretch.text.has_value(); }))
        return std::nullopt;
    ContinuationBlocks &blocks = ContinuationBlocks::of(m_document);
    // The document holds the text after the change.
    const auto read = [&blocks](qsizetype from, qsizetype to) {
        return SplicedText(from < to ? blocks.text(blocks.toDocument(from), blocks.toDocument(to)) : QString());
    };
    const SplicedText addedText = pasted ? *pasted : read(position, position + added);
    const qsizetype changeEnd = position + removed;
    // Within one known stretch (typing on after a paste, deleting in it) the change is spliced in.
    if (first != last && std::next(first) == last && first->text && first->start <= position && changeEnd <= first->end) {
        SplicedText text = *std::exchange(first->text, std::nullopt);
        text.replace(position - first->start, removed, addedText);
        return text;
    }
    // Else what stood before the change and after it in the stretches it meets, around its own
    // text: from their known text where they have it.
    const SplicedText before = first != last && first->text && first->start < position
            ? first->text->first(position - first->start)
            : read(merged.start, position);
    const EditedStretch *lastMet = first != last ? &*std::prev(last) : nullptr;
    const SplicedText after = lastMet && lastMet->text && changeEnd < lastMet->end
            ? lastMet->text->sliced(changeEnd - lastMet->start)
            : read(position + added, merged.end);
    return before + addedText + after;
}

void NoteDocument::trackArrivedTextEdit(int position, int charsAdded)
{
    ContinuationBlocks &blocks = ContinuationBlocks::of(m_document);
    const qsizetype arrived = blocks.textLength();
    const qsizetype start = blocks.toText(position);
    // Qt counts the separator that ends the last block in some changes; the text has none.
    const qsizetype end = std::min(blocks.toText(position + qsizetype(charsAdded)), arrived);
    // What follows the change is the text being put in as it came, up to where it has come.
    const qsizetype savedEnd = m_pendingOffset - (arrived - end);
    if (!m_arrivedTextEdit)
        m_arrivedTextEdit = ArrivedTextEdit{start, savedEnd};
    m_arrivedTextEdit->start = std::min(m_arrivedTextEdit->start, start);
    m_arrivedTextEdit->savedEnd = std::max(m_arrivedTextEdit->savedEnd, savedEnd);
}

std::optional<NoteDocument::EditedStretch> NoteDocument::arrivedTextStretch() const
{
    const ArrivedTextEdit &edit = *m_arrivedTextEdit;
    // The text after the stretch is the text being put in: the two differ in length by the
    // edits alone.
    const qsizetype shift = ContinuationBlocks::of(m_document).textLength() - m_pendingOffset;
    const EditedStretch stretch{edit.start, edit.savedEnd + shift, edit.start, edit.savedEnd};
    Q_ASSERT(stretch.start <= stretch.end && stretch.savedStart <= stretch.savedEnd);
    if (stretch.start > stretch.end || stretch.savedStart > stretch.savedEnd)
        return std::nullopt;
    return stretch;
}

std::optional<NoteTextPatch> NoteDocument::arrivedTextPatch() const
{
    const std::optional<EditedStretch> stretch = arrivedTextStretch();
    if (!stretch)
        return std::nullopt;
    ContinuationBlocks &blocks = ContinuationBlocks::of(m_document);
    return NoteTextPatch(*m_pending, stretch->savedStart, stretch->savedEnd,
                         blocks.text(blocks.toDocument(stretch->start), blocks.toDocument(stretch->end)), m_lineEnding);
}

void NoteDocument::forgetSavedText()
{
    ++m_changeCount;
    m_savedText.reset();
    m_savingText.reset();
    m_awaitedSnapshot.reset();
    m_edits.clear();
}

void NoteDocument::startTrackingFrom(const NoteText &text)
{
    forgetSavedText();
    if (!m_reportsChanges || text.length() != length())
        return;
    m_savedText = std::make_unique<NoteText>(text);
    m_trackedRevision = m_document->revision();
}

NoteDocument::LineEnding NoteDocument::detectLineEnding(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n')
            return LineEnding::lf;
        if (text[i] == u'\r')
            return i + 1 < text.size() && text[i + 1] == u'\n' ? LineEnding::crlf : LineEnding::cr;
    }
    return LineEnding::lf;
}

QString NoteDocument::documentForm(QStringView fileText)
{
    QString result(fileText.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(result.data());
    result.truncate(writeDocumentForm(fileText, out) - out);
    return result;
}

QString NoteDocument::documentForm(QString &&fileText)
{
    // Reads each unit before writing at or before it, so it may write over its input.
    char16_t *out = reinterpret_cast<char16_t *>(fileText.data());
    fileText.truncate(writeDocumentForm(fileText, out) - out);
    return std::move(fileText);
}
