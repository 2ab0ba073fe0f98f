#pragma once

// Does the editor's work behind EditorView: shows the text view of the selected note and keeps
// one per NoteDocument (stored in the document, so a note keeps its layout, selection, scroll
// position and undo history for the life of its text), applies the editor style and line
// wrapping only when they differ from what the view last got, reports every user edit of the
// shown note to the notes model, takes a text replaced outside the editor with a clamped
// selection, and focuses the editor on request. The text views live in the host widget's
// stack; a view dies with its document.

#include "EditorView.h"
#include "Model/NoteDocument.h"
#include "Model/NoteItem.h"
#include "QuilloryCore/Syntax/SyntaxLanguage.h"
#include "QuilloryCore/Text/TextRange.h"
#include "Views/Detail/Find/FindController.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <optional>


class NotesStore;
class QTextDocument;
class QStackedLayout;
class ZoomableTextView;

class EditorCoordinator final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EditorCoordinator)

public:
    // host is the widget whose stack shows the text views; it is hidden while no text is open.
    EditorCoordinator(NotesStore *store, QWidget *host, QObject *parent = nullptr);
    ~EditorCoordinator() override;

    // Applies a new state of the pane.
    void update(const EditorView::State &state);

    // Find and replace, searched again when another note is shown or the text changes while
    // its bar is visible.
    void setFind(FindController *find) { m_find = find; }

    ZoomableTextView *currentView() const { return m_currentView; }
    ZoomableTextView *placeholderView() const { return m_placeholderView; }
    NoteDocument *document() const { return m_document; }

    // A configured text view over document's text (zoom steps go to the settings).
    ZoomableTextView *makeTextView(NoteDocument *document);

    // --- Syntax colouring and warm-up (EditorCoordinatorColouring.cpp) ---

    // Colours view's text for language (none removes the colours) and records what it shows.
    // A window that would take longer than a frame is tokenised on a worker thread from a copy
    // of the text and painted only if the text has not changed meanwhile.
    void highlightSyntax(std::optional<SyntaxLanguage> language, ZoomableTextView *view);
    // The range to colour: the whole text up to wholeTextLimit, else the visible part with a
    // margin, widened to whole lines when that stays within the limit.
    TextRange highlightWindow(ZoomableTextView *view) const;
    // The same for a document whose visible characters are known.
    static TextRange windowAround(const QTextDocument *document, TextRange visible,
                                  std::optional<SyntaxLanguage> language = std::nullopt);
    // Recolours the shown note after a pause, replacing a pending recolouring.
    void scheduleHighlight(std::chrono::milliseconds delay);
    bool isHighlightPending() const;
    // The shown view scrolled: near an inner edge of its coloured window, recolour.
    void scrollDidChange();
    // Builds, ahead of time, the text views of loaded notes longer than warmUpSize, one per
    // round; started by the first update. A round that finds nothing leaves no timer behind:
    // the next one waits for a text to arrive (see wakeWarmUp()).
    void startWarmUp();
    void warm(NoteDocument *document);

    // The pause after an edit before recolouring.
    static constexpr std::chrono::milliseconds highlightDelayAfterEdit{120};
    static constexpr std::chrono::milliseconds highlightDelayAfterScroll{60};
    // Texts up to this length are coloured whole; also the longest window.
    static constexpr qsizetype wholeTextLimit = 300000;
    static constexpr qsizetype windowMargin = 40000;
    static constexpr qsizetype edgeDistance = 20000;
    // Texts longer than this are not coloured at all, as the status bar says beyond 1 MB.
    static constexpr qsizetype colouringLimit = 1000000;
    // Windows up to this length are tokenised at once on the main thread: within a frame
    // (16 ms) at the highlighter's slowest measured rate.
    static constexpr qsizetype mainThreadWindowLimit = 20000;
    static constexpr std::chrono::milliseconds warmUpFirstDelay{2000};
    static constexpr std::chrono::milliseconds warmUpPause{400};
    static constexpr std::chrono::milliseconds warmUpIdlePause{5000};
    static constexpr qsizetype warmUpSize = 200000;
    // The share of a warm-up round spent laying out the first screen of the note warmed; the
    // rows left go to the paint that shows it.
    static constexpr std::chrono::milliseconds warmUpScreenBudget{8};

Q_SIGNALS:
    void currentViewChanged(ZoomableTextView *view);
    // A colouring finished on a worker thread was painted (for tests and benchmarks).
    void backgroundColouringApplied();

private:
    void swapTo(NoteDocument *document, const EditorStyle &style);
    void show(ZoomableTextView *view);
    void restyle(NoteDocument *document, ZoomableTextView *view, const EditorStyle &style);
    void documentEdited();
    void rememberSelection();
    void documentDestroyed(ZoomableTextView *view);
    // The last slice of view's text arrived: the view becomes editable and plays the keys it held.
    void documentCompleted(ZoomableTextView *view);
    std::optional<SyntaxLanguage> languageOfItem() const;
    void warmUpRound();
    void scheduleWarmUpRound(std::chrono::milliseconds delay);
    // A text arrived or the list changed while the warm-up sleeps: a note may qualify now.
    void wakeWarmUp();
    void watchScrolling(ZoomableTextView *view);

    QPointer<NotesStore> m_store;
    QPointer<FindController> m_find;
    QPointer<QWidget> m_host;
    QStackedLayout *m_stack = nullptr;
    ZoomableTextView *m_placeholderView = nullptr;
    QPointer<ZoomableTextView> m_currentView;
    QPointer<NoteDocument> m_document;
    QPointer<NoteItem> m_item;
    bool m_wrapLines = true;
    bool m_isActive = false;
    int m_lastFocusToken = -1;
    qint64 m_lastRevision = -1;
    bool m_detectFormatAfterChange = false;
    // The shown view's selection as the user last left it, taken before a replacement moves
    // the cursor.
    TextRange m_lastSelection;
    // The selection to give back once a text reloaded from disk has all arrived (see
    // documentCompleted()).
    std::optional<TextRange> m_selectionAwaitingText;
    QMetaObject::Connection m_editConnection;
    QMetaObject::Connection m_selectionConnection;
    // The pending delayed recolouring and the warm-up's next round (Platform timers).
    std::optional<quint64> m_highlightTask;
    std::optional<quint64> m_warmUpTask;
    bool m_warmUpStarted = false;
    // When the last round found nothing to warm; absent while rounds are scheduled.
    std::optional<std::chrono::nanoseconds> m_warmUpIdleSince;
};
