#pragma once

// The editor's text view: a plain-text edit over one note's text document, configured once for
// plain editing (no rich text, no automatic substitutions) with the editor's inset. It turns
// trackpad pinches and Ctrl+wheel into whole zoom steps (zoomStepped), which the
// coordinator turns into the font-size setting; the view never zooms its own font. It also
// remembers what was last applied to it (wrap, syntax colouring) so the coordinator redoes only
// what changed, and tells the coordinator what is about to be inserted (format detection on a
// paste into an empty note). Which document it shows and when it is restyled is the
// coordinator's business.

#include "BlockFormatLayers.h"
#include "NoteDocumentLayout.h"
#include "Views/Detail/Find/FindHighlights.h"
#include "Model/EditorStyle.h"
#include "QuilloryCore/Support/BackgroundWork.h"
#include "QuilloryCore/Syntax/SyntaxLanguage.h"
#include "QuilloryCore/Text/TextRange.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPointer>
#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

class ContinuationBlocks;
class NoteDocument;
class QTextBlock;
class SelectionFetch;
class WideRowPainter;
class QTimer;
class QWindow;

class ZoomableTextView final : public QPlainTextEdit
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ZoomableTextView)

public:
    // A pinch of this much magnification makes one step.
    static constexpr double magnificationPerStep = 0.08;
    // Space between the text and the view's edges, in logical pixels.
    static constexpr int horizontalInset = 22;
    static constexpr int verticalInset = 18;

    // Shows document (null: an empty document of its own). The document must carry a
    // QPlainTextDocumentLayout; one is given when it has none.
    explicit ZoomableTextView(QTextDocument *document = nullptr, QWidget *parent = nullptr);
    ~ZoomableTextView() override;

    // Shows another text document in place of the one shown (its note's text went into a new
    // one), keeping the view's style, wrapping and held keys; the old one's colours and find
    // highlights go with it, and the view no longer points at it anywhere.
    void showTextDocument(QTextDocument *document);

    std::optional<bool> appliedWrap() const { return m_appliedWrap; }
    // Hides the plain-text edit's: lines are wrapped or not by the word wrap mode (see applyWrap()).
    LineWrapMode lineWrapMode() const
    {
        return QPlainTextEdit::lineWrapMode() == NoWrap || wordWrapMode() == QTextOption::NoWrap ? NoWrap : WidgetWidth;
    }
    void applyWrap(bool wrap);
    // The language whose colours the view shows; none when it shows none or must be recoloured.
    std::optional<SyntaxLanguage> highlightedLanguage() const { return m_highlightedLanguage; }
    void setHighlightedLanguage(std::optional<SyntaxLanguage> language) { m_highlightedLanguage = language; }
    // The range coloured last; none when not coloured or not known.
    std::optional<TextRange> highlightedWindow() const { return m_highlightedWindow; }
    void setHighlightedWindow(std::optional<TextRange> window) { m_highlightedWindow = window; }
    double pendingMagnification() const { return m_pendingMagnification; }
    // The blocks on screen from the top one down, by number, with the strip of the view each
    // covers; it stops at the first block not laid out (where those below it stand is not known
    // without laying it out).
    QList<std::pair<int, QRect>> shownBlockAreas() const;
    // Syntax colours, painted as layout formats of the blocks.
    BlockFormatLayers *layers() const { return m_layers; }
    // The find bar's matches, drawn while the view paints.
    FindHighlights *findHighlights() const { return m_findHighlights; }
    // The colouring worked out off the main thread for this view: each colouring supersedes the
    // one before, whose tokens are then never painted.
    BackgroundWork &colouring() { return m_colouring; }
    // The blocks whose layouts keep their shapes for this view's rows (for tests): each holds a
    // cursor, which Qt moves on every edit of the document.
    qsizetype rowsKeepingShapes() const { return qsizetype(m_shapedRows.size()); }
    // The whole text with line feeds between lines (what searching and colouring read). Its
    // positions, and those of every range the view takes and gives, are the text's: the cuts
    // between the blocks of a long line are none of its characters (see ContinuationBlocks).
    QString text() const;
    // The characters in the visible part of the view.
    TextRange visibleCharacterRange() const;

    // The font and the tab width (four spaces) of a style. The font lives in the document as its
    // default font, so it is no edit of the text and never reaches the undo history.
    void applyStyle(const EditorStyle &style);
    static QFont styleFont(const EditorStyle &style);

    // Adds a pinch's magnification and steps once per whole magnificationPerStep; the
    // remainder waits for the rest of the gesture and is dropped when the gesture ends.
    void magnify(double magnification, bool gestureEnded);

    // While its document is still arriving (NoteDocument::buildFrom) the view is read-only, and
    // it keeps the editor's keys typed into it, those that only move included; releasing them
    // plays them in order into the then complete text, as if typed now, a share of an event-loop
    // turn at a time (playBudget) from the next turn on: keys typed meanwhile go behind them.
    // Shortcuts (Ctrl+Q) are never kept from the menus and the key monitor.
    void setHoldingKeys(bool hold);
    // Whether keys are kept: while the text arrives, and until the last key kept is played.
    bool isHoldingKeys() const { return m_holdingKeys; }
    // Plays every key kept at once, now, when the text is all there (quitting saves them);
    // while it still arrives, those that act only on the part arrived, before its last three
    // blocks, as they would on the whole text (see NoteDocument::playHeldInputIntoArrivedText()),
    // up to the first that may not. The rest, when each has a known effect on the plain text (a
    // move to the line's or the text's end, then typing and deleting there), are worked out on
    // the whole text as read for the save, and stay held.
    void playHeldKeysNow();
    // Plays an event kept from its window as the windowing system hands it over: a key to the
    // shortcuts first, then to the window's focus.
    static void playThroughWindow(QWindow *window, QEvent *event);
    // A turn's share of playing kept keys, as for the slices of a text arriving.
    static constexpr std::chrono::milliseconds playBudget{8};
    // A key that comes once the turn has spent this much (see TurnClock) is kept, and so is
    // everything typed or clicked into the view after it, and played from the next turn on as
    // keys kept while a text arrives are, a paint between each share. The windowing system hands
    // every key waiting over in one turn: 30 tabs typed 5 ms apart on a line whose every key
    // took 6 ms to lay out held the window for 200 ms before it painted once. A key is
    // handled at once when the turn still has time, as a key alone always has.
    static constexpr std::chrono::milliseconds keyShare{16};
    // A click outside the view after keys kept plays them at once while its wait has spent less
    // than this, and acts once they are in; the rest of the wait is the click's own. With keys
    // still kept after that, it waits behind them (see keepsForWindow()).
    static constexpr std::chrono::milliseconds clickShare{24};

    // A selection longer than this is copied as a snapshot of the note's text, its own text put
    // together only when pasted (see SelectionMimeData); reading a shorter one out of the text
    // document costs well under a millisecond.
    static constexpr qsizetype deferredCopyLength = 64 * 1024;

    // The selection as a UTF-16 range.
    TextRange selectedRange() const;
    // Selects the range, each end moved into the text.
    void selectClamped(TextRange range);
    // Puts the caret (and its selection) where a step that moved it far left it, shown as Qt
    // shows a caret moved there: the end of a long undo or redo, a selection put back after the
    // text was read again.
    void placeCaret(const QTextCursor &cursor);
    // Read-only, holding the keys typed, while a text replaced arrives a slice at a time.
    void awaitText();
    // The mapping between the text's positions and the document's.
    ContinuationBlocks &cuts() const;
    // What draws the part on screen of the rows much wider than the view.
    WideRowPainter &wideRows() const { return *m_wideRows; }
    // Inserts text at the caret, replacing the selection, as one step of the undo history.
    void insertText(QStringView text);
    // Whether a paste waits for its text: another program's selection (see SelectionFetch), or
    // a long one copied here put together on a worker.
    bool isFetchingPaste() const { return m_fetching; }

Q_SIGNALS:
    // +1 or -1 for each whole zoom step of a pinch or of Ctrl+wheel.
    void zoomStepped(int step);
    // The text a paste, a drop, a key or an input method is about to insert.
    void aboutToInsert(QStringView text);
    // The view held a key or an input method's text for its document (see setHoldingKeys()).
    void inputHeld();
    // The last key held was played: the text has every key typed so far.
    void heldKeysPlayed();
    // A paste started waiting for its text, to go in where the caret was; the view waits for it
    // as for a long paste (read-only, holding keys).
    void pasteFetchStarted();
    // The text came and went in (a long one then goes on a slice at a time, see
    // NoteDocument::paste()), or none came, or the wait was given up for a quit.
    void pasteFetchFinished();

public Q_SLOTS:
    // Cuts the selection, keeping a line whose start it took a line of its own.
    void cut();
    // Undo and redo, except while a long paste goes in (see NoteDocument::paste()): the menus
    // call these by name.
    void undo();
    void redo();

protected:
    bool event(QEvent *event) override;
    void changeEvent(QEvent *event) override;
    // A point looked up (a click, a drag, a drop) reads the row under it, wherever it is.
    bool viewportEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void insertFromMimeData(const QMimeData *source) override;
    QMimeData *createMimeDataFromSelection() const override;
    bool canInsertFromMimeData(const QMimeData *source) const override;

private:
    // For a step that puts the caret where it is known only once done (undo, redo, a paste, a
    // selection put back): with lines unwrapped in a long text, the rows Qt goes through to show
    // the caret are sized as one row each, and the screen's are laid out by the paints after.
    // Qt laid out a screenful of rows of thousands of characters above the caret for it.
    std::optional<NoteDocumentLayout::CaretJump> followCaret();
    // With lines wrapped: the first line to show for the caret's row to be where Qt's own scroll to
    // it puts it (the top of the screen from above it, the bottom from below), laying out only
    // its block and those shown above it; none when it is on screen already.
    std::optional<int> wrappedLineShowing(const QTextCursor &cursor);
    // Whether the note shown is taking a long paste in.
    bool isPasting() const;
    // Shows document, giving it the plain-text layout the view needs when it has none.
    void setPlainTextDocument(QTextDocument *document);
    // Hears of blocks appended to the document's text, to repaint those on screen.
    void followLayout();
    void willInsert(QStringView text);
    // Inserts a paste's text at the caret as insertText() does, the note taking it as it is.
    void pasteText(const QString &text);
    // Pastes text at the caret: a long one goes into the note's text a slice per turn.
    void insertPaste(const QString &text);
    // Waits for a paste's text, made off the main thread, with the caret where it is now.
    void awaitPaste();
    void pasteFetched(const QString &text);
    // Gives up waiting for a paste's text.
    void dropFetch();
    // Cuts the block the caret ended in when it grew too long, and shows the caret there.
    void placeCaretAfterInsertion(QTextCursor &cursor);
    // Puts the caret beyond a cut that a deleting key would otherwise delete.
    void stepOverCut(const QKeyEvent *event);
    // The note whose text is shown when the selection is long enough to be removed by
    // stretches (NoteDocument::removeSelection()) and the view editable; else null.
    NoteDocument *noteWithLongSelection();
    // A long selection typed over goes by slices first, the key or commit held until it is gone;
    // false when the key is to go in now.
    bool typesAfterLongSelection(const QEvent *event);
    // Whether a key only types characters below the combining marks, which join no cluster.
    static bool isPlainTyping(const QKeyEvent *event);
    // The keys that move by words or lines, and delete by them, acting on a long line's whole
    // text where the document's own moves would stop at a cut. False when the key is left to
    // the plain-text edit.
    bool moveOverCuts(const QKeyEvent *event);
    // Page Up and Down while lines are not wrapped (false for any other key): the caret moves as
    // many rows as the view scrolls, finding its column in the row it lands on only.
    bool movePageUnwrapped(const QKeyEvent *event);
    // Widens a selection made by a triple click (and dragged from it) to whole lines.
    void selectWholeLines();
    void setTextCursorInPlace(const QTextCursor &cursor);
    void placeCutMarks();
    // Repaints when blocks added after the end from the block numbered first are on screen.
    void repaintAppended(int first);
    // Lays out the rows a text that arrived a slice at a time left without a layout, that the view
    // reads the heights of, a share of a turn at a time (see NoteDocumentLayout::layOutRows()).
    void layOutRows();
    // Lays them out from the next turn on.
    void scheduleRows();
    void paintCutMarks(QWidget *marks);
    // With lines unwrapped, paints as the plain-text edit does, drawing of each row much wider
    // than the view only its part on screen. Returns the number of the first block a paint out of
    // time left undrawn, or INT_MAX.
    int paintUnwrappedRows(QPaintEvent *event);
    // The rows on screen keep their shaped text from one paint to the next (Qt shapes a row
    // again for every paint that draws it otherwise, a row of thousands of characters taking
    // milliseconds), and the rows no longer on screen let go of theirs.
    void keepShapesOfShownRows();
    // Whether a shown row keeps its shapes. While the view holds keys for a text changing by
    // many steps (a long paste, removal, undo or redo), rows no longer than shortRowLength do
    // not: a row keeping its shapes is followed by a cursor, which Qt moves for each block a step
    // makes or removes, and a screenful of them over short lines took a third of the undo or redo
    // of a removal of 32 MiB. Otherwise they do: shaped again at each paint, a screenful of short
    // rows doubled the paint of a key typed in a short note (about 1 ms more).
    bool keepsShapes(const QTextBlock &block) const;
    static constexpr int shortRowLength = 256;
    // The first row on screen from the block numbered fromBlock on, or before it the first left
    // without a layout (by a paint cut short, and so undrawn), with its top in the viewport;
    // none is laid out here.
    std::optional<std::pair<int, qreal>> firstRowToRepaint(int fromBlock) const;
    // later: the rows let go of their shapes in the next turns, a share of a turn at a time.
    void releaseShapes(qsizetype keepFrom, qsizetype keepTo, bool later = false);
    void releaseShapesLater();
    // Keeps a key or input-method event while holding keys, or when the turn has spent its share
    // (keyShare); false when it may be handled now.
    bool hold(const QEvent *event);
    // Keys are kept behind others still to play in a text that is all there: every event the
    // view gets from the keyboard and the mouse then waits its turn, shortcuts included, so that
    // nothing acts before what was typed before it.
    bool keepsInOrder() const;
    // Keeps an event behind those kept (keepsInOrder()).
    void keepBehind(const QEvent *event);
    // A click outside the view (another note, the title, the find field, a button) that finds keys
    // kept in order, still kept once it has played its share (clickShare), waits behind them, as
    // its window got it: it acted before them, and a match the find field selected was typed over
    // by them. Every key and click after it waits too, also through its window, since it was
    // meant for wherever the click leaves the focus.
    bool keepsForWindow(QWindow *window, const QEvent *event) const;
    // Whether a point of the window is on a widget other than the view and its parts.
    bool isOutsideView(QWindow *window, QPointF point) const;
    // Saving all at once (a quit) plays what came through a window after the keys too, as far as
    // it only picks a note or a place to type and types into a note: the keys typed into another
    // note after a click on it in the sidebar were lost at a quit. A click on anything else (a
    // button, a menu) may wait for the user: it and all after it stay for their turn.
    void playThroughWindowWhileSaving();
    struct HeldEvent;
    static bool playsWhileSaving(const HeldEvent &held);
    // The shortcuts and the key monitor see keys before the view does: while keys are kept in
    // order, the view looks at every key first, as an event filter of the application's
    // installed after theirs.
    void watchKeysFirst(bool watch);
    // Plays the start of the play from the next turn on.
    void schedulePlaying();
    // Plays held keys in order until the budget is spent (none: all), and schedules the rest.
    void playHeldKeys(std::optional<std::chrono::milliseconds> budget);
    void playHeldKeysIntoArrivedText();
    // Works out the keys still held, which reach beyond the part arrived, on the note's whole
    // text as read, for the quit's save (NoteDocument::keepHeldKeysAhead()); they stay held.
    void playHeldKeysOnWholeText();
    // Whether the caret and its anchor are before block (false for no block).
    bool isCaretBefore(const QTextBlock &block) const;
    // now: every key is played in this turn (saving all, a quit), the shortcuts and context
    // menus kept dropped.
    void playFirstHeldKey(bool now);

    std::optional<bool> m_appliedWrap;
    std::optional<SyntaxLanguage> m_highlightedLanguage;
    std::optional<TextRange> m_highlightedWindow;
    double m_pendingMagnification = 0;
    BlockFormatLayers *m_layers = nullptr;
    FindHighlights *m_findHighlights = nullptr;
    BackgroundWork m_colouring{this};
    int m_pendingWheel = 0;
    bool m_holdingKeys = false;
    // The text is still arriving: held keys wait for it.
    bool m_textArriving = false;
    // A held key is being played: it is handled, not held again.
    bool m_playingHeldKey = false;
    // What the view keeps to play in order: its own keys, input-method texts and clicks, and those
    // kept from a window (keepsForWindow()), played through it.
    struct HeldEvent {
        std::unique_ptr<QEvent> event;
        QPointer<QWindow> window = {};
        bool throughWindow = false;
    };
    std::deque<HeldEvent> m_heldKeys;
    qsizetype m_heldThroughWindow = 0;
    bool m_watchingKeysFirst = false;
    // A shortcut played took the focus from the view (Ctrl+F to the find bar): the keys held
    // after it were typed for the widget that now has it.
    bool m_heldKeysFollowFocus = false;
    // The paste waiting for its text, and where it goes: another program's selection, or the
    // text of a long one copied here.
    bool m_fetching = false;
    SelectionFetch *m_fetch = nullptr;
    BackgroundWork m_copiedText{this};
    QTextCursor m_fetchCursor;
    QTimer *m_playTimer = nullptr;
    QTimer *m_rowsTimer = nullptr;
    // A cursor at the start of each block whose layout keeps its shapes: cursors follow the edits,
    // so each finds a block still in the document.
    std::vector<QTextCursor> m_shapedRows;
    // Those of rows no longer on screen, letting go of their shapes from the next turn on: a row
    // whose layout already let go shapes nothing to do so, but splits its whole text into runs
    // again, and after Page Down the screenful of rows left behind took a third of the paint.
    std::vector<QTextCursor> m_rowsToRelease;
    QTimer *m_releaseTimer = nullptr;
    std::pair<qsizetype, qsizetype> m_shownRows;
    std::unique_ptr<WideRowPainter> m_wideRows;
    // Marks beside the rows of a long line's blocks, while lines are not wrapped.
    // The plain-text edit's text control (Qt's own), whose timer blinks the caret.
    QObject *m_textControl = nullptr;
    QWidget *m_cutMarksLeft = nullptr;
    QWidget *m_cutMarksRight = nullptr;
    // When and where the last double click was: a press soon after, near it, is a triple click.
    QElapsedTimer m_lastDoubleClick;
    QPoint m_lastDoubleClickAt;
    // The line a triple click selected, as the document positions of its start and its end.
    std::optional<std::pair<int, int>> m_tripleClickLine;
    // Where the last Page Up or Down put the caret, and the column and height on screen it keeps
    // for the next one (a short row in between must not pull the caret to the left for good).
    int m_pagedTo = -1;
    qreal m_pagedX = 0;
    qreal m_pagedY = 0;
};
