#include "MarkdownPreview.h"

#include "Model/TextDocumentRetirement.h"
#include "Model/TurnClock.h"

#include "QuilloryCore/Markdown/MarkdownLinks.h"
#include "QuilloryCore/Support/BackgroundPool.h"
#include "Views/Shared/Theme.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextFrame>
#include <QThreadPool>
#include <QMimeData>

// A code block or a table on screen: its frame in viewport coordinates (for a table, its rows
// on screen across the column), and how far its widest line seen so far reaches past the
// column's right edge.
struct MarkdownPreview::Box
{
    int box = -1;
    bool isCode = true;
    QRectF rect;
    bool showsTop = false;
    bool showsBottom = false;
    QString language;
    double overflow = 0;
};

namespace {

// What the page shows for one plan item on screen: a block of the root frame, or a line of one
// for table rows that share a block.
struct Unit
{
    qsizetype item = -1;
    // The item's lines without the margins, in document coordinates.
    QRectF rect;
    QTextBlock block;
};

// Freeing a long page's blocks and their formats held the window 80-210 ms (a list of 19,000
// items) as the preview closed, and part of that at each new page (a zoom step): the page is
// freed on the retirement thread. Its rich-text layout is deleted here first: the layout steps
// through a long page on timers of its own, which only this thread may stop, and deleting it
// frees nothing per block. Giving the page a layout without timers instead
// (QTextDocument::setDocumentLayout) freed every block's lines here, 50-56 ms for that list.
// The page must be no editor's any more: nothing asks it for its layout again, its end included.
void retirePage(QTextDocument *page)
{
    page->setParent(nullptr);
    // Not documentLayout(), which would make a layout for a page that has none.
    delete page->findChild<QAbstractTextDocumentLayout *>(QString(), Qt::FindDirectChildrenOnly);
    TextDocumentRetirement::retire(page);
}

// A long text's plan, its items and their runs, took the window 12-20 ms to free (1 MB of prose)
// as the preview closed or another note's page took its place: it is freed on the pool. The
// page's writer, which shares it, must have let go of it already.
void letGoOfPlan(std::shared_ptr<const MarkdownPagePlan> plan)
{
    if (plan && plan->items.size() >= 1000)
        BackgroundPool::instance()->start([plan = std::move(plan)]() mutable { plan.reset(); });
}

} // namespace

MarkdownPreview::MarkdownPreview(QWidget *parent)
    : QTextBrowser(parent)
{
    setObjectName(QStringLiteral("markdownPreview"));
    setFrameShape(QFrame::NoFrame);
    // Links are followed here, never by the browser itself.
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setUndoRedoEnabled(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The page never scrolls sideways: a code line longer than the column scrolls inside its
    // own block. The document still reports the long line's width, so the range is held at 0.
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int maximum) {
        if (maximum != 0)
            horizontalScrollBar()->setRange(0, 0);
    });
    connect(this, &QTextBrowser::anchorClicked, this, &MarkdownPreview::followLink);
    m_writeTimer = new QTimer(this);
    m_writeTimer->setSingleShot(true);
    m_writeTimer->setInterval(0);
    connect(m_writeTimer, &QTimer::timeout, this, &MarkdownPreview::writeMore);
    m_retireTimer = new QTimer(this);
    m_retireTimer->setSingleShot(true);
    m_retireTimer->setInterval(0);
    connect(m_retireTimer, &QTimer::timeout, this, &MarkdownPreview::retireOldPages);
    updateMargins(document());
}

MarkdownPreview::~MarkdownPreview()
{
    // The writer holds a cursor into the page: it goes first, here.
    m_writer.reset();
    letGoOfPlan(std::move(m_plan));
    retireOldPages();
    QTextDocument *const page = document();
    if (page->parent() != this)
        return;
    // Not this editor's child any more, which it would delete; it lets go of the page (its
    // cursor, the layout's signals) for an empty one.
    page->setParent(nullptr);
    setDocument(nullptr);
    retirePage(page);
}

void MarkdownPreview::retireOldPages()
{
    // Counted against the wait it holds: a piece written after it in the same turn waits.
    TurnClock::spent();
    for (QTextDocument *page : std::as_const(m_oldPages))
        retirePage(page);
    m_oldPages.clear();
}

void MarkdownPreview::setText(const QString &text)
{
    if (m_hasText && text == m_text)
        return;
    m_text = text;
    m_hasText = true;
    ++m_parseCount;
    startPlan();
}

void MarkdownPreview::setBaseSize(double baseSize)
{
    if (baseSize == m_baseSize)
        return;
    m_baseSize = baseSize;
    if (m_plan)
        rebuild();
}

void MarkdownPreview::startPlan()
{
    m_planning.cancel();
    if (m_text.size() <= immediatePlanLimit) {
        m_isPartialPlan = false;
        std::shared_ptr<const MarkdownPagePlan> previous = std::exchange(m_plan, MarkdownPagePlan::make(m_text));
        rebuild();
        letGoOfPlan(std::move(previous));
        return;
    }
    // Until the whole text's plan is ready, a first page shows the text's beginning, cut at a
    // blank line, when there is no page to keep showing.
    if (!m_plan) {
        qsizetype cut = m_text.lastIndexOf(QStringLiteral("\n\n"), firstPageLength);
        if (cut <= 0)
            cut = firstPageLength;
        m_plan = MarkdownPagePlan::make(m_text.first(cut));
        m_isPartialPlan = true;
        rebuild();
    }
    m_planning.start(
        [text = m_text](const BackgroundWork::Token &token) { return MarkdownPagePlan::make(text, token.flag()); },
        [this](std::shared_ptr<const MarkdownPagePlan> plan) { deliver(std::move(plan)); });
}

void MarkdownPreview::deliver(std::shared_ptr<const MarkdownPagePlan> plan)
{
    std::shared_ptr<const MarkdownPagePlan> previous = std::exchange(m_plan, std::move(plan));
    // The whole page takes the place of its beginning where the reader is.
    const int scrolled = m_isPartialPlan ? verticalScrollBar()->value() : 0;
    m_isPartialPlan = false;
    rebuild();
    letGoOfPlan(std::move(previous));
    while (scrolled > verticalScrollBar()->maximum() && writeStep()) {
    }
    verticalScrollBar()->setValue(scrolled);
}

void MarkdownPreview::rebuild()
{
    m_rebuilding = true;
    m_writeTimer->stop();
    // The new page is laid out at the current width from its start.
    m_relayoutFrom = -1;
    m_relayoutTarget = -1;
    m_sidewaysScroll.clear();
    // The text layout draws rulers (the lines under headings and between sections) in the
    // palette's dark colour, which a dark palette makes as dark as the page.
    QPalette colours = palette();
    colours.setColor(QPalette::Dark, Theme::separator().resolved(colours));
    setPalette(colours);
    // A page's first piece is written into a document of its own before it is shown: written
    // into the shown one, the old page's layout would be redone first.
    auto *page = new QTextDocument(this);
    m_writer = std::make_unique<MarkdownDocument::Writer>(page, m_plan, m_baseSize, palette());
    // The editor frees only pages of its own making: a page of this preview stayed its child
    // until the preview closed, each zoom step keeping one more, all freed then at once (360 ms
    // after six steps).
    QTextDocument *const previous = document()->parent() == this ? document() : nullptr;
    // After the writer has emptied the page, which gives it a new root frame.
    updateMargins(page);
    // A screen's worth, unless this wait has spent its share already (a second zoom step
    // among the same keys): the rest follows in later turns.
    TurnClock::spent();
    qsizetype cost = 0;
    do {
        m_writer->write(std::min(pieceBudget, stepBudget - cost));
        cost += m_writer->lastCost();
    } while (!m_writer->isDone() && cost < stepBudget && TurnClock::spent() < turnBudget);
    m_lastStepCost = cost;
    setDocument(page);
    if (previous) {
        // In a turn of its own: not on top of the new page's first piece.
        m_oldPages.append(previous);
        m_retireTimer->start();
    }
    m_rebuilding = false;
    if (!m_writer->isDone())
        m_writeTimer->start();
    scrollToPendingAnchor();
    Q_EMIT pageStarted();
}

bool MarkdownPreview::writeStep()
{
    // Writing more before the page is laid out again would lay it out to its end at once.
    m_lastStepCost = 0;
    if (m_relayoutFrom >= 0)
        return relayoutStep() || (m_writer && !m_writer->isDone());
    return writePiece(stepBudget);
}

bool MarkdownPreview::writePiece(qsizetype budget)
{
    if (!m_writer || m_writer->isDone())
        return false;
    const bool done = m_writer->write(budget);
    m_lastStepCost = m_writer->lastCost();
    // Lays the piece out now: left to Qt, the layout of a page that grows falls behind and
    // then catches up in steps that double up to 200,000 characters at once.
    document()->documentLayout()->blockBoundingRect(document()->lastBlock());
    scrollToPendingAnchor();
    return !done;
}

void MarkdownPreview::writeMore()
{
    if (m_relayoutFrom >= 0) {
        if (writeStep())
            m_writeTimer->start();
        return;
    }
    // Zero timers due together run in one wait: a piece after an old page's freeing, or after
    // another budget's work, would add to it. Such a turn writes nothing, once: the next one is
    // the page's own.
    if (TurnClock::spent() >= turnBudget && !std::exchange(m_yieldedTurn, true)) {
        m_writeTimer->start();
        return;
    }
    m_yieldedTurn = false;
    bool more = false;
    do
        more = writePiece(pieceBudget);
    while (more && TurnClock::spent() < turnBudget);
    if (more)
        m_writeTimer->start();
}

void MarkdownPreview::completePage()
{
    m_writeTimer->stop();
    while (writeStep()) {
    }
}

bool MarkdownPreview::isPageComplete() const
{
    return !m_planning.isRunning() && m_relayoutFrom < 0 && (!m_writer || m_writer->isDone());
}

void MarkdownPreview::startRelayout()
{
    // The text at the top of the view, found in the layout at the old width.
    if (m_relayoutTarget < 0)
        m_relayoutTarget = verticalScrollBar()->value() > 0 ? cursorForPosition(QPoint(0, 0)).position() : 0;
    m_relayoutFrom = 0;
    QTextDocument *page = document();
    page->documentLayout()->installEventFilter(this);
    page->setPageSize(QSizeF(viewport()->width(), -1));
    updateMargins(page);
    if (isVisible())
        m_writeTimer->start();
}

bool MarkdownPreview::relayoutStep()
{
    if (m_relayoutFrom < 0)
        return false;
    QTextDocument *page = document();
    QAbstractTextDocumentLayout *layout = page->documentLayout();
    const QTextBlock block = page->findBlock(int(std::min<qsizetype>(m_relayoutFrom + relayoutBudget, page->characterCount() - 1)));
    const QRectF reached = layout->blockBoundingRect(block);
    m_relayoutFrom = block.next().isValid() ? block.next().position() : -1;
    // The scroll range follows the layout (Qt's own report of it waits with its steps).
    Q_EMIT layout->documentSizeChanged(QSizeF(page->pageSize().width(), reached.bottom() + verticalPadding));
    // The text that was on show goes back to the top once a screen below it is laid out.
    if (m_relayoutTarget >= 0 && (m_relayoutFrom < 0 || m_relayoutFrom > m_relayoutTarget)) {
        const QTextBlock target = page->findBlock(int(m_relayoutTarget));
        double top = layout->blockBoundingRect(target).top();
        if (const QTextLayout *lines = target.layout()) {
            if (const QTextLine line = lines->lineForTextPosition(int(m_relayoutTarget - target.position())); line.isValid())
                top += line.y();
        }
        if (m_relayoutFrom < 0 || reached.bottom() - top >= viewport()->height()) {
            m_relayoutTarget = -1;
            verticalScrollBar()->setValue(int(top));
            viewport()->update();
        }
    }
    return m_relayoutFrom >= 0;
}

const MarkdownDocument::Anchors &MarkdownPreview::anchors() const
{
    static const MarkdownDocument::Anchors none;
    return m_writer ? m_writer->anchors() : none;
}

void MarkdownPreview::followLink(const QUrl &url)
{
    const MarkdownLinks::Target target = MarkdownLinks::target(url);
    if (const auto *anchor = std::get_if<MarkdownLinks::Anchor>(&target)) {
        // A heading further down than the page has been written so far is scrolled to once
        // it is written.
        if (m_writer && !anchors().contains(anchor->slug) && m_writer->headingItem(anchor->slug))
            m_pendingAnchor = anchor->slug;
        else
            m_pendingAnchor.clear();
        const auto found = anchors().constFind(anchor->slug);
        if (found == anchors().cend())
            return;
        const QTextBlock block = document()->findBlockByNumber(*found);
        const QRectF rect = document()->documentLayout()->blockBoundingRect(block);
        verticalScrollBar()->setValue(int(rect.top()));
        return;
    }
    Q_EMIT openLinkRequested(url);
}

void MarkdownPreview::scrollToPendingAnchor()
{
    if (m_pendingAnchor.isEmpty() || !anchors().contains(m_pendingAnchor))
        return;
    const QString slug = std::exchange(m_pendingAnchor, QString());
    followLink(QUrl(u'#' + slug));
}

void MarkdownPreview::resizeEvent(QResizeEvent *event)
{
    if (event->oldSize().width() == event->size().width() || document()->characterCount() <= relayoutLimit) {
        QTextBrowser::resizeEvent(event);
        updateMargins(document());
        return;
    }
    // The text editor's own relayout would lay the page out at once down to the view.
    QAbstractScrollArea::resizeEvent(event);
    startRelayout();
}

void MarkdownPreview::showEvent(QShowEvent *event)
{
    QTextBrowser::showEvent(event);
    if (!isPageComplete() && !isPlanning())
        m_writeTimer->start();
}

void MarkdownPreview::hideEvent(QHideEvent *event)
{
    QTextBrowser::hideEvent(event);
    // A page out of sight waits to be written until it is shown again.
    m_writeTimer->stop();
}

bool MarkdownPreview::eventFilter(QObject *watched, QEvent *event)
{
    // While the page is laid out again in bounded steps, Qt's own layout steps wait: they grow
    // to 200,000 characters at once.
    if (m_relayoutFrom >= 0 && event->type() == QEvent::Timer && watched == document()->documentLayout())
        return true;
    return QTextBrowser::eventFilter(watched, event);
}

void MarkdownPreview::changeEvent(QEvent *event)
{
    QTextBrowser::changeEvent(event);
    // Colours are written into the page: a new appearance needs a new page.
    if (event->type() == QEvent::PaletteChange && m_plan && !m_rebuilding)
        rebuild();
}

void MarkdownPreview::updateMargins(QTextDocument *page)
{
    // The column is at most maxColumnWidth wide and centred in what is left.
    const int width = viewport()->width();
    const double side = std::max<double>(horizontalPadding, (width - maxColumnWidth) / 2.0);
    QTextFrame *root = page->rootFrame();
    QTextFrameFormat format = root->frameFormat();
    if (format.leftMargin() == side && format.topMargin() == verticalPadding)
        return;
    format.setLeftMargin(side);
    format.setRightMargin(side);
    format.setTopMargin(verticalPadding);
    format.setBottomMargin(verticalPadding);
    // A new format of the root frame lays the whole page out again at once, however long; with
    // no page size the layout only drops its lines, and the page size given back lays the page
    // out again lazily, in steps.
    const QSizeF size = page->pageSize();
    page->setPageSize(QSizeF(0, 0));
    root->setFrameFormat(format);
    page->setPageSize(size);
}

namespace {

// The plan items on screen, top to bottom, from the first block at the top of the viewport.
QList<Unit> unitsIn(QTextDocument *document, const QTextBlock &first, double top, double bottom)
{
    QList<Unit> units;
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        const QRectF rect = layout->blockBoundingRect(block);
        if (rect.top() > bottom)
            break;
        const std::optional<int> item = MarkdownDocument::itemOf(block);
        if (!item.has_value() || rect.bottom() < top)
            continue;
        const int count = MarkdownDocument::itemCount(block);
        const QTextLayout *lines = block.layout();
        if (count == 1 || !lines || lines->lineCount() != count) {
            units.append({*item, rect, block});
            continue;
        }
        // Rows that share a block: a unit per line.
        for (int line = 0; line < count; ++line) {
            const QTextLine row = lines->lineAt(line);
            const QRectF rowRect(rect.left(), rect.top() + row.y(), rect.width(), row.height());
            if (rowRect.top() > bottom)
                break;
            if (rowRect.bottom() >= top)
                units.append({*item + line, rowRect, block});
        }
    }
    return units;
}

// The plan items on screen in a preview.
QList<Unit> visibleUnits(const MarkdownPreview &preview, qsizetype laidOutTo)
{
    const double top = preview.verticalScrollBar()->value();
    const double bottom = top + preview.viewport()->height();
    // The last block that begins above the viewport's top, by bisection, so that finding it
    // costs the same anywhere on a long page. While the page is laid out again after a width
    // change (up to laidOutTo), only blocks laid out are asked for their place: asking for one
    // further down lays the page out down to it at once, half the page at the first guess
    // (265-316 ms for a list of 19,000 items at each resize).
    QTextDocument *document = preview.document();
    QAbstractTextDocumentLayout *layout = document->documentLayout();
    int low = 0;
    int high = document->blockCount() - 1;
    if (laidOutTo >= 0)
        high = std::clamp(document->findBlock(int(laidOutTo)).blockNumber() - 1, 0, high);
    while (low < high) {
        const int middle = (low + high + 1) / 2;
        if (layout->blockBoundingRect(document->findBlockByNumber(middle)).top() <= top)
            low = middle;
        else
            high = middle - 1;
    }
    QList<Unit> units = unitsIn(document, document->findBlockByNumber(low), top, bottom);
    units.removeIf([&preview](const Unit &unit) { return unit.item >= preview.plan()->items.size(); });
    return units;
}

} // namespace

QList<MarkdownPreview::Box> MarkdownPreview::visibleBoxes() const
{
    QList<Box> boxes;
    if (!m_plan)
        return boxes;
    const double top = verticalScrollBar()->value();
    const QTextFrameFormat root = document()->rootFrame()->frameFormat();
    const double columnLeft = root.leftMargin();
    const double columnRight = document()->textWidth() - root.rightMargin();
    const QFontMetricsF metrics(Theme::font(m_baseSize));
    for (const Unit &unit : visibleUnits(*this, m_relayoutFrom)) {
        const MarkdownPageItem &item = m_plan->items.at(unit.item);
        const bool isCode = item.kind == MarkdownPageItem::Kind::code;
        if (!isCode && item.kind != MarkdownPageItem::Kind::tableRow)
            continue;
        const double indent = MarkdownDocument::Geometry::of(item.levels, m_baseSize, metrics).starts.last();
        double lineTop = unit.rect.top();
        double lineBottom = unit.rect.bottom();
        double overflow = 0;
        if (isCode) {
            lineTop -= item.firstCodeLine ? MarkdownDocument::codePaddingY : 0;
            lineBottom += item.lastCodeLine ? MarkdownDocument::codePaddingY : 0;
            double widest = 0;
            if (const QTextLayout *lines = unit.block.layout()) {
                for (int i = 0; i < lines->lineCount(); ++i)
                    widest = std::max(widest, lines->lineAt(i).naturalTextWidth());
            }
            overflow = unit.rect.left() + widest + MarkdownDocument::codePaddingX - columnRight;
        } else {
            const int edges = unit.block.blockFormat().intProperty(MarkdownDocument::rowEdgesProperty);
            lineTop -= edges & MarkdownDocument::rowTop ? MarkdownDocument::cellPaddingY : 0;
            lineBottom += edges & MarkdownDocument::rowBottom ? MarkdownDocument::cellPaddingY : 0;
            if (const MarkdownDocument::TableColumns *columns = m_writer ? m_writer->tableColumns(item.box) : nullptr)
                overflow = columnLeft + indent + columns->width() + 1 - columnRight;
        }
        if (boxes.isEmpty() || boxes.last().box != item.box) {
            Box box;
            box.box = item.box;
            box.isCode = isCode;
            box.rect = QRectF(QPointF(columnLeft + indent, lineTop), QPointF(columnRight, lineBottom));
            box.showsTop = isCode ? item.firstCodeLine
                                  : item.tableRow == 0
                                            && unit.block.blockFormat().intProperty(MarkdownDocument::rowEdgesProperty)
                                                       & MarkdownDocument::rowTop;
            box.language = item.language;
            boxes.append(box);
        }
        Box &box = boxes.last();
        box.rect.setBottom(lineBottom);
        box.showsBottom = isCode ? item.lastCodeLine
                                 : unit.block.blockFormat().intProperty(MarkdownDocument::rowEdgesProperty)
                                           & MarkdownDocument::rowBottom;
        box.overflow = std::max(box.overflow, overflow);
    }
    for (Box &box : boxes)
        box.rect.translate(0, -top);
    return boxes;
}

std::optional<MarkdownPreview::Box> MarkdownPreview::boxAt(const QPointF &point) const
{
    for (const Box &box : visibleBoxes()) {
        if (box.rect.contains(point))
            return box;
    }
    return std::nullopt;
}

void MarkdownPreview::paintEvent(QPaintEvent *event)
{
    // Until the text that was on show is laid out again, drawing the page would lay it out at
    // once down to the view.
    if (m_relayoutTarget >= 0) {
        QPainter(viewport()).fillRect(event->rect(), palette().base());
        return;
    }
    if (!m_plan) {
        QTextBrowser::paintEvent(event);
        return;
    }
    QPainter painter(viewport());
    paintDecorations(painter, true);

    const int top = verticalScrollBar()->value();
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette = palette();
    context.cursorPosition = -1;
    if (textCursor().hasSelection()) {
        QAbstractTextDocumentLayout::Selection selection;
        selection.cursor = textCursor();
        const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
        selection.format.setBackground(palette().brush(group, QPalette::Highlight));
        selection.format.setForeground(palette().brush(group, QPalette::HighlightedText));
        context.selections.append(selection);
    }
    const QList<Box> boxes = visibleBoxes();
    // The page outside the code blocks' and tables' rows; a line longer than its block is cut at
    // the column's edge, and a block scrolled sideways is drawn shifted, each within its own frame.
    QRegion outside = event->region();
    for (const Box &box : boxes)
        outside -= QRect(0, int(std::floor(box.rect.top())), viewport()->width(), int(std::ceil(box.rect.height())) + 1);
    painter.save();
    painter.setClipRegion(outside);
    painter.translate(0, -top);
    context.clip = QRectF(event->rect()).translated(0, top);
    document()->documentLayout()->draw(&painter, context);
    painter.restore();
    for (const Box &box : boxes) {
        const double scroll = std::clamp(m_sidewaysScroll.value(box.box), 0.0, std::max(0.0, box.overflow));
        painter.save();
        // A table's grid lines lie on its frame's edges: its clip keeps them.
        painter.setClipRect(box.isCode ? box.rect.adjusted(0.5, 0.5, -0.5, -0.5) : box.rect.adjusted(-1, -1, 1, 1));
        painter.translate(-scroll, -top);
        context.clip = box.rect.translated(scroll, top);
        document()->documentLayout()->draw(&painter, context);
        painter.restore();
    }
    paintDecorations(painter, false);
}

void MarkdownPreview::paintDecorations(QPainter &painter, bool underText)
{
    const QList<Box> boxes = visibleBoxes();
    const QPalette &colours = palette();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // A block cut by the viewport's edge keeps its corners out of sight.
    const auto frameOf = [](const Box &box) {
        return box.rect.adjusted(0, box.showsTop ? 0 : -8, 0, box.showsBottom ? 0 : 8);
    };
    if (underText) {
        for (const Box &box : boxes) {
            if (!box.isCode)
                continue;
            QPainterPath path;
            path.addRoundedRect(frameOf(box), 6, 6);
            painter.fillPath(path, Theme::subtleFill().resolved(colours));
        }
        painter.restore();
        paintTableGrids(painter, boxes);
        return;
    }
    for (const Box &box : boxes) {
        if (!box.isCode)
            continue;
        QPainterPath path;
        path.addRoundedRect(frameOf(box).adjusted(0.25, 0.25, -0.25, -0.25), 6, 6);
        painter.setPen(QPen(Theme::separator().resolved(colours), 0.5));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
        if (box.showsTop && !box.language.isEmpty()) {
            const QFont font = Theme::monospacedFont(9.5);
            const QFontMetricsF metrics(font);
            painter.setFont(font);
            painter.setPen(Theme::tertiaryText().resolved(colours));
            const double width = metrics.horizontalAdvance(box.language);
            // Over the code, on the block's own fill so that a long first line does not run
            // through it.
            painter.fillRect(QRectF(box.rect.right() - 9 - width, box.rect.top() + 3, width + 6, metrics.height() + 6),
                             Theme::subtleFill().resolved(colours));
            painter.drawText(QPointF(box.rect.right() - 6 - width, box.rect.top() + 6 + metrics.ascent()), box.language);
        }
    }

    const double top = verticalScrollBar()->value();
    const double columnLeft = document()->rootFrame()->frameFormat().leftMargin();
    const QColor bar = Theme::secondaryText().withOpacity(0.7).resolved(colours);
    const QColor secondary = Theme::secondaryText().resolved(colours);
    const QColor accent = Theme::accentDot().resolved(colours);
    const QFontMetricsF metrics(Theme::font(m_baseSize));
    // The bottom of the unit above: a quote's bar runs on from there through the space between
    // its lines.
    std::optional<double> above;
    for (const Unit &unit : visibleUnits(*this, m_relayoutFrom)) {
        const MarkdownPageItem &item = m_plan->items.at(unit.item);
        const std::optional<double> previousBottom = std::exchange(above, unit.rect.bottom());
        if (item.levels.isEmpty())
            continue;
        const MarkdownDocument::Geometry geometry = MarkdownDocument::Geometry::of(item.levels, m_baseSize, metrics);
        // The item's own room: its padding inside a code frame, and the gap above it unless it
        // begins the quote.
        const double padTop = item.firstCodeLine ? MarkdownDocument::codePaddingY : 0;
        const double padBottom = item.lastCodeLine ? MarkdownDocument::codePaddingY : 0;
        const double gap = item.gap * m_baseSize
                           + (item.kind == MarkdownPageItem::Kind::rule ? 0.4 * m_baseSize : 0);
        const double unitBottom = unit.rect.bottom() + padBottom
                                  + (item.kind == MarkdownPageItem::Kind::rule ? 0.4 * m_baseSize : 0);
        for (qsizetype level = 0; level < item.levels.size(); ++level) {
            if (!item.levels.at(level).isQuote)
                continue;
            const bool starts = item.quoteStarts & (1u << level);
            const double from = starts ? unit.rect.top() - padTop
                                : std::min(unit.rect.top() - padTop - gap, previousBottom.value_or(unit.rect.top() - padTop - gap - m_baseSize));
            const double x = columnLeft + geometry.starts.at(level);
            painter.fillRect(QRectF(x, from - top, MarkdownDocument::quoteBarWidth, unitBottom - from), bar);
        }
        for (const MarkdownPageMarker &marker : item.markers) {
            if (marker.level >= geometry.markerRights.size())
                continue;
            const QFont font = Theme::font(m_baseSize, marker.style == MarkdownPageMarker::Style::plain ? QFont::Normal
                                                                                                       : QFont::Light);
            const QFontMetricsF markerMetrics(font);
            double baseline = unit.rect.top() + markerMetrics.ascent();
            if (unit.block.layout() && unit.block.layout()->lineCount() > 0) {
                const QTextLine line = unit.block.layout()->lineAt(0);
                baseline = unit.rect.top() + line.y() + line.ascent();
            }
            painter.setFont(font);
            painter.setPen(marker.style == MarkdownPageMarker::Style::doneTask ? accent : secondary);
            const double right = columnLeft + geometry.markerRights.at(marker.level);
            painter.drawText(QPointF(right - markerMetrics.horizontalAdvance(marker.text), baseline - top), marker.text);
        }
    }
    painter.restore();
}

void MarkdownPreview::wheelEvent(QWheelEvent *event)
{
    const QPoint delta = event->angleDelta();
    const int sideways = delta.x() != 0 ? delta.x() : (event->modifiers() & Qt::ShiftModifier) ? delta.y() : 0;
    if (sideways != 0) {
        if (const std::optional<Box> box = boxAt(event->position()); box && box->overflow > 0) {
            double &scroll = m_sidewaysScroll[box->box];
            scroll = std::clamp(scroll - sideways / 2.0, 0.0, box->overflow);
            viewport()->update();
            event->accept();
            return;
        }
    }
    QTextBrowser::wheelEvent(event);
}

std::unique_ptr<QMouseEvent> MarkdownPreview::boxAdjusted(QMouseEvent *event) const
{
    const double scroll = m_pressedBox >= 0 ? m_sidewaysScroll.value(m_pressedBox) : 0;
    if (scroll == 0)
        return nullptr;
    const QPointF position = event->position() + QPointF(scroll, 0);
    return std::make_unique<QMouseEvent>(event->type(), position, event->scenePosition(), event->globalPosition(),
                                         event->button(), event->buttons(), event->modifiers(), event->pointingDevice());
}

void MarkdownPreview::mousePressEvent(QMouseEvent *event)
{
    const std::optional<Box> box = boxAt(event->position());
    m_pressedBox = box ? box->box : -1;
    const std::unique_ptr<QMouseEvent> moved = boxAdjusted(event);
    QTextBrowser::mousePressEvent(moved ? moved.get() : event);
}

void MarkdownPreview::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton)) {
        const std::optional<Box> box = boxAt(event->position());
        m_pressedBox = box ? box->box : -1;
    }
    const std::unique_ptr<QMouseEvent> moved = boxAdjusted(event);
    QTextBrowser::mouseMoveEvent(moved ? moved.get() : event);
}

void MarkdownPreview::mouseReleaseEvent(QMouseEvent *event)
{
    const std::unique_ptr<QMouseEvent> moved = boxAdjusted(event);
    QTextBrowser::mouseReleaseEvent(moved ? moved.get() : event);
}

void MarkdownPreview::mouseDoubleClickEvent(QMouseEvent *event)
{
    const std::optional<Box> box = boxAt(event->position());
    m_pressedBox = box ? box->box : -1;
    const std::unique_ptr<QMouseEvent> moved = boxAdjusted(event);
    QTextBrowser::mouseDoubleClickEvent(moved ? moved.get() : event);
}

void MarkdownPreview::paintTableGrids(QPainter &painter, const QList<Box> &boxes)
{
    const QPalette &colours = palette();
    const double top = verticalScrollBar()->value();
    const double columnLeft = document()->rootFrame()->frameFormat().leftMargin();
    const QFontMetricsF metrics(Theme::font(m_baseSize));
    const QList<Unit> units = visibleUnits(*this, m_relayoutFrom);
    painter.save();
    painter.setPen(QPen(Theme::separator().resolved(colours), 1));
    for (const Box &box : boxes) {
        const MarkdownDocument::TableColumns *columns = box.isCode ? nullptr : m_writer->tableColumns(box.box);
        if (!columns)
            continue;
        const double scroll = std::clamp(m_sidewaysScroll.value(box.box), 0.0, std::max(0.0, box.overflow));
        painter.save();
        painter.setClipRect(box.rect.adjusted(-1, -1, 1, 1));
        for (const Unit &unit : units) {
            const MarkdownPageItem &item = m_plan->items.at(unit.item);
            if (item.kind != MarkdownPageItem::Kind::tableRow || item.box != box.box)
                continue;
            const double left = columnLeft + MarkdownDocument::Geometry::of(item.levels, m_baseSize, metrics).starts.last()
                                - scroll;
            const int edges = unit.block.blockFormat().intProperty(MarkdownDocument::rowEdgesProperty);
            const bool startsRow = edges & MarkdownDocument::rowTop;
            const bool endsRow = edges & MarkdownDocument::rowBottom;
            const double rowTop = unit.rect.top() - (startsRow ? MarkdownDocument::cellPaddingY : 0) - top;
            const double rowBottom = unit.rect.bottom() + (endsRow ? MarkdownDocument::cellPaddingY : 0) - top;
            // Lines on pixel centres stay one pixel wide.
            const auto crisp = [](double at) { return std::floor(at) + 0.5; };
            if (item.tableRow == 0)
                painter.fillRect(QRectF(left, rowTop, columns->width(), rowBottom - rowTop),
                                 Theme::subtleFill().resolved(colours));
            if (startsRow)
                painter.drawLine(QPointF(left, crisp(rowTop)), QPointF(left + columns->width(), crisp(rowTop)));
            if (endsRow)
                painter.drawLine(QPointF(left, crisp(rowBottom)), QPointF(left + columns->width(), crisp(rowBottom)));
            for (double edge : columns->edges) {
                const double x = crisp(left + std::min(edge, columns->width() - 0.5));
                painter.drawLine(QPointF(x, rowTop), QPointF(x, rowBottom));
            }
        }
        painter.restore();
    }
    painter.restore();
}

QMimeData *MarkdownPreview::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    if (!m_plan || !cursor.hasSelection())
        return QTextBrowser::createMimeDataFromSelection();
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    const QTextBlock first = document()->findBlock(start);
    const QTextBlock last = document()->findBlock(end);
    const auto itemOf = [this](const QTextBlock &block) -> const MarkdownPageItem * {
        const std::optional<int> index = MarkdownDocument::itemOf(block);
        return index.has_value() && *index < m_plan->items.size() ? &m_plan->items.at(*index) : nullptr;
    };
    // A selection across table rows copies their whole cells, a tab between cells and a line per
    // row, however the rows were broken into lines on the page.
    QStringList lines;
    const MarkdownPageItem *row = nullptr;
    // A row's item is written as a block per line: its cells are taken once.
    const MarkdownPageItem *taken = nullptr;
    QStringList cells;
    const auto endRow = [&] {
        if (row)
            lines.append(cells.join(u'\t'));
        row = nullptr;
    };
    const auto takeRow = [&](const MarkdownPageItem *item) {
        if (!row || row->box != item->box || row->tableRow != item->tableRow) {
            endRow();
            row = item;
            cells = QStringList(item->cells.size());
        }
        if (std::exchange(taken, item) != item) {
            for (qsizetype column = 0; column < item->cells.size(); ++column) {
                for (const MarkdownPageRun &run : item->cells.at(column))
                    cells[column] += run.text;
            }
        }
    };
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        const MarkdownPageItem *item = itemOf(block);
        const int from = std::max(start, block.position()) - block.position();
        const int to = std::min(end, block.position() + block.length() - 1) - block.position();
        // Rows that share a block, a line each: the lines the selection touches.
        int firstLine = 0;
        int lastLine = 0;
        if (item && MarkdownDocument::itemCount(block) > 1) {
            const QString text = block.text();
            firstLine = int(QStringView(text).first(from).count(QChar::LineSeparator));
            lastLine = int(QStringView(text).first(std::max(from, to)).count(QChar::LineSeparator));
        }
        if (item && item->kind == MarkdownPageItem::Kind::tableRow && (first != last || firstLine != lastLine)) {
            for (int line = firstLine; line <= lastLine; ++line) {
                if (*MarkdownDocument::itemOf(block) + line < m_plan->items.size())
                    takeRow(&m_plan->items.at(*MarkdownDocument::itemOf(block) + line));
            }
        } else {
            endRow();
            QString text = block.text().mid(from, std::max(0, to - from));
            // Within one line of a row: the cells' text as selected, without the tab that begins it.
            if (item && item->kind == MarkdownPageItem::Kind::tableRow && text.startsWith(u'\t'))
                text.remove(0, 1);
            lines.append(text);
        }
        if (block == last)
            break;
    }
    endRow();
    auto *data = new QMimeData;
    data->setText(lines.join(u'\n'));
    return data;
}
