#pragma once

// The plain-text layout of a note's document (QPlainTextDocumentLayout, which the editor
// needs), remembering the bounding rectangle of a long paragraph. Qt computes that rectangle by
// going through every line of the paragraph, and the editor asks for it twice on every blink of
// the caret and on every paint: on a wrapped line of a few megabytes, tens of thousands of lines
// every half second while the window sits idle. The rectangle is kept until the document's
// layout changes; laying the lines out stays Qt's.
//
// It also keeps a long text arriving a slice at a time (see NoteDocument::buildFrom()) from
// costing each slice the layout of every row on screen and at the end: for blocks added after the
// end Qt repaints every view whole, and the view lays out the last screenful of blocks to size its
// scroll range, which with lines unwrapped means shaping rows of thousands of characters that no
// one sees. Here the views hear which blocks were added (blocksAppended()) and repaint only when
// those reach their screen, and unwrapped blocks not laid out are sized as one row each, which
// every unwrapped block is, while the views size their scroll range for them.
//
// It lays the blocks out itself, as Qt does, but finds the widest line without going through
// every block: Qt does that whenever the block it had as the widest is laid out again narrower
// (a key typed in it, or in the first line of a text never scrolled), a pass over 300,000 blocks
// on a key in a note of as many lines. The document is as wide as the view, or, with lines
// unwrapped, as the widest block laid out when that is wider: the widths of the blocks laid out
// are kept here, by block number, and follow the edits. Nothing here may let Qt lay a block out
// (ensureBlockLayout() or Qt's own blockBoundingRect() of a block not laid out would): the width
// of the view is read from what Qt's layout leaves untouched otherwise (see viewWidth()).
//
// Laying a block out shapes its text, and Qt throws the shapes away at the end unless asked to
// keep them: a view then shapes every row once more to draw it, which on unwrapped rows of
// thousands of characters was most of a screen's first paint. The blocks laid out while a view
// paints keep their shapes until drawn, and none past the paint's end (see Painting). A block whose
// colours changed (restyle()) is laid out again only once a view needs it, which for a block on
// screen is its next paint: colours change no size, and the colours of a screenful and of the
// text around it were shaped once for nothing.
//
// A view's new width is taken here (setViewWidth()) rather than by Qt's own setTextWidth(), which
// goes through every block of the document, giving each a layout of its own to clear: resizing the
// window over a note of 840,000 short lines held it for more than half a second. Wrapped, only the
// blocks laid out (those whose widths are kept) are cleared; unwrapped, every layout is kept: an
// unwrapped block's rows and where each character sits in them do not depend on the width, and
// laying out a screenful of rows of thousands of characters again, each time a scroll bar appears
// or the window is resized, held the window for tens of milliseconds.

#include "QuilloryCore/Text/VisualOrder.h"

#include <QElapsedTimer>
#include <QPlainTextDocumentLayout>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRectF>
#include <chrono>
#include <optional>
#include <unordered_map>
#include <vector>

class QPlainTextEdit;
class QTextLayout;

class NoteDocumentLayout final : public QPlainTextDocumentLayout
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NoteDocumentLayout)

public:
    explicit NoteDocumentLayout(QTextDocument *document);
    ~NoteDocumentLayout() override;

    QRectF blockBoundingRect(const QTextBlock &block) const override;
    QSizeF documentSize() const override;
    QRectF frameBoundingRect(QTextFrame *frame) const override;

    // Paragraphs of at least this many lines have their rectangle kept: going through fewer
    // takes a few microseconds at most.
    static constexpr int keptLineCount = 256;
    // Texts of at least this many characters have the rows a view sizes its scroll range from
    // laid out a share of a turn at a time (see rowsSized()); below it they are few and short,
    // and are laid out at once, as Qt does.
    static constexpr int rowsSizedFrom = 1 << 16;

    // In a long text, lays out the blocks that views read the heights of without showing
    // them: those up to height from the end, which a view sizes its scroll range from, and those
    // up to three times height from top (the first shown), which it goes through to find where a
    // block below the screen is. Stops when budget is spent; true, with the views told to size
    // their scroll range again, when they are all laid out. For a text that arrived a slice at a
    // time, whose blocks were sized as rows without a layout meanwhile.
    bool layOutRows(const QTextBlock &top, qreal height, std::chrono::milliseconds budget);

    // While a view paints: the blocks laid out meanwhile keep their shaped text until the paint
    // draws them, and none is kept past the paint's end. With lines unwrapped in a long text, a
    // paint lays rows out for paintBudget at most: the rows after are sized as one row each and
    // left without a layout, which draws nothing, and the view paints again for them (cutShort()).
    // A screenful of rows of thousands of characters, after a zoom or at the first paint, took
    // longer to shape than a turn may hold the window. Each paint of the rows lays out one row
    // at least, whatever its budget: the budget is wall time, and on a loaded machine a paint
    // preempted before its first row, or one given no budget, left every row to the next paint,
    // which did the same, turn after turn.
    static constexpr std::chrono::milliseconds paintBudget{20};
    // While a view paints the rows of a long unwrapped text: the paint has spent its budget, and
    // is cut short (Painting::cutShort()). Drawing the part on screen of a row much wider than
    // the view shapes it anew (see WideRowPainter): a screenful of rows of emoji, shown for the
    // first time after a paste or a jump, took longer than a turn may hold the window. The view
    // leaves the rows it has not drawn yet to its next paint, which draws again those drawn
    // already from the parts kept.
    bool paintTimeSpent();
    // The budget of a paint that lays no row out, drawing only what is laid out already.
    static constexpr std::chrono::milliseconds noRowsLaidOut{-1};
    // The budget a view's paint of its rows gets (paintBudget unless set): a test counting a
    // view's paints needs the first to lay the screen out whole, whatever the machine's load.
    std::chrono::milliseconds viewPaintBudget() const { return m_viewPaintBudget; }
    void setViewPaintBudget(std::chrono::milliseconds budget) { m_viewPaintBudget = budget; }
    class Painting
    {
        Q_DISABLE_COPY_MOVE(Painting)
    public:
        // A paint of what lies beside the rows (no text of theirs) lays none out (noRowsLaidOut).
        explicit Painting(NoteDocumentLayout &layout, std::chrono::milliseconds budget = paintBudget);
        ~Painting();
        // Rows shown were left without a layout for want of time.
        bool cutShort() const;

    private:
        NoteDocumentLayout &m_layout;
        bool m_outer;
    };

    // Where some characters of a wide unwrapped row lie, noted when the row was laid out: every
    // stopSpacing-th character (at the next cluster's start not beside a flag's letter) and the
    // row's end, with its x in the row.
    // A paint finds the part of a row on screen from them without shaping the row again, which
    // Qt's own lookups (QTextLine::xToCursor(), cursorToX()) do once a row has let go of its
    // shapes: thousands of characters a row, a screenful of rows at a time. Each stop's x is
    // summed from the row's start, so noting them costs the row's length times their number.
    static constexpr int stopSpacing = 128;
    //
    // A row with characters written right to left shows its text as runs of one direction
    // (runs, from the left): its stops are every stopSpacing-th character from the left, each at
    // a cluster's start, in that order, with the run it is in and the x of its leading edge (its
    // right edge in a run written right to left), and no stop at the row's end.
    struct RowStops {
        const QTextLayout *layout = nullptr;
        int length = 0;
        qreal width = 0;
        std::vector<int> positions;
        std::vector<qreal> xs;
        // A row holding tabs: its stops are each right after a tab, where the row has a tab stop,
        // and are noted from its start or back from its end, whichever a paint's part of the row
        // is nearer (see rowStopsAround()). Until complete, those up to gap were noted from the
        // start and those after it from the end, and none is known between; the last stop is
        // always the row's end.
        bool tabbed = false;
        bool complete = true;
        int gap = -1;
        std::vector<VisualOrder::Run> runs;
        std::vector<int> runOfStop;
        // The cursor positions before and after each stop of such a row: looked up in the row
        // later, once it let go of its shapes, they had Qt find the clusters of the whole row again.
        std::vector<std::pair<int, int>> clusterAround;

        bool isVisual() const { return !runs.empty(); }
    };
    // The block's stops, or null when its row has none (not wide, holding both tabs and right-to-
    // left text, or laid out again since without them).
    const RowStops *rowStops(const QTextBlock &block) const;
    // The same, those of a row holding tabs first noted around left to right (in the row's
    // coordinates): two stops on each side of it, or as far as the row's start or end.
    const RowStops *rowStopsAround(const QTextBlock &block, qreal left, qreal right) const;

    // While a view's caret jumps (Ctrl+Home, Ctrl+End, End and Home over a long line, Page Down
    // and Page Up), with lines unwrapped in a long text: blocks not laid out but the caret's are
    // sized as one row each, which every unwrapped block is, and are laid out by the view's paint
    // a share of a turn at a time. Qt goes through a screenful of rows above the caret to scroll to it, and laid each
    // out whole: on rows of tab-separated fields, a screenful took a fifth of a second.
    //
    // A step that puts the caret where it is known only once done (undo, redo, a paste, a
    // selection put back after the text was read again) jumps with the view's caret wherever it
    // goes: the block laid out is the one the caret is in when Qt looks blocks up. Qt looks for
    // nothing but the caret in these steps; a move by rows (the arrows) needs the rows it goes
    // through and takes no jump.
    class CaretJump
    {
        Q_DISABLE_COPY_MOVE(CaretJump)
    public:
        CaretJump(NoteDocumentLayout &layout, const QTextBlock &caretBlock);
        CaretJump(NoteDocumentLayout &layout, const QPlainTextEdit &view);
        // With lines wrapped too, in a long text: for a caret put where the view has already
        // scrolled to, its rows and those shown above it laid out (see ZoomableTextView::
        // placeCaret()). Qt also goes through the blocks from the first shown to the caret's
        // old place to repaint it, and each would be laid out whole: wrapped, a block of a long
        // line is tens of rows of thousands of characters.
        struct Scrolled {};
        CaretJump(NoteDocumentLayout &layout, const QTextBlock &caretBlock, Scrolled);
        ~CaretJump();

    private:
        NoteDocumentLayout &m_layout;
        std::optional<int> m_outerBlock;
        const QPlainTextEdit *m_outerView;
    };

    // While a view sizes its scroll range (shown, given a new size, or a scroll bar came or went
    // and the view's height with it), in a long text: blocks not laid out are sized as one row
    // each, which every unwrapped block is (and as Qt counts a wrapped one not laid out), and the
    // views lay them out from the next turn on (rowsSized()), a share of a turn at a time. The view goes through the last
    // screenful of rows, and laid out each of them whole: a scroll bar showing up after an undo
    // or a paste, or the first show of a note of right-to-left words split into hundreds of runs
    // by groups of digits, took a tenth of a second or more.
    class RowSizing
    {
        Q_DISABLE_COPY_MOVE(RowSizing)
    public:
        explicit RowSizing(NoteDocumentLayout &layout);
        ~RowSizing();

    private:
        NoteDocumentLayout &m_layout;
        std::optional<qreal> m_outer;
        bool m_sizing = false;
    };

    // Whether the views size their scroll range from rows not laid out and lay them out after: a
    // long text, wrapped or not.
    bool sizesRowsLater() const;

    // The view that shows the document and whose caret is edited at. With lines unwrapped in a
    // long text, a block not laid out is laid out when asked for, outside a paint, only when it
    // holds that view's caret or is next to it (Qt reads the caret's row to place the caret on
    // screen, and the row a key moves it to): any other is sized as one row, which every
    // unwrapped block is. Qt finds where a block stands by going through every row from the
    // first shown, as far as two screens below it, on every blink of the caret, every key and
    // every scroll to the caret, and it laid each out to learn its height: after Page Down or
    // Select All in a line of megabytes, a screenful of rows of thousands of characters at once.
    // The rows on screen are laid out by the view's paint; those only passed over never are.
    void setCaretView(const QPlainTextEdit *view) { m_caretView = view; }
    // While a view looks a point up (a click, a drag, a drop), every block it asks for is laid
    // out, as Qt does: the row under the pointer is read for the character there, and it may be
    // on a screen whose paint has not laid it out yet.
    class LookingUpPoint
    {
        Q_DISABLE_COPY_MOVE(LookingUpPoint)
    public:
        explicit LookingUpPoint(NoteDocumentLayout &layout);
        ~LookingUpPoint();

    private:
        NoteDocumentLayout &m_layout;
    };
    // Once the point is found, a view that moves its caret far in the same event (to the end of
    // the line a triple click selects, keeping its scroll positions) has only the rows around the
    // caret laid out, as a key does: Qt goes back a screen of rows from the caret to see whether
    // it is shown, and laid each out whole, a screen of rows of thousands of characters.
    class PointFound
    {
        Q_DISABLE_COPY_MOVE(PointFound)
    public:
        explicit PointFound(NoteDocumentLayout &layout);
        ~PointFound();

    private:
        NoteDocumentLayout &m_layout;
        int m_outer;
    };

    // While a view takes a new font and the tab width that goes with it (a zoom step): Qt goes
    // through every block of the document for each, clearing its layout, and on a table of
    // 200,000 rows each pass took 15-20 ms of the turn. The passes Qt asks for meanwhile are made
    // once, when the change is complete; nothing reads a row between them.
    class StyleChange
    {
        Q_DISABLE_COPY_MOVE(StyleChange)
    public:
        explicit StyleChange(NoteDocumentLayout &layout);
        ~StyleChange();

    private:
        NoteDocumentLayout &m_layout;
        bool m_outer;
    };

    // While a view wraps or unwraps its lines, which it does by changing the document's text
    // option: Qt then goes through every block clearing its layout, and on a note of 840,000
    // short lines its passes held the window for a third of a second or more. The blocks laid out
    // are cleared instead, and count as one row each until laid out again, as Qt leaves every
    // block.
    class WrapChange
    {
        Q_DISABLE_COPY_MOVE(WrapChange)
    public:
        explicit WrapChange(NoteDocumentLayout &layout);
        ~WrapChange();

    private:
        NoteDocumentLayout &m_layout;
        bool m_outer;
    };

    // While a note's text changes a step at a time across turns (a long paste or removal, or the
    // undo or redo of one; see NoteDocument::editBySlices()), the views hear of the document's
    // size once a turn, after its steps, rather than after each. A view sizing its scroll range
    // lays out the last screenful of blocks, which each step of a removal from the end or of a
    // paste at the end replaces: a removal of 100,000 lines laid out every one of them, ten
    // times the cost of removing them. Turned off, a size held is told at once.
    void setSizingOncePerTurn(bool once);

    // Tells the layout that the formats of a block's layout changed (QTextLayout::setFormats,
    // which drops its lines): colours, which change no size. The block is laid out again when a
    // view needs it; views are not told, and the caller repaints those that may show it.
    void restyle(const QTextBlock &block);

    // The view's new width, taken instead of Qt's setTextWidth(). Unwrapped, every block keeps its
    // layout; wrapped, the blocks laid out are cleared and count as one row each until laid out
    // again, as Qt leaves every block. It holds until Qt is given a width again, or
    // forgetViewWidth().
    void setViewWidth(qreal width);
    // Before Qt is given a width (lines wrapped or unwrapped, another document shown): Qt's own
    // width, which that change sets, is the view's.
    void forgetViewWidth() { m_viewWidth.reset(); }
    // The number of blocks the last new width, style or wrap went through: those laid out before it.
    int lastPassLength() const { return m_lastPassLength; }

Q_SIGNALS:
    // Blocks were added after the end of the text, from the block numbered first on, in one
    // change that removed nothing. The views are not told to repaint for them: each repaints when
    // they reach its screen.
    void blocksAppended(int first);
    // In a long text, the views sized their scroll range from blocks not laid out, each taken
    // as one row: they lay them out from the next turn on (layOutRows()).
    void rowsSized();

protected:
    void documentChanged(int from, int charsRemoved, int charsAdded) override;

private:
    // What a kept rectangle was computed from: lines laid out again for another text, font or
    // margin differ in one of these, and for another width in their width (a line's rect() is
    // as wide as the width it was laid out for).
    struct Source {
        const QTextLayout *layout = nullptr;
        int lineCount = 0;
        qreal margin = 0;
        bool isLastBlock = false;
        QRectF firstLine;
        QRectF lastLine;

        bool operator==(const Source &) const = default;
    };
    Source sourceOf(const QTextBlock &block) const;
    // The height of one unwrapped row.
    qreal rowHeight() const;

    // Lays the block's lines out as Qt would and tells the views when the document's size changed.
    void layOutBlock(const QTextBlock &block);
    // The width the views lay the text out to; none (0 or less) before one is shown.
    qreal viewWidth() const;
    // The width Qt last laid the blocks out to (it cleared every layout when it changed).
    qreal qtWidth() const;
    void layOutIfNeeded(const QTextBlock &block) const;
    // Tells the views of the document's size. A view sizing its scroll range lays blocks out, each
    // of which may change the size again: those changes are told once the view is done, not to a
    // view nested in the one still sizing (Qt keeps its views from hearing them at all then).
    void emitDocumentSizeChanged();

    // Whether lines are unwrapped, or not wrapped for want of a width.
    bool isUnwrapped() const;
    // The widths of the blocks laid out, by block number. A block laid out again replaces its
    // width; a change keeps the widths of the blocks it touched, which Qt clears, until they are
    // laid out again (as Qt keeps its widest until then), those of blocks it removed going to the
    // last block it touched, and moves the numbers of the blocks after it.
    void keepWidth(const QTextBlock &block, qreal width);
    // Blocks first to last (numbered after the change) are those the change touched, and the
    // number of blocks grew by shift.
    void moveWidths(int first, int last, int shift);
    // The widest block laid out, 0 when none.
    qreal widestWidth() const;
    struct BlockWidth {
        int block = 0;
        qreal width = 0;
    };
    std::vector<BlockWidth> m_widths;
    // The widest of m_widths, or more than it when the widest got narrower and m_widestKnown is
    // false: it is then found again when asked for, going through m_widths only, not through
    // every block.
    mutable qreal m_widest = 0;
    mutable bool m_widestKnown = true;
    // Qt's width when the widths were kept: a new width lays every block out again.
    qreal m_widthsQtWidth = 0;
    // The view's width given by setViewWidth(), and Qt's width then: once Qt has another, it has
    // laid the blocks out for that one, which is the view's.
    struct ViewWidth {
        qreal width = 0;
        qreal qtWidth = 0;
    };
    std::optional<ViewWidth> m_viewWidth;
    // Clears the layouts of the blocks laid out, which m_widths lists, and with rowsToOne sets
    // each visible one to a single row, as Qt's pass over every block does for a new width.
    void clearLaidOut(bool rowsToOne);
    // Takes a change of the whole text's layout (a new style, or lines wrapped or not; see
    // StyleChange, WrapChange) going through the blocks laid out only; with rowsToOne, they are
    // other rows after it.
    void clearForWholeChange(bool rowsToOne);
    int m_lastPassLength = 0;
    // The number of blocks that Qt's own handling of a change last saw; a change within one
    // block and keeping that number is laid out here, as Qt would and without its search for
    // the widest; any other is left to Qt, which only clears the layouts of the blocks it touches.
    int m_qtBlockCount = 1;
    bool m_emittingSize = false;
    bool m_sizeChangedAgain = false;
    // See setSizingOncePerTurn(): whether it is on, and whether a size waits for the turn's end.
    bool m_sizingOncePerTurn = false;
    bool m_sizeHeld = false;
    void tellHeldSize();

    struct Kept {
        Source source;
        QRectF rect;
    };
    mutable std::optional<Kept> m_kept;
    // Qt compares a changed paragraph's rectangles before and after laying it out again.
    bool m_changing = false;
    // The number of blocks when the layout last heard of a change.
    int m_blockCount = 0;
    // While the views size their scroll range for appended unwrapped blocks: the height of a row.
    std::optional<qreal> m_rowHeight;
    // While a view's caret jumps (CaretJump): the number of the caret's block, or the view whose
    // caret it follows.
    std::optional<int> m_jumpBlock;
    const QPlainTextEdit *m_jumpView = nullptr;
    // Caret jumps leave rows without a layout: lines unwrapped in a long text.
    bool leavesRowsForLater() const;
    // The block is left without a layout while the caret jumps.
    bool leftForTheJump(const QTextBlock &block) const;
    QPointer<const QPlainTextEdit> m_caretView;
    int m_lookingUpPoint = 0;
    // The block is only passed over, away from the caret (see setCaretView()).
    bool awayFromTheCaret(const QTextBlock &block) const;
    // A view is painting: the layouts made meanwhile, which keep their shaped text until drawn.
    bool m_painting = false;
    QElapsedTimer m_paintClock;
    std::chrono::milliseconds m_paintBudget = paintBudget;
    std::chrono::milliseconds m_viewPaintBudget = paintBudget;
    mutable bool m_paintCutShort = false;
    // The paint under way laid a row out: its budget may stop the next.
    bool m_paintLaidOut = false;
    // The paint under way spent its share of the turn laying out the rows of a long text, or
    // would with one row more.
    bool paintOverBudget() const;
    // The time since a paint began, rows were laid out a share at a time (layOutRows()) or a
    // slice of a long text went in (see TurnClock), counted until the event loop is free to run
    // a timer again; none outside the main thread's event loop. Each of these has a budget of its
    // own, and the budgets count this time too: rows laid out from a timer, then a paint, or the
    // window's first paint and the view's own after it, came one after the other without the
    // window taking a key in between, and on rows of tab-separated fields their budgets added up
    // to a hold of more than 60 ms.
    static std::chrono::nanoseconds spentThisTurn();
    // What laying out the last block took. A row of a few thousand emoji takes about 10 ms on a
    // loaded machine, most of it Qt looking up, for every character that no font has, each
    // fallback font's characters: a paint, or a share of a turn, stops before a row that would
    // take it past its budget rather than after.
    std::chrono::nanoseconds m_rowCost{0};
    // What the last view's paint with a budget spent on anything but laying rows out (drawing
    // them, above all), and what the one under way spent laying rows out. A paint's rows leave
    // that much of its budget for its drawing: a view's paint of rows of tab-separated fields
    // drew for 5 to 25 ms after laying out rows for its whole budget.
    std::chrono::nanoseconds m_drawCost{0};
    std::chrono::nanoseconds m_paintRowsCost{0};
    // The last paint of a view's rows with a budget was cut short, and the view paints again
    // next turn: the paint of the marks beside the rows, which follows in the same turn, lays
    // none out then (once), instead of one row more on top of the view's share.
    bool m_viewPaintsAgain = false;
    // The wait (TurnClock::wait()) in which a view's paint with a budget was last cut short. A
    // view's paint after it in the same wait (the window's first paint, then the view's own for
    // the updates asked meanwhile) lays no row out: each laid one out at least, a row of
    // tab-separated fields more on top of a whole budget. The view's next paint, in a later
    // wait, lays them out.
    std::optional<quint64> m_cutShortInWait;
    std::vector<QTextLayout *> m_shapedWhilePainting;
    // restyle() is telling the layout of a change of colours.
    bool m_restyling = false;
    // See StyleChange: whether one is under way, and whether Qt asked meanwhile for a pass over
    // the whole document.
    bool m_changingStyle = false;
    bool m_styleChanged = false;
    // See WrapChange: whether one is under way, and whether the text option changed meanwhile.
    bool m_changingWrap = false;
    bool m_wrapChanged = false;
    // The stops of the wide rows laid out, by layout.
    // Noted further on demand (rowStopsAround()), as a cache of the row.
    mutable std::unordered_map<const QTextLayout *, RowStops> m_rowStops;
    void noteStops(const QTextBlock &block, qreal width);
    // Notes the stop of a row holding tabs after those noted from its start, or the one before
    // those noted from its end; false when its x cannot be known exactly, the stops being let go
    // of then.
    bool noteNextTabStop(const QTextBlock &block, RowStops &stops) const;
    bool notePreviousTabStop(const QTextBlock &block, RowStops &stops) const;
    // The advance of the row's characters from to to, laid out on their own from a tab stop;
    // none when they take more than one line.
    std::optional<qreal> pieceAdvance(const QTextBlock &block, int from, int to) const;
    // Those of a row holding characters written right to left, from the left.
    static void noteVisualStops(const QTextBlock &block, RowStops &stops);
    // Lets go of the shaped text kept for a paint.
    void releaseShapes();
    static void releaseShapes(QTextLayout *layout);
};
