#include "EditorCoordinator.h"

#include "EditorZoom.h"
#include "NoteDocumentLayout.h"
#include "ZoomableTextView.h"
#include "Model/AppSettings.h"
#include "Model/NoteDocument.h"
#include "Model/NoteItem.h"
#include "Model/NotesStore.h"
#include "QuilloryCore/Text/GraphemeClusters.h"
#include "Views/Detail/Find/FindController.h"

#include <QScrollBar>
#include <QStackedLayout>
#include <QTextDocument>
#include <QTimer>

EditorCoordinator::EditorCoordinator(NotesStore *store, QWidget *host, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_host(host)
    , m_stack(new QStackedLayout(host))
{
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_placeholderView = makeTextView(nullptr);
    m_placeholderView->setReadOnly(true);
    show(m_placeholderView);
    if (store) {
        connect(store, &NotesStore::noteTextArrived, this, &EditorCoordinator::wakeWarmUp);
        connect(store, &NotesStore::notesChanged, this, &EditorCoordinator::wakeWarmUp);
    }
}

EditorCoordinator::~EditorCoordinator() = default;

ZoomableTextView *EditorCoordinator::makeTextView(NoteDocument *document)
{
    auto *view = new ZoomableTextView(document ? document->textDocument() : nullptr, m_host);
    view->setAccessibleName(tr("Testo della nota"));
    QPointer<AppSettings> settings = m_store ? m_store->settings() : nullptr;
    connect(view, &ZoomableTextView::zoomStepped, view, [settings](int step) {
        if (settings)
            settings->setFontSize(EditorZoom::steppedSize(settings->fontSize(), step));
    });
    if (!document)
        return view;

    QPointer<ZoomableTextView> weakView = view;
    connect(view, &ZoomableTextView::aboutToInsert, this, [this, weakView](QStringView text) {
        // A paste or drop of at least two characters into an empty note asks for format
        // detection. Two clusters are told apart by looking at the first only.
        if (weakView && weakView == m_currentView && weakView->document()->isEmpty()
            && GraphemeClusters::prefixLength(text, 1) < text.size())
            m_detectFormatAfterChange = true;
    });
    // A long text arrives a slice at a time: the view waits for it with the keys typed meanwhile.
    view->setHoldingKeys(!document->isComplete());
    // The text was replaced by the program: its colours are stale, and a long one arrives as at
    // the note's first display.
    connect(document, &NoteDocument::textReplaced, view, [view, document] {
        view->setHighlightedLanguage(std::nullopt);
        if (!document->isComplete())
            view->awaitText();
    });
    // A long text replaced went into a new text document: the view shows that one, the old one
    // is destroyed elsewhere.
    connect(document, &NoteDocument::textDocumentReplaced, view,
            [view, document] { view->showTextDocument(document->textDocument()); });
    connect(document, &NoteDocument::awaitedTextArrived, view, [view] {
        // The first slice pushed the caret to its end, whose place Qt finds by going over the
        // blocks from the first shown, laying each out: wrapped, two screens of blocks of a long
        // line, on top of the slice. Those the caret only passes over are taken as one row each.
        std::optional<NoteDocumentLayout::RowSizing> sizing;
        if (auto *layout = qobject_cast<NoteDocumentLayout *>(view->document()->documentLayout()))
            sizing.emplace(*layout);
        view->moveCursor(QTextCursor::Start);
    });
    // Saving everything plays held keys at once, so that they reach the disk; the autosave's
    // pause runs from when each was typed.
    QPointer<NoteDocument> weakDocument = document;
    QPointer<NotesStore> store = m_store;
    connect(view, &ZoomableTextView::inputHeld, view, [weakDocument, store] {
        if (weakDocument && store)
            weakDocument->inputHeld(store->platform().monotonicNow());
        else if (weakDocument)
            weakDocument->setHasHeldInput(true);
    });
    connect(document, &NoteDocument::completed, view, [this, view] { documentCompleted(view); });
    // A long paste goes in by slices, and another program's selection comes from it: the view
    // waits for either as for a text arriving.
    const auto waitForPaste = [view] {
        view->setReadOnly(true);
        view->setHoldingKeys(true);
    };
    connect(document, &NoteDocument::pasteStarted, view, waitForPaste);
    const auto sizeOncePerTurn = [document](bool once) {
        if (auto *layout = qobject_cast<NoteDocumentLayout *>(document->textDocument()->documentLayout()))
            layout->setSizingOncePerTurn(once);
    };
    connect(document, &NoteDocument::pasteStarted, view, [sizeOncePerTurn] { sizeOncePerTurn(true); });
    connect(document, &NoteDocument::pasteFinished, view, [sizeOncePerTurn] { sizeOncePerTurn(false); });
    connect(document, &NoteDocument::longStepReplayed, view, [view, document](int position) {
        if (view->document() != document->textDocument())
            return;
        QTextCursor caret = view->textCursor();
        caret.setPosition(position);
        view->placeCaret(caret);
    });
    connect(view, &ZoomableTextView::pasteFetchStarted, view, waitForPaste);
    // A paste dropped for a text still arriving waits for that; a selection fetched that went
    // in by slices is waited for until the last is in.
    const auto pasteEnded = [this, view, document] {
        if (document->isComplete() && !document->isPasting() && !view->isFetchingPaste())
            documentCompleted(view);
    };
    connect(document, &NoteDocument::pasteFinished, view, pasteEnded);
    connect(view, &ZoomableTextView::pasteFetchFinished, view, pasteEnded);
    QPointer<EditorCoordinator> coordinator = this;
    // The keys held are all in: the find bar's query is searched for in the text they made.
    connect(view, &ZoomableTextView::heldKeysPlayed, view, [coordinator, weakDocument, view] {
        if (weakDocument)
            weakDocument->setHasHeldInput(false);
        if (coordinator && view == coordinator->m_currentView && coordinator->m_find && coordinator->m_find->isVisible())
            coordinator->m_find->search();
    });
    // A quit saves them now.
    connect(document, &NoteDocument::heldInputDue, view, &ZoomableTextView::playHeldKeysNow);
    // The view shows the document's text: it must go before the text does.
    connect(document, &QObject::destroyed, view, [coordinator, view] {
        if (coordinator)
            coordinator->documentDestroyed(view);
        delete view;
    });
    watchScrolling(view);
    m_stack->addWidget(view);
    return view;
}

void EditorCoordinator::documentDestroyed(ZoomableTextView *view)
{
    if (view != m_currentView)
        return;
    QObject::disconnect(m_editConnection);
    QObject::disconnect(m_selectionConnection);
    m_document = nullptr;
    show(m_placeholderView);
    if (m_host)
        m_host->setVisible(false);
}

void EditorCoordinator::documentCompleted(ZoomableTextView *view)
{
    const bool shown = view == m_currentView && m_document;
    view->setHoldingKeys(false);
    if (!shown)
        return;
    // A text reloaded from disk has the selection the user left in the text before, within it,
    // unless the user moved it while the text arrived; the keys held go in from there.
    if (const std::optional<TextRange> selection = std::exchange(m_selectionAwaitingText, std::nullopt)) {
        view->selectClamped(*selection);
        rememberSelection();
    }
    // Editable once the caret is where it stays: turning editable repaints the caret, and Qt finds
    // its place going down from the first block shown, laying out each block it passes whole
    // (wrapped, blocks of a long line of tens of rows each), where the text's arrival had left
    // the caret before its selection was put back.
    if (m_isActive)
        view->setReadOnly(false);
    // Found and coloured while part of the text was there.
    view->setHighlightedLanguage(std::nullopt);
    const std::optional<SyntaxLanguage> language = languageOfItem();
    if (language)
        highlightSyntax(language, view);
    // With keys still to play, the query is searched for once they are all in.
    if (m_find && m_find->isVisible() && !view->isHoldingKeys())
        m_find->search();
}

void EditorCoordinator::update(const EditorView::State &state)
{
    if (!m_host)
        return;
    startWarmUp();
    m_wrapLines = state.wrapLines;
    m_item = state.item;
    m_isActive = state.isActive;

    if (state.document != m_document) {
        swapTo(state.document, state.style);
        m_lastRevision = state.revision;
        if (m_find && m_find->isVisible()) {
            m_find->setAnchorLocation(0);
            m_find->search();
        }
    } else if (state.revision != m_lastRevision) {
        // The text was replaced outside the editor: keep the selection where it was, within
        // the new text, and colour the new text at once.
        m_lastRevision = state.revision;
        if (m_document && m_currentView) {
            const TextRange selection = m_lastSelection;
            // A long text arrives by slices, and gets it back once complete: put within the part
            // arrived, the caret was scrolled to, which laid out a screen of wrapped blocks of a
            // long line there that the text's arrival then moved away from.
            if (m_document->isComplete()) {
                m_currentView->selectClamped(selection);
                rememberSelection();
            } else {
                m_selectionAwaitingText = selection;
            }
        }
        if (m_currentView)
            m_currentView->setHighlightedLanguage(std::nullopt);
        // The matches counted are those of the old text.
        if (m_find && m_find->isVisible())
            m_find->search();
    }

    ZoomableTextView *view = m_currentView;
    if (!view)
        return;
    if (m_document)
        restyle(m_document, view, state.style);
    if (view->appliedWrap() != m_wrapLines)
        view->applyWrap(m_wrapLines);

    // A text still arriving is coloured once it is all there.
    const std::optional<SyntaxLanguage> language = languageOfItem();
    const bool complete = !m_document || m_document->isComplete();
    if (complete && (language != view->highlightedLanguage() || (language && !view->highlightedWindow())))
        highlightSyntax(language, view);

    m_host->setVisible(m_document != nullptr);

    if (!state.isActive) {
        // A focus request made meanwhile is honoured by the first active update.
        view->setReadOnly(true);
        return;
    }
    view->setReadOnly(m_document == nullptr || !m_document->isComplete() || m_document->isPasting()
                      || view->isFetchingPaste());
    if (state.focusToken != m_lastFocusToken) {
        m_lastFocusToken = state.focusToken;
        // At once when the view is on screen: keys already queued behind the request (Escape in
        // the find bar, then Ctrl+R) may give the focus to another field first, which a later
        // turn would take from it. A view that has just been shown is focusable only later.
        if (view->isVisible() && view->window()->isVisible()) {
            view->setFocus(Qt::OtherFocusReason);
        } else {
            QPointer<ZoomableTextView> weakView = view;
            QTimer::singleShot(0, view, [weakView] {
                if (weakView && weakView->isVisible())
                    weakView->setFocus(Qt::OtherFocusReason);
            });
        }
    }
}

void EditorCoordinator::swapTo(NoteDocument *document, const EditorStyle &style)
{
    ZoomableTextView *oldView = m_currentView;
    bool hadFocus = false;
    if (oldView) {
        hadFocus = oldView->hasFocus();
        // The find highlights belong to the note on show.
        oldView->findHighlights()->clear();
        if (m_document)
            m_document->setScrollOrigin(QPointF(oldView->horizontalScrollBar()->value(),
                                                oldView->verticalScrollBar()->value()));
    }
    QObject::disconnect(m_editConnection);
    QObject::disconnect(m_selectionConnection);
    m_document = document;
    m_selectionAwaitingText.reset();

    ZoomableTextView *view = m_placeholderView;
    bool isNewView = false;
    if (document) {
        view = qobject_cast<ZoomableTextView *>(document->editorView());
        if (!view) {
            view = makeTextView(document);
            document->setEditorView(view);
            isNewView = true;
        }
        restyle(document, view, style);
        m_editConnection = connect(document, &NoteDocument::textEdited, this, &EditorCoordinator::documentEdited);
        m_selectionConnection = connect(view, &QPlainTextEdit::cursorPositionChanged, this,
                                        &EditorCoordinator::rememberSelection);
    } else {
        view->applyStyle(style);
    }
    if (view->appliedWrap() != m_wrapLines)
        view->applyWrap(m_wrapLines);

    show(view);
    if (document && isNewView) {
        view->horizontalScrollBar()->setValue(int(document->scrollOrigin().x()));
        view->verticalScrollBar()->setValue(int(document->scrollOrigin().y()));
    }
    m_lastSelection = view->selectedRange();
    if (hadFocus)
        view->setFocus(Qt::OtherFocusReason);
}

void EditorCoordinator::show(ZoomableTextView *view)
{
    if (m_stack->indexOf(view) < 0)
        m_stack->addWidget(view);
    m_stack->setCurrentWidget(view);
    if (m_currentView == view)
        return;
    m_currentView = view;
    Q_EMIT currentViewChanged(view);
}

void EditorCoordinator::restyle(NoteDocument *document, ZoomableTextView *view, const EditorStyle &style)
{
    if (document->appliedStyle() == style && view->font() == ZoomableTextView::styleFont(style))
        return;
    view->applyStyle(style);
    document->setAppliedStyle(style);
}

void EditorCoordinator::documentEdited()
{
    const bool detectFormat = std::exchange(m_detectFormatAfterChange, false);
    if (!m_item || !m_document || !m_store)
        return;
    if (m_store->selectedFolder())
        m_store->setSelectedFolder(std::nullopt);
    // The model hears every user edit of a loaded note itself (dirty state, count, autosave);
    // the editor adds only what it alone knows: that this edit was a paste into an empty note.
    if (detectFormat)
        m_store->textDidChange(m_item, m_document, true);
    // Keys held while the text arrived are searched for once they are all in, not after each:
    // a search of a note of up to a million characters reads its whole text on the spot, and a
    // longer note's search on a worker would only be overtaken by the next key.
    if (m_find && m_find->isVisible() && !(m_currentView && m_currentView->isHoldingKeys()))
        m_find->search();
    scheduleHighlight(highlightDelayAfterEdit);
}

void EditorCoordinator::rememberSelection()
{
    // The cursor moves while the program replaces the text; that is not where the user left it.
    if (m_currentView && m_document && !m_document->isChangingProgrammatically()) {
        m_lastSelection = m_currentView->selectedRange();
        m_selectionAwaitingText.reset();
    }
}

std::optional<SyntaxLanguage> EditorCoordinator::languageOfItem() const
{
    if (!m_item)
        return std::nullopt;
    return m_item->format().syntaxLanguage();
}
