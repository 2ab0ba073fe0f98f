#include "NoteDocumentLayout.h"

#include "QuilloryCore/Text/TextDirection.h"
#include "WideRowPainter.h"
#include "Model/TurnClock.h"

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QtMath>
#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

// Whether the character before position, or the one at it, is a regional indicator (a letter of
// a flag, U+1F1E6 to U+1F1FF).
bool besideRegionalIndicator(QStringView text, int position)
{
    const auto isLetterOfFlag = [text](qsizetype high) {
        return high >= 0 && high + 1 < text.size() && text[high].unicode() == 0xD83C
               && text[high + 1].unicode() >= 0xDDE6 && text[high + 1].unicode() <= 0xDDFF;
    };
    return isLetterOfFlag(position - 2) || isLetterOfFlag(position);
}

} // namespace

NoteDocumentLayout::NoteDocumentLayout(QTextDocument *document)
    : QPlainTextDocumentLayout(document)
    , m_blockCount(document->blockCount())
{
}

NoteDocumentLayout::~NoteDocumentLayout() = default;

QRectF NoteDocumentLayout::blockBoundingRect(const QTextBlock &block) const
{
    if (block.isValid() && block.isVisible() && block.layout()->lineCount() == 0
        && (m_rowHeight || paintOverBudget() || leftForTheJump(block) || awayFromTheCaret(block))) {
        // The paint spent its share of the turn laying rows out: the rest are drawn by the next.
        if (!m_rowHeight && m_painting)
            m_paintCutShort = true;
        // As Qt sizes a block of one row: the document's margin on its right, and below the last.
        const qreal margin = document()->documentMargin();
        return QRectF(0, 0, margin, (m_rowHeight ? *m_rowHeight : rowHeight()) + (block.next().isValid() ? 0 : margin));
    }
    layOutIfNeeded(block);
    if (m_changing || !block.isValid() || !block.isVisible() || block.layout()->lineCount() < keptLineCount)
        return QPlainTextDocumentLayout::blockBoundingRect(block);
    const Source source = sourceOf(block);
    if (m_kept && m_kept->source == source)
        return m_kept->rect;
    const QRectF rect = QPlainTextDocumentLayout::blockBoundingRect(block);
    m_kept = Kept{source, rect};
    return rect;
}

void NoteDocumentLayout::documentChanged(int from, int charsRemoved, int charsAdded)
{
    m_kept.reset();
    // New colours: the block's lines are gone with its old formats, and its size stays.
    if (m_restyling)
        return;
    if (m_changingStyle) {
        m_styleChanged = true;
        return;
    }
    if (m_changingWrap) {
        m_wrapChanged = true;
        return;
    }
    const QScopedValueRollback changing(m_changing, true);
    const QTextDocument *document = this->document();
    const int blocksBefore = std::exchange(m_blockCount, document->blockCount());
    // The blocks Qt takes as changed: from the one holding from to the one holding as many
    // characters on as were removed and added, or the last.
    const QTextBlock first = document->findBlock(from);
    QTextBlock last = document->findBlock(qMax(0, from + charsRemoved + charsAdded - 1));
    // The text the change left is what needs laying out. A key typed into a coloured block comes
    // with the whole block (its colours move with the key), and counting the removed characters
    // on top of the added ones, as Qt does, reached into the next block: Qt then laid out both
    // and repainted the whole view, shaping every row on screen again.
    const bool sameBlocks = m_blockCount == blocksBefore;
    const QTextBlock changedEnd = sameBlocks ? document->findBlock(from + qMax(charsAdded, 1) - 1) : last;
    if (first == changedEnd && m_blockCount == m_qtBlockCount && first.isValid() && first.length()) {
        // Qt's handling of a change within one block, which is each key typed, lays it out with
        // a search through every block when it was the widest and got narrower.
        const qreal height = blockBoundingRect(first).height();
        layOutBlock(first);
        if (blockBoundingRect(first).height() == height)
            Q_EMIT updateBlock(first);
        else
            Q_EMIT update(QRectF(0., -document->documentMargin(), 1000000000., 1000000000.));
        return;
    }
    if (!last.isValid())
        last = document->lastBlock();
    const int shift = m_blockCount - blocksBefore;
    moveWidths(first.blockNumber(), last.blockNumber(), shift);
    m_qtBlockCount = m_blockCount;
    const bool appended = charsRemoved == 0 && m_blockCount > blocksBefore
            && from + charsAdded >= document->characterCount() - 1;
    if (!appended && m_sizingOncePerTurn) {
        // Qt tells the views of the size itself: held, and the views repainted as Qt would.
        {
            const QSignalBlocker quiet(this);
            QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
        }
        emitDocumentSizeChanged();
        Q_EMIT update(QRectF(0., -document->documentMargin(), 1000000000., 1000000000.));
        return;
    }
    if (!appended) {
        QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
        return;
    }
    // Qt tells the views of the new size and asks them to repaint whole; only the first is let
    // through, and the views repaint for the new blocks themselves.
    {
        const QSignalBlocker quiet(this);
        QPlainTextDocumentLayout::documentChanged(from, charsRemoved, charsAdded);
    }
    if (document->defaultTextOption().wrapMode() == QTextOption::NoWrap) {
        // The views look for the new blocks among the rows on their screens, which a text built
        // anew (read again from disk) has not laid out yet: those are one row each too.
        const QScopedValueRollback sizing(m_rowHeight, std::optional<qreal>(rowHeight()));
        emitDocumentSizeChanged();
        Q_EMIT blocksAppended(first.blockNumber());
    } else if (sizesRowsLater()) {
        // Wrapped, the views size their scroll range from the last screenful of blocks, each a
        // few thousand characters of a long line wrapped into tens of rows: a text arriving a
        // slice at a time had the last blocks of every slice laid out, which the next slice
        // continues. They are one row each, as Qt counts a block not laid out, until the views
        // lay them out (rowsSized(); a view whose text is still arriving waits for its end).
        {
            const QScopedValueRollback sizing(m_rowHeight, std::optional<qreal>(rowHeight()));
            emitDocumentSizeChanged();
        }
        Q_EMIT blocksAppended(first.blockNumber());
        Q_EMIT rowsSized();
    } else {
        emitDocumentSizeChanged();
        Q_EMIT blocksAppended(first.blockNumber());
    }
}

QSizeF NoteDocumentLayout::documentSize() const
{
    // As Qt's: at least as wide as the view.
    const qreal width = isUnwrapped() ? qMax(viewWidth(), widestWidth()) : viewWidth();
    return QSizeF(width, document()->lineCount());
}

QRectF NoteDocumentLayout::frameBoundingRect(QTextFrame *) const
{
    // A selection over several lines is repainted as wide as this.
    return QRectF(0, 0, documentSize().width(), qreal(INT_MAX));
}

bool NoteDocumentLayout::layOutRows(const QTextBlock &top, qreal height, std::chrono::milliseconds budget)
{
    QElapsedTimer clock;
    clock.start();
    spentThisTurn();
    // Lays out the blocks from block on, downward or upward, as far as height reaches; false when
    // the budget ran out first.
    bool laidOut = false;
    const auto layOut = [this, &clock, &laidOut, budget](QTextBlock block, qreal height, bool upward) {
        for (qreal covered = 0; block.isValid() && covered <= height; block = upward ? block.previous() : block.next()) {
            if (block.layout()->lineCount() == 0) {
                // One row at least, and none that would take the turn past its budget after.
                if (laidOut && std::max(std::chrono::nanoseconds(clock.nsecsElapsed()), spentThisTurn()) + m_rowCost >= budget)
                    return false;
                layOutBlock(block);
                laidOut = true;
            }
            covered += QPlainTextDocumentLayout::blockBoundingRect(block).height();
        }
        return true;
    };
    {
        // Each block laid out may be the widest yet, and the views then size their scroll range
        // again, laying out every block of the last screenful at once.
        const QScopedValueRollback sizing(m_rowHeight, std::optional<qreal>(rowHeight()));
        // A view finds a block's place by going through the rows from the first it shows, as far
        // as two screens below it: moving the caret to the end of a long line went through them.
        if (!layOut(document()->lastBlock(), height, true) || !layOut(top, 3 * height, false))
            return false;
    }
    emitDocumentSizeChanged();
    return true;
}

qreal NoteDocumentLayout::rowHeight() const
{
    // An unwrapped block is one row, as high as any other; the first is laid out once shown.
    const QTextBlock first = document()->firstBlock();
    // Wrapped, a block not laid out is taken as one row only until it is laid out, and the first
    // block of a long line (a few thousand emoji, 5-18 ms) was laid out for the estimate alone,
    // with the text read again from disk or the caret put far away.
    if (!isUnwrapped() && first.layout()->lineCount() == 0)
        return qCeil(QFontMetricsF(document()->defaultFont()).lineSpacing());
    layOutIfNeeded(first);
    const QRectF rect = QPlainTextDocumentLayout::blockBoundingRect(first);
    const qreal height = first.next().isValid() ? rect.height() : rect.height() - document()->documentMargin();
    // Wrapped, the first block may take several rows.
    return height / std::max(1, first.layout()->lineCount());
}

NoteDocumentLayout::Source NoteDocumentLayout::sourceOf(const QTextBlock &block) const
{
    const QTextLayout *layout = block.layout();
    const int lines = layout->lineCount();
    return {layout, lines, document()->documentMargin(), !block.next().isValid(),
            layout->lineAt(0).rect(), layout->lineAt(lines - 1).rect()};
}

qreal NoteDocumentLayout::viewWidth() const
{
    if (m_viewWidth && m_viewWidth->qtWidth == qtWidth())
        return m_viewWidth->width;
    return qtWidth();
}

qreal NoteDocumentLayout::qtWidth() const
{
    // Qt keeps the width the views set private. Its frame is as wide as that or as the widest
    // line Qt laid out, and Qt lays none out here.
    return QPlainTextDocumentLayout::frameBoundingRect(nullptr).width();
}

void NoteDocumentLayout::setViewWidth(qreal width)
{
    // Without a width before, the blocks laid out were laid out unwrapped.
    const bool rewrap = document()->defaultTextOption().wrapMode() != QTextOption::NoWrap && width != viewWidth();
    m_viewWidth = ViewWidth{width, qtWidth()};
    // Unwrapped, the blocks laid out keep their lines, laid out for the width before: a line is
    // as long as its text whatever width it was given, and it is drawn from the left margin. The
    // widths kept stay theirs, and the document is as wide as the widest or the view.
    m_lastPassLength = 0;
    if (!rewrap)
        return;
    m_kept.reset();
    clearLaidOut(true);
    // Their widths were the old width's; wrapped, none is wider than the view.
    m_widths.clear();
    m_widest = 0;
    m_widestKnown = true;
    Q_EMIT update();
}

void NoteDocumentLayout::clearLaidOut(bool rowsToOne)
{
    // Every block with lines was laid out here and has its width kept (Qt lays none out, and a
    // new width of Qt's clears them all along with the widths): a block not listed has no lines,
    // and counts as one row or, hidden, none.
    m_lastPassLength = int(m_widths.size());
    QTextBlock block;
    for (const BlockWidth &kept : m_widths) {
        block = block.isValid() && block.blockNumber() + 1 == kept.block ? block.next()
                                                                        : document()->findBlockByNumber(kept.block);
        if (!block.isValid())
            break;
        block.clearLayout();
        if (rowsToOne)
            block.setLineCount(block.isVisible() ? 1 : 0);
    }
}

void NoteDocumentLayout::layOutIfNeeded(const QTextBlock &block) const
{
    if (block.isValid() && block.layout()->lineCount() == 0)
        const_cast<NoteDocumentLayout *>(this)->layOutBlock(block);
}

void NoteDocumentLayout::layOutBlock(const QTextBlock &block)
{
    QTextDocument *document = this->document();
    const qreal margin = document->documentMargin();
    QTextOption option = document->defaultTextOption();
    QTextLayout *layout = block.layout();
    // Qt finds a row's direction, when not given one, by looking for the first character that has
    // one, on every lookup of a place in the row (QTextLine::cursorToX(): the caret's rectangle,
    // each stop noted): a row of brackets, digits or punctuation has none and was gone through
    // whole each time, thousands of characters a lookup, a tenth of a second to note its stops.
    // A text with nothing written right to left is found to go left to right; it is told so.
    if (option.textDirection() == Qt::LayoutDirectionAuto && block.length() > 1
        && TextDirection::isAllLeftToRight(block.text()) && TextDirection::isAllLeftToRight(layout->preeditAreaText()))
        option.setTextDirection(Qt::LeftToRight);
    layout->setTextOption(option);
    int extraMargin = 0;
    if (option.flags() & QTextOption::AddSpaceForLineAndParagraphSeparators)
        extraMargin = QFontMetrics(block.charFormat().font()).horizontalAdvance(QChar(0x21B5));
    // Without a width (no view yet) lines are not wrapped.
    const qreal lineWidth = (viewWidth() > 0 ? viewWidth() : qreal(INT_MAX)) - 2 * margin - extraMargin;
    qreal height = 0;
    qreal width = 0;
    // Laid out for the paint under way, which draws the block next: the layout keeps its shapes
    // until it has drawn them, and lets go of them then. One that keeps them anyway is left so.
    const bool keptForPaint = m_painting && !layout->cacheEnabled();
    m_paintLaidOut = m_paintLaidOut || m_painting;
    // The stops of a wide row are read from its shapes, kept until then.
    const bool keptForStops = !layout->cacheEnabled() && !keptForPaint;
    if (!layout->cacheEnabled())
        layout->setCacheEnabled(true);
    // A row laid out before the paint in the same turn (the caret's, after a move or at the end
    // of a replayed step) holds the window with it: the paint and the rows laid out ahead count
    // it against their budgets.
    spentThisTurn();
    QElapsedTimer cost;
    cost.start();
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(lineWidth);
        line.setPosition(QPointF(margin, height));
        height += line.height();
        if (line.leading() < 0)
            height += qCeil(line.leading());
        width = qMax(width, line.naturalTextWidth() + 2 * margin);
    }
    layout->endLayout();
    noteStops(block, width - 2 * margin);
    m_rowCost = std::chrono::nanoseconds(cost.nsecsElapsed());
    if (m_painting)
        m_paintRowsCost += m_rowCost;
    if (keptForPaint) {
        layout->setCacheEnabled(false);
        m_shapedWhilePainting.push_back(layout);
    } else if (keptForStops) {
        layout->setCacheEnabled(false);
        releaseShapes(layout);
    }

    const int linesBefore = document->lineCount();
    const qreal widthBefore = documentSize().width();
    QTextBlock(block).setLineCount(block.isVisible() ? layout->lineCount() : 0);
    keepWidth(block, width);
    if (document->lineCount() == linesBefore && documentSize().width() == widthBefore)
        return;
    if (m_rowHeight || !sizesRowsLater()) {
        emitDocumentSizeChanged();
        return;
    }
    // The views size their scroll range from the last screenful of rows, which a new font (a
    // zoom) or a first paint left without a layout: shaping a screenful of rows of thousands of
    // characters that no one sees (or, wrapped, a few blocks of them), on top of those being
    // painted, held the window for tens of milliseconds. They are sized as one row each
    // meanwhile, and laid out a share of a turn at a time (layOutRows()) from the next turn on.
    {
        const QScopedValueRollback sizing(m_rowHeight, std::optional<qreal>(rowHeight()));
        emitDocumentSizeChanged();
    }
    Q_EMIT rowsSized();
}

void NoteDocumentLayout::emitDocumentSizeChanged()
{
    if (m_sizingOncePerTurn) {
        if (!std::exchange(m_sizeHeld, true))
            QTimer::singleShot(0, this, &NoteDocumentLayout::tellHeldSize);
        return;
    }
    if (m_emittingSize) {
        m_sizeChangedAgain = true;
        return;
    }
    const QScopedValueRollback emitting(m_emittingSize, true);
    do {
        m_sizeChangedAgain = false;
        Q_EMIT documentSizeChanged(documentSize());
    } while (m_sizeChangedAgain);
}

void NoteDocumentLayout::setSizingOncePerTurn(bool once)
{
    m_sizingOncePerTurn = once;
    if (!once)
        tellHeldSize();
}

void NoteDocumentLayout::tellHeldSize()
{
    if (!std::exchange(m_sizeHeld, false))
        return;
    const QScopedValueRollback telling(m_sizingOncePerTurn, false);
    // Wrapped, the size is told with the last rows laid out: the turn after a step of a long
    // paste lays out those around the caret, at the end of the paste so far, which the next
    // step's scroll to the caret reads.
    if (!leavesRowsForLater()) {
        emitDocumentSizeChanged();
        return;
    }
    // As after a slice of a text arriving: unwrapped rows without a layout are sized as one row
    // each, and laid out from the next turn on.
    {
        const QScopedValueRollback sizing(m_rowHeight, std::optional<qreal>(rowHeight()));
        emitDocumentSizeChanged();
    }
    Q_EMIT rowsSized();
}

bool NoteDocumentLayout::isUnwrapped() const
{
    return viewWidth() <= 0 || document()->defaultTextOption().wrapMode() == QTextOption::NoWrap;
}

void NoteDocumentLayout::keepWidth(const QTextBlock &block, qreal width)
{
    if (m_widthsQtWidth != qtWidth()) {
        // Qt cleared every block's layout for the new width.
        m_widths.clear();
        m_widest = 0;
        m_widestKnown = true;
        m_widthsQtWidth = qtWidth();
    }
    const int number = block.blockNumber();
    const auto at = std::lower_bound(m_widths.begin(), m_widths.end(), number,
                                     [](const BlockWidth &kept, int number) { return kept.block < number; });
    qreal before = 0;
    if (at != m_widths.end() && at->block == number)
        before = std::exchange(at->width, width);
    else
        m_widths.insert(at, {number, width});
    if (width >= m_widest) {
        m_widest = width;
        m_widestKnown = true;
    } else if (before == m_widest) {
        m_widestKnown = false;
    }
}

void NoteDocumentLayout::moveWidths(int first, int last, int shift)
{
    const auto from = [this](qsizetype index, int block) -> qsizetype {
        return std::lower_bound(m_widths.begin() + index, m_widths.end(), block,
                                [](const BlockWidth &kept, int block) { return kept.block < block; })
                - m_widths.begin();
    };
    const qsizetype changed = from(0, first);
    // The first block after the change, in the numbers before it.
    qsizetype after = from(changed, last - shift + 1);
    // Fewer blocks than before: the widths of those past the last go to the last.
    const qsizetype beyond = std::min(after, from(changed, last + 1));
    if (after > beyond) {
        qreal width = 0;
        for (qsizetype removed = beyond; removed < after; ++removed)
            width = qMax(width, m_widths[removed].width);
        qsizetype kept = beyond;
        if (beyond > changed && m_widths[beyond - 1].block == last) {
            --kept;
            m_widths[kept].width = qMax(m_widths[kept].width, width);
        } else {
            m_widths[kept] = {last, width};
        }
        m_widths.erase(m_widths.begin() + kept + 1, m_widths.begin() + after);
        after = kept + 1;
    }
    for (auto moved = m_widths.begin() + after; moved != m_widths.end(); ++moved)
        moved->block += shift;
}

qreal NoteDocumentLayout::widestWidth() const
{
    if (m_widthsQtWidth != qtWidth())
        return 0;
    if (!m_widestKnown) {
        m_widest = 0;
        for (const BlockWidth &kept : m_widths)
            m_widest = qMax(m_widest, kept.width);
        m_widestKnown = true;
    }
    return m_widest;
}

NoteDocumentLayout::Painting::Painting(NoteDocumentLayout &layout, std::chrono::milliseconds budget)
    : m_layout(layout)
    , m_outer(!std::exchange(layout.m_painting, true))
{
    if (!m_outer)
        return;
    m_layout.m_paintClock.start();
    spentThisTurn();
    m_layout.m_paintBudget = budget;
    m_layout.m_paintRowsCost = {};
    m_layout.m_paintCutShort = false;
    m_layout.m_paintLaidOut = (budget.count() == 0 && std::exchange(m_layout.m_viewPaintsAgain, false))
            || (budget.count() > 0 && m_layout.m_cutShortInWait == TurnClock::wait());
}

NoteDocumentLayout::Painting::~Painting()
{
    if (!m_outer)
        return;
    m_layout.m_painting = false;
    if (m_layout.m_paintBudget.count() > 0) {
        m_layout.m_viewPaintsAgain = m_layout.m_paintCutShort;
        if (const quint64 wait = TurnClock::wait(); m_layout.m_paintCutShort && wait != 0)
            m_layout.m_cutShortInWait = wait;
        m_layout.m_drawCost = std::chrono::nanoseconds(m_layout.m_paintClock.nsecsElapsed()) - m_layout.m_paintRowsCost;
    }
    m_layout.releaseShapes();
}

bool NoteDocumentLayout::Painting::cutShort() const
{
    return m_layout.m_paintCutShort;
}

NoteDocumentLayout::CaretJump::CaretJump(NoteDocumentLayout &layout, const QTextBlock &caretBlock)
    : m_layout(layout)
    , m_outerBlock(layout.m_jumpBlock)
    , m_outerView(layout.m_jumpView)
{
    if (m_layout.leavesRowsForLater()) {
        m_layout.m_jumpBlock = caretBlock.blockNumber();
        m_layout.m_jumpView = nullptr;
    }
}

NoteDocumentLayout::CaretJump::CaretJump(NoteDocumentLayout &layout, const QPlainTextEdit &view)
    : m_layout(layout)
    , m_outerBlock(layout.m_jumpBlock)
    , m_outerView(layout.m_jumpView)
{
    if (m_layout.leavesRowsForLater()) {
        m_layout.m_jumpBlock.reset();
        m_layout.m_jumpView = &view;
    }
}

NoteDocumentLayout::CaretJump::CaretJump(NoteDocumentLayout &layout, const QTextBlock &caretBlock, Scrolled)
    : m_layout(layout)
    , m_outerBlock(layout.m_jumpBlock)
    , m_outerView(layout.m_jumpView)
{
    if (!m_layout.sizesRowsLater())
        return;
    // The view scrolls within its scroll range, which a step changing the text across turns tells
    // it of once a turn (setSizingOncePerTurn()): at the end of a redo, that of the turn before,
    // without the last blocks put back, and the caret was left below the screen.
    {
        const RowSizing sizing(m_layout);
        m_layout.tellHeldSize();
    }
    m_layout.m_jumpBlock = caretBlock.blockNumber();
    m_layout.m_jumpView = nullptr;
}

NoteDocumentLayout::CaretJump::~CaretJump()
{
    // A jump within another (a step that ends by moving the caret over a cut) gives it back.
    m_layout.m_jumpBlock = m_outerBlock;
    m_layout.m_jumpView = m_outerView;
}

NoteDocumentLayout::RowSizing::RowSizing(NoteDocumentLayout &layout)
    : m_layout(layout)
    , m_outer(layout.m_rowHeight)
    , m_sizing(!layout.m_rowHeight && layout.sizesRowsLater())
{
    if (m_sizing)
        m_layout.m_rowHeight = m_layout.rowHeight();
}

NoteDocumentLayout::RowSizing::~RowSizing()
{
    m_layout.m_rowHeight = m_outer;
    if (m_sizing)
        Q_EMIT m_layout.rowsSized();
}

bool NoteDocumentLayout::leavesRowsForLater() const
{
    return isUnwrapped() && sizesRowsLater();
}

bool NoteDocumentLayout::sizesRowsLater() const
{
    return viewWidth() > 0 && document()->characterCount() >= rowsSizedFrom;
}

bool NoteDocumentLayout::leftForTheJump(const QTextBlock &block) const
{
    if (m_painting || (!m_jumpBlock && !m_jumpView))
        return false;
    // The caret's own block is laid out: Qt looks the caret up in its lines.
    const int caretBlock = m_jumpView ? m_jumpView->textCursor().blockNumber() : *m_jumpBlock;
    return block.blockNumber() != caretBlock;
}

bool NoteDocumentLayout::awayFromTheCaret(const QTextBlock &block) const
{
    if (m_painting || m_lookingUpPoint > 0 || !m_caretView || m_caretView->document() != document()
        || !m_caretView->isVisible() || !isUnwrapped() || viewWidth() <= 0 || document()->characterCount() < rowsSizedFrom)
        return false;
    return std::abs(block.blockNumber() - m_caretView->textCursor().blockNumber()) > 1;
}

NoteDocumentLayout::StyleChange::StyleChange(NoteDocumentLayout &layout)
    : m_layout(layout)
    , m_outer(std::exchange(layout.m_changingStyle, true))
{
}

NoteDocumentLayout::StyleChange::~StyleChange()
{
    m_layout.m_changingStyle = m_outer;
    if (m_outer || !std::exchange(m_layout.m_styleChanged, false))
        return;
    // Their rows stay counted as they were until laid out again, and their widths kept, as Qt
    // keeps them.
    m_layout.clearForWholeChange(false);
}

NoteDocumentLayout::WrapChange::WrapChange(NoteDocumentLayout &layout)
    : m_layout(layout)
    , m_outer(std::exchange(layout.m_changingWrap, true))
{
}

NoteDocumentLayout::WrapChange::~WrapChange()
{
    m_layout.m_changingWrap = m_outer;
    if (m_outer || !std::exchange(m_layout.m_wrapChanged, false))
        return;
    m_layout.clearForWholeChange(true);
}

void NoteDocumentLayout::clearForWholeChange(bool rowsToOne)
{
    const int blocks = document()->blockCount();
    if (blocks == 1 || blocks != m_blockCount || m_qtBlockCount != blocks) {
        documentChanged(0, 0, document()->characterCount());
        return;
    }
    // Qt would go through every block clearing its layout, as for any change of the whole text:
    // those laid out are enough.
    m_kept.reset();
    clearLaidOut(rowsToOne);
    if (rowsToOne) {
        // The rows are other rows (lines wrapped or not): the widths kept were those of the rows
        // before. Wrapped, none is wider than the view; unwrapped, a block is as wide as its
        // text, which it is laid out again to learn.
        m_widths.clear();
        m_widest = 0;
        m_widestKnown = true;
        emitDocumentSizeChanged();
    }
    Q_EMIT update(QRectF(0., -document()->documentMargin(), 1000000000., 1000000000.));
}

NoteDocumentLayout::LookingUpPoint::LookingUpPoint(NoteDocumentLayout &layout)
    : m_layout(layout)
{
    ++m_layout.m_lookingUpPoint;
}

NoteDocumentLayout::LookingUpPoint::~LookingUpPoint()
{
    --m_layout.m_lookingUpPoint;
}

NoteDocumentLayout::PointFound::PointFound(NoteDocumentLayout &layout)
    : m_layout(layout)
    , m_outer(std::exchange(layout.m_lookingUpPoint, 0))
{
}

NoteDocumentLayout::PointFound::~PointFound()
{
    m_layout.m_lookingUpPoint = m_outer;
}

bool NoteDocumentLayout::paintOverBudget() const
{
    return m_painting && (m_paintLaidOut || m_paintBudget == noRowsLaidOut)
           && std::max(std::chrono::nanoseconds(m_paintClock.nsecsElapsed()), spentThisTurn()) + m_rowCost
                          + (m_paintBudget.count() > 0 ? m_drawCost : std::chrono::nanoseconds())
                      >= m_paintBudget
           && isUnwrapped()
           && viewWidth() > 0 && document()->characterCount() >= rowsSizedFrom;
}

std::chrono::nanoseconds NoteDocumentLayout::spentThisTurn()
{
    return TurnClock::spent();
}

bool NoteDocumentLayout::paintTimeSpent()
{
    if (!m_painting || m_paintBudget.count() <= 0 || !leavesRowsForLater()
        || std::max(std::chrono::nanoseconds(m_paintClock.nsecsElapsed()), spentThisTurn()) < m_paintBudget)
        return false;
    m_paintCutShort = true;
    return true;
}

void NoteDocumentLayout::restyle(const QTextBlock &block)
{
    // Qt hears of the change here, as of any; the layout only forgets what it kept of the block.
    const QScopedValueRollback restyling(m_restyling, true);
    document()->markContentsDirty(block.position(), block.length());
}

void NoteDocumentLayout::noteStops(const QTextBlock &block, qreal width)
{
    const QTextLayout *layout = block.layout();
    const int length = block.length() - 1;
    if (!isUnwrapped() || viewWidth() <= 0 || layout->lineCount() != 1
        || width <= WideRowPainter::widthInViewports * viewWidth()) {
        m_rowStops.erase(layout);
        return;
    }
    const QString text = block.text();
    const bool leftToRight = TextDirection::isAllLeftToRight(text);
    // A row holding both tabs and right-to-left text is left to Qt's own draw.
    if (!leftToRight && text.contains(u'\t')) {
        m_rowStops.erase(layout);
        return;
    }
    const QTextLine row = layout->lineAt(0);
    // Those of blocks removed since are let go of now and then (a new layout where an old one was
    // is told by its length or width).
    if (m_rowStops.size() > 2 * size_t(document()->blockCount()) + 256)
        m_rowStops.clear();
    RowStops &stops = m_rowStops[layout];
    stops.layout = layout;
    stops.length = length;
    stops.width = row.naturalTextWidth();
    stops.positions.clear();
    stops.xs.clear();
    stops.runs.clear();
    stops.runOfStop.clear();
    stops.clusterAround.clear();
    stops.tabbed = false;
    stops.complete = true;
    stops.gap = -1;
    if (!leftToRight) {
        noteVisualStops(block, stops);
        if (stops.positions.empty())
            m_rowStops.erase(layout);
        return;
    }
    stops.tabbed = text.contains(u'\t');
    stops.complete = !stops.tabbed;
    if (stops.tabbed) {
        // Its pieces are laid out from the block's text with the row's colours only: text of an
        // input method, or characters with formats of their own, would be left out of them.
        bool ownFormats = !layout->preeditAreaText().isEmpty();
        for (QTextBlock::iterator it = block.begin(); !ownFormats && !it.atEnd(); ++it)
            ownFormats = !it.fragment().charFormat().properties().isEmpty();
        if (ownFormats) {
            m_rowStops.erase(layout);
            return;
        }
        // Qt works out each x past a tab from the widths of every tab before it, for each lookup:
        // noting a row of tab-separated fields this way took a third of a second. Its stops are
        // noted from a tab stop to the next instead, as far as a paint needs them, from the
        // row's start or back from its end, whose x Qt worked out laying the row out: the caret
        // at the end of a long line shows the row's end, and noting the whole row up to there
        // shaped it all once more.
        stops.positions = {0, length};
        stops.xs = {row.x(), row.x() + row.horizontalAdvance()};
        stops.gap = 0;
        return;
    }
    for (int at = 0; at < length; at += stopSpacing) {
        // A stop starts a cluster: a cut there keeps every cluster whole.
        int position = layout->isValidCursorPosition(at) ? at : layout->nextCursorPosition(at);
        // Nor beside a flag's letter: a stretch cut there pairs the letters of a run of flags
        // otherwise than the row does, and its characters land a letter's width off where the
        // row has them, so that the row was drawn whole.
        while (position < length && besideRegionalIndicator(text, position))
            position = layout->nextCursorPosition(position);
        if (position >= length)
            break;
        if (!stops.positions.empty() && stops.positions.back() >= position)
            continue;
        stops.positions.push_back(position);
        stops.xs.push_back(row.cursorToX(position));
    }
    stops.positions.push_back(length);
    stops.xs.push_back(row.cursorToX(length));
}

const NoteDocumentLayout::RowStops *NoteDocumentLayout::rowStopsAround(const QTextBlock &block, qreal left,
                                                                       qreal right) const
{
    const RowStops *found = rowStops(block);
    if (!found || found->complete)
        return found;
    auto &stops = const_cast<RowStops &>(*found);
    // A paint draws from the stop before the one left of its part to the stop after the one
    // right of it: two stops on each side, none of them across the gap.
    const auto covered = [&stops, left, right] {
        const size_t gap = size_t(stops.gap);
        const bool fromStart = gap >= 1 && stops.xs[gap - 1] > right;
        const bool fromEnd = gap + 2 < stops.xs.size() && stops.xs[gap + 2] <= left;
        return stops.complete || fromStart || fromEnd;
    };
    while (!covered()) {
        // From the nearer of the two: the characters between are those laid out again.
        const size_t gap = size_t(stops.gap);
        const bool forward = right - stops.xs[gap] <= stops.xs[gap + 1] - left;
        if (!(forward ? noteNextTabStop(block, stops) : notePreviousTabStop(block, stops))) {
            m_rowStops.erase(block.layout());
            return nullptr;
        }
    }
    return &stops;
}

std::optional<qreal> NoteDocumentLayout::pieceAdvance(const QTextBlock &block, int from, int to) const
{
    // Tabs go to fixed stops of the row's tab distance, counted from the row's start: a piece of
    // the row starting right after a tab starts on one, and laid out on its own with the row's
    // option has its own tabs on the row's stops. Qt shapes no text across a tab, nor across a
    // change of format, so the piece's characters have the widths they have in the row, and a
    // piece ending right after a tab, or at the row's end, ends where the row has that end.
    const QTextLayout *row = block.layout();
    QList<QTextLayout::FormatRange> formats;
    for (const QTextLayout::FormatRange &range : row->formats()) {
        const int start = std::max(range.start, from);
        const int end = std::min(range.start + range.length, to);
        if (end > start)
            formats.append({start - from, end - start, range.format});
    }
    QTextLayout piece(block.text().sliced(from, to - from), document()->defaultFont());
    piece.setTextOption(row->textOption());
    piece.setFormats(formats);
    piece.beginLayout();
    QTextLine line = piece.createLine();
    line.setLineWidth(row->lineAt(0).width());
    piece.endLayout();
    if (piece.lineCount() != 1)
        return std::nullopt;
    return line.horizontalAdvance();
}

bool NoteDocumentLayout::noteNextTabStop(const QTextBlock &block, RowStops &stops) const
{
    const size_t gap = size_t(stops.gap);
    const int from = stops.positions[gap];
    // Up to the first stop noted from the end, when the next tab is past it.
    const int limit = stops.positions[gap + 1];
    const qsizetype tab = block.text().indexOf(u'\t', from + stopSpacing - 1);
    const int to = tab < 0 || tab + 1 >= limit ? limit : int(tab) + 1;
    const std::optional<qreal> advance = pieceAdvance(block, from, to);
    if (!advance)
        return false;
    const qreal x = stops.xs[gap] + *advance;
    if (to < limit) {
        stops.positions.insert(stops.positions.begin() + qsizetype(gap) + 1, to);
        stops.xs.insert(stops.xs.begin() + qsizetype(gap) + 1, x);
        ++stops.gap;
        return true;
    }
    // The pieces noted from both ends meet: they add up exactly when the row is drawn as pieces.
    stops.complete = true;
    stops.gap = -1;
    return x == stops.xs[gap + 1];
}

bool NoteDocumentLayout::notePreviousTabStop(const QTextBlock &block, RowStops &stops) const
{
    const size_t gap = size_t(stops.gap);
    const int to = stops.positions[gap + 1];
    // Down to the last stop noted from the start, when the tab before is before it.
    const int limit = stops.positions[gap];
    const int before = to - stopSpacing - 1;
    const qsizetype tab = before < limit ? -1 : block.text().lastIndexOf(u'\t', before);
    const int from = tab < limit ? limit : int(tab) + 1;
    const std::optional<qreal> advance = pieceAdvance(block, from, to);
    if (!advance)
        return false;
    const qreal x = stops.xs[gap + 1] - *advance;
    if (from > limit) {
        if (x < stops.xs[gap])
            return false;
        stops.positions.insert(stops.positions.begin() + qsizetype(gap) + 1, from);
        stops.xs.insert(stops.xs.begin() + qsizetype(gap) + 1, x);
        return true;
    }
    stops.complete = true;
    stops.gap = -1;
    return x == stops.xs[gap];
}

void NoteDocumentLayout::noteVisualStops(const QTextBlock &block, RowStops &stops)
{
    const QTextLayout *layout = block.layout();
    const QTextLine row = layout->lineAt(0);
    const QString text = block.text();
    stops.runs = VisualOrder::runsOf(text, block.textDirection() == Qt::RightToLeft);
    int place = 0;
    for (int index = 0; index < int(stops.runs.size()); ++index) {
        const VisualOrder::Run &run = stops.runs[size_t(index)];
        const int runEnd = int(run.start + run.length);
        for (int within = (stopSpacing - place % stopSpacing) % stopSpacing; within < run.length; within += stopSpacing) {
            int position = run.rightToLeft ? runEnd - 1 - within : int(run.start) + within;
            if (!layout->isValidCursorPosition(position))
                position = layout->previousCursorPosition(position);
            // Not a run's first character: Qt places a cursor there at the end of the run before.
            // The next cluster stands for it (a text repeating with the stops' period would
            // otherwise have none).
            if (position <= run.start)
                position = layout->nextCursorPosition(int(run.start));
            // A cluster reaching out of its run (a mark after a change of direction) is no stop.
            if (position <= run.start || position >= runEnd
                || (!stops.positions.empty() && stops.positions.back() == position))
                continue;
            stops.positions.push_back(position);
            stops.xs.push_back(row.cursorToX(position));
            stops.runOfStop.push_back(index);
            stops.clusterAround.emplace_back(layout->previousCursorPosition(position), layout->nextCursorPosition(position));
        }
        place += int(run.length);
    }
    // The xs of the leading edges grow from the left when the row shows the runs as ICU orders
    // them; where Qt orders the row otherwise, the row is left without stops.
    if (!std::is_sorted(stops.xs.begin(), stops.xs.end())) {
        stops.positions.clear();
        stops.xs.clear();
    }
}

const NoteDocumentLayout::RowStops *NoteDocumentLayout::rowStops(const QTextBlock &block) const
{
    if (!block.isValid())
        return nullptr;
    const QTextLayout *layout = block.layout();
    const auto found = m_rowStops.find(layout);
    // A layout laid out again elsewhere (or a new one where an old one was) for other characters
    // is told by its length or its width.
    if (found == m_rowStops.end() || layout->lineCount() != 1 || found->second.length != block.length() - 1
        || found->second.width != layout->lineAt(0).naturalTextWidth())
        return nullptr;
    return &found->second;
}

void NoteDocumentLayout::releaseShapes(QTextLayout *layout)
{
    // A layout lets go of its shapes at the end of a draw when it keeps none; drawing none of
    // its lines (a clip above the first) shapes nothing.
    QImage canvas(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&canvas);
    layout->draw(&painter, QPointF(), {}, QRectF(0, -1e9, 1, 1));
}

void NoteDocumentLayout::releaseShapes()
{
    if (m_shapedWhilePainting.empty())
        return;
    // The paint drew most of them, which let go of their shapes; those it laid out without
    // drawing (rows outside the part repainted, or read to size the scroll range) still hold
    // theirs. Drawing none of a layout's lines (a clip above the first) has it let go without
    // shaping anything again; one that let go already only splits its text into runs once more.
    // Nothing edits the text while a view paints: every layout listed is still its block's.
    QImage canvas(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&canvas);
    const QRectF aboveEveryLine(0, -1e9, 1, 1);
    for (QTextLayout *layout : std::exchange(m_shapedWhilePainting, {}))
        layout->draw(&painter, QPointF(), {}, aboveEveryLine);
}
