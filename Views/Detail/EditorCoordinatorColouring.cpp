// EditorCoordinator: syntax colouring of the shown text view and the warm-up of large notes.

#include "EditorCoordinator.h"

#include "ZoomableTextView.h"
#include "Model/AppSettings.h"
#include "Model/ContinuationBlocks.h"
#include "Model/NoteDocument.h"
#include "Model/NoteItem.h"
#include "Model/NotesStore.h"
#include "Model/Platform.h"
#include "QuilloryCore/Syntax/SyntaxHighlighter.h"
#include "Views/Detail/Find/FindController.h"

#include <QElapsedTimer>
#include <QPlainTextDocumentLayout>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>

namespace {

qsizetype lengthOf(const QTextDocument *document)
{
    return ContinuationBlocks::of(const_cast<QTextDocument *>(document)).textLength();
}

// Part of a character that cannot begin one: the second half of a surrogate pair or a
// combining mark.
bool continuesCharacter(QChar c)
{
    return c.isLowSurrogate() || c.isMark();
}

// A window of a long JSON line that began inside a string would take every quote after it the
// wrong way round: keys, values and the text between them swap colours up to the window's end.
// The quotes are counted from the start of the line instead (colouring stops at a megabyte, so
// at most that many characters, a block's text at a time), and a window that would begin inside
// a string begins at its opening quote.
qsizetype outsideJsonString(const QTextDocument *document, qsizetype from)
{
    ContinuationBlocks &cuts = ContinuationBlocks::of(const_cast<QTextDocument *>(document));
    QTextBlock block = document->findBlock(int(cuts.toDocument(from)));
    while (ContinuationBlocks::continues(block))
        block = block.previous();
    bool inString = false;
    bool escaped = false;
    qsizetype opening = 0;
    for (; block.isValid(); block = block.next()) {
        const qsizetype blockStart = cuts.toText(block.position());
        if (blockStart >= from)
            break;
        const QString text = block.text();
        const qsizetype end = std::min<qsizetype>(text.size(), from - blockStart);
        for (qsizetype i = 0; i < end; ++i) {
            const QChar c = text.at(i);
            if (escaped)
                escaped = false;
            else if (inString && c == u'\\')
                escaped = true;
            else if (c == u'"') {
                inString = !inString;
                opening = blockStart + i;
            }
        }
    }
    return inString ? opening : from;
}

} // namespace

TextRange EditorCoordinator::highlightWindow(ZoomableTextView *view) const
{
    const QTextDocument *document = view->document();
    if (lengthOf(document) <= wholeTextLimit)
        return {0, lengthOf(document)};
    return windowAround(document, view->visibleCharacterRange(), view->highlightedLanguage());
}

TextRange EditorCoordinator::windowAround(const QTextDocument *document, TextRange visible,
                                          std::optional<SyntaxLanguage> language)
{
    const qsizetype length = lengthOf(document);
    if (length <= wholeTextLimit)
        return {0, length};
    const qsizetype start = std::max<qsizetype>(visible.location - windowMargin, 0);
    const qsizetype end = std::min<qsizetype>(visible.end() + windowMargin, length);

    // Whole lines: a long line's blocks with it, as long as the window stays within the limit.
    ContinuationBlocks &cuts = ContinuationBlocks::of(const_cast<QTextDocument *>(document));
    QTextBlock first = document->findBlock(int(cuts.toDocument(start)));
    QTextBlock last = document->findBlock(int(cuts.toDocument(end, false)));
    const auto tooLong = [&] {
        return cuts.toText(last.position() + last.length() - 1) - cuts.toText(first.position()) > wholeTextLimit;
    };
    while (ContinuationBlocks::continues(first) && !tooLong())
        first = first.previous();
    while (ContinuationBlocks::continues(last.next()) && !tooLong())
        last = last.next();
    if (!tooLong()) {
        const qsizetype lineStart = cuts.toText(first.position());
        const qsizetype lineEnd = std::min<qsizetype>(cuts.toText(last.position() + last.length()), length);
        return {lineStart, lineEnd - lineStart};
    }

    // A line too long for one window: whole characters only.
    const auto characterAt = [&](qsizetype position) {
        return document->characterAt(int(cuts.toDocument(position)));
    };
    qsizetype from = start;
    while (from > 0 && continuesCharacter(characterAt(from)))
        --from;
    if (language == SyntaxLanguage::json)
        from = outsideJsonString(document, from);
    qsizetype to = end;
    while (to < length && continuesCharacter(characterAt(to)))
        ++to;
    return {from, to - from};
}

void EditorCoordinator::highlightSyntax(std::optional<SyntaxLanguage> language, ZoomableTextView *view)
{
    if (m_highlightTask && m_store)
        m_store->platform().cancel(*m_highlightTask);
    m_highlightTask.reset();
    // A colouring still running elsewhere for this view is superseded.
    view->colouring().cancel();
    view->setHighlightedLanguage(language);
    view->setHighlightedWindow(std::nullopt);
    BlockFormatLayers *layers = view->layers();
    const QTextDocument *document = view->document();
    if (!language || lengthOf(document) > colouringLimit) {
        layers->clearSyntax();
        return;
    }
    const TextRange window = highlightWindow(view);
    view->setHighlightedWindow(window);
    if (window.length < 1 || window.length > SyntaxHighlighter::maxLength) {
        // Refused: nothing is coloured, and nothing asks again until the next change.
        layers->clearSyntax();
        return;
    }

    // Only the window's text is read: a copy of a whole note of a megabyte on each pause in the
    // typing held the window longer than the key did. Markup looks back for a script or style
    // element left open before the window, so it gets the text from the start.
    const bool looksBack = *language == SyntaxLanguage::html || *language == SyntaxLanguage::php;
    const qsizetype copiedFrom = looksBack ? 0 : window.location;
    ContinuationBlocks &cuts = ContinuationBlocks::of(view->document());
    QString text = cuts.text(cuts.toDocument(copiedFrom), cuts.toDocument(window.end(), false));
    const TextRange copiedWindow{window.location - copiedFrom, window.length};
    const auto tokensOf = [copiedFrom, copiedWindow](const QString &text, SyntaxLanguage language) {
        QList<SyntaxToken> tokens = SyntaxHighlighter::tokens(text, language, copiedWindow);
        for (SyntaxToken &token : tokens)
            token.range.location += copiedFrom;
        return tokens;
    };
    if (window.length <= mainThreadWindowLimit) {
        layers->setSyntax(window, tokensOf(text, *language));
        return;
    }

    // Longer than a frame: tokenise a copy elsewhere, paint only the same text.
    QPointer<EditorCoordinator> self = this;
    view->colouring().start(
        [view] { return quint64(view->document()->revision()); },
        [text = std::move(text), language = *language, tokensOf](const BackgroundWork::Token &) {
            return tokensOf(text, language);
        },
        [view, self, window](const QList<SyntaxToken> &tokens) {
            view->layers()->setSyntax(window, tokens);
            if (self)
                Q_EMIT self->backgroundColouringApplied();
        });
}

void EditorCoordinator::scheduleHighlight(std::chrono::milliseconds delay)
{
    const std::optional<SyntaxLanguage> language = languageOfItem();
    if (!language || !m_store)
        return;
    Platform &platform = m_store->platform();
    if (m_highlightTask)
        platform.cancel(*m_highlightTask);
    QPointer<EditorCoordinator> self = this;
    m_highlightTask = platform.schedule(delay, this, [self, language] {
        if (!self)
            return;
        // The job leaves m_highlightTask to highlightSyntax, which clears it.
        if (ZoomableTextView *view = self->m_currentView; view && self->m_document)
            self->highlightSyntax(language, view);
        else
            self->m_highlightTask.reset();
    });
}

bool EditorCoordinator::isHighlightPending() const
{
    return m_highlightTask && m_store && m_store->platform().isScheduled(*m_highlightTask);
}

void EditorCoordinator::watchScrolling(ZoomableTextView *view)
{
    // The text edit moves its vertical scroll bar with signals blocked when it follows the
    // cursor; the viewport's scroll is reported as an update request with a distance.
    connect(view, &QPlainTextEdit::updateRequest, this, [this, view](const QRect &, int dy) {
        if (dy != 0 && view == m_currentView)
            scrollDidChange();
    });
    connect(view->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this, view] {
        if (view == m_currentView)
            scrollDidChange();
    });
}

void EditorCoordinator::scrollDidChange()
{
    ZoomableTextView *view = m_currentView;
    if (!view || !view->highlightedLanguage() || !view->highlightedWindow() || isHighlightPending())
        return;
    const TextRange window = *view->highlightedWindow();
    const qsizetype length = lengthOf(view->document());
    if (window.length >= length)
        return;
    const TextRange visible = view->visibleCharacterRange();
    const bool nearStart = window.location >= 1 && visible.location < window.location + edgeDistance;
    const bool nearEnd = window.end() < length && visible.end() > window.end() - edgeDistance;
    if (nearStart || nearEnd)
        scheduleHighlight(highlightDelayAfterScroll);
}

void EditorCoordinator::startWarmUp()
{
    if (m_warmUpStarted || !m_store)
        return;
    m_warmUpStarted = true;
    scheduleWarmUpRound(warmUpFirstDelay);
}

void EditorCoordinator::scheduleWarmUpRound(std::chrono::milliseconds delay)
{
    QPointer<EditorCoordinator> self = this;
    m_warmUpTask = m_store->platform().schedule(delay, this, [self] {
        if (self)
            self->warmUpRound();
    });
}

void EditorCoordinator::warmUpRound()
{
    m_warmUpTask.reset();
    if (!m_store)
        return;
    NoteDocument *found = nullptr;
    for (NoteItem *note : m_store->notes()) {
        // Only the note that qualifies gets its document built (warming is its first display):
        // asking every note for its document would build one for each loaded note. A long text
        // goes in by slices, as when it is shown.
        if (!note->isLoaded() || note->textLength() <= warmUpSize)
            continue;
        if (const NoteDocument *built = note->builtDocument(); built && built->editorView())
            continue;
        found = note->displayDocument();
        break;
    }
    if (!found) {
        // Polling every warmUpIdlePause would wake an idle application for nothing; a note
        // only comes to qualify when its text arrives or changes outside the editor (an edited
        // note has its view already), and then wakeWarmUp() asks for the round.
        m_warmUpIdleSince = m_store->platform().monotonicNow();
        return;
    }
    m_warmUpIdleSince.reset();
    warm(found);
    if (found->isComplete()) {
        scheduleWarmUpRound(warmUpPause);
        return;
    }
    // A large text goes in by slices between turns of the event loop; building a second one
    // alongside only doubled the work each turn carries. The next round waits for the last slice
    // (or for the note's going away).
    QPointer<EditorCoordinator> self = this;
    const auto next = [self] {
        if (self && !self->m_warmUpTask && !self->m_warmUpIdleSince)
            self->scheduleWarmUpRound(warmUpPause);
    };
    auto *building = new QObject(found);
    connect(found, &NoteDocument::completed, building, [building, next] {
        next();
        building->deleteLater();
    });
    connect(building, &QObject::destroyed, this, [next] { next(); });
}

void EditorCoordinator::wakeWarmUp()
{
    if (!m_warmUpIdleSince || m_warmUpTask || !m_store)
        return;
    // The round keeps the idle pace: it comes a whole number of idle pauses after the last
    // round, as if the job had slept through the ones with nothing to do.
    using std::chrono::nanoseconds;
    const nanoseconds since = m_store->platform().monotonicNow() - *m_warmUpIdleSince;
    const nanoseconds pause = warmUpIdlePause;
    const auto pauses = std::max<nanoseconds::rep>(1, (since.count() + pause.count() - 1) / pause.count());
    const nanoseconds delay = pause * pauses - since;
    scheduleWarmUpRound(std::chrono::ceil<std::chrono::milliseconds>(delay));
}

void EditorCoordinator::warm(NoteDocument *document)
{
    if (!m_host || !m_store)
        return;
    AppSettings *settings = m_store->settings();
    const EditorStyle style{settings->fontSize(), settings->fontStyle()};
    ZoomableTextView *view = makeTextView(document);
    document->setEditorView(view);
    restyle(document, view, style);
    view->applyWrap(m_wrapLines);
    // The first screen is laid out now, off screen, so that showing the note is immediate.
    view->resize(m_host->size());
    // A hidden widget keeps its resize for when it is shown, and the view then lays out every
    // line of the text again (a pause of a few hundred milliseconds on the key that shows a note
    // of 100,000 lines). The resizes are delivered now, while the text is still arriving: the
    // view's own places its viewport, and the viewport's sets the width the text is laid out to.
    for (QWidget *widget : {static_cast<QWidget *>(view), view->viewport()}) {
        if (!widget->testAttribute(Qt::WA_PendingResizeEvent))
            continue;
        QResizeEvent resized(widget->size(), QSize());
        QCoreApplication::sendEvent(widget, &resized);
        widget->setAttribute(Qt::WA_PendingResizeEvent, false);
    }
    auto *layout = qobject_cast<QPlainTextDocumentLayout *>(view->document()->documentLayout());
    if (layout) {
        // Past a share of the turn the rest of the screen is left to the paint that shows the note,
        // which lays rows out a share of a turn at a time: a screen of rows of thousands of
        // right-to-left characters (each split into hundreds of runs by groups of digits) held
        // the window for 120-200 ms while another note was open.
        QElapsedTimer clock;
        clock.start();
        qreal height = 0;
        const qreal screen = std::max(m_host->height(), 1);
        for (QTextBlock block = view->document()->begin(); block.isValid() && height < screen; block = block.next()) {
            if (block.layout()->lineCount() == 0
                && std::chrono::nanoseconds(clock.nsecsElapsed()) >= warmUpScreenBudget)
                break;
            height += layout->blockBoundingRect(block).height();
        }
    }
}
