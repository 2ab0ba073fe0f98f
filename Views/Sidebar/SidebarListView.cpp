#include "SidebarListView.h"

#include "SidebarItemDelegate.h"
#include "SidebarListModel.h"
#include "Model/NotesStore.h"
#include "Views/Shared/OverlayScrollBarStyle.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

namespace {
// Within this distance of the top or bottom edge, a drag scrolls the list.
constexpr int dragScrollMargin = 24;
constexpr int dragScrollStep = 12;
} // namespace

SidebarListView::SidebarListView(NotesStore *store, SidebarListModel *model, SidebarItemDelegate *delegate,
                                 QWidget *parent)
    : QListView(parent)
    , m_store(store)
    , m_model(model)
    , m_delegate(delegate)
{
    // Before the rows come: a new style or scroll mode lays out every row again.
    OverlayScrollBarStyle::install(this);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setModel(model);
    setItemDelegate(delegate);
    // The drag and drop of this list are its own, not the item view's (which would move rows of
    // the model).
    setDragDropMode(QAbstractItemView::NoDragDrop);
    setDropIndicatorShown(false);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
}

const QString &SidebarListView::mimeType()
{
    static const QString type = QStringLiteral("application/x-quillory.sidebar-item");
    return type;
}

int SidebarListView::rowAt(const QPoint &pos) const
{
    const QModelIndex index = indexAt(pos);
    if (!index.isValid())
        return -1;
    // The end area is the lower part of the last row.
    if (index.row() == m_model->rowCount() - 1 && pos.y() > visualRect(index).bottom() - SidebarItemDelegate::endAreaHeight)
        return -1;
    return index.row();
}

SidebarDropTarget SidebarListView::dropTargetAt(const QPoint &pos) const
{
    const int row = rowAt(pos);
    if (row < 0)
        return {SidebarDropTarget::listEnd, -1, {}, {}, SidebarDropTarget::below};
    const SidebarRow &item = m_model->row(row);
    switch (item.kind) {
    case SidebarRow::note: {
        const QRect rect = SidebarItemDelegate::contentRect(visualRect(m_model->index(row)), row == m_model->rowCount() - 1);
        const SidebarDropTarget::Edge edge =
            pos.y() - rect.top() < rect.height() * 0.5 ? SidebarDropTarget::above : SidebarDropTarget::below;
        return {SidebarDropTarget::noteRow, row, item.noteID, {}, edge};
    }
    case SidebarRow::folderHeader:
        return {SidebarDropTarget::folderHeader, row, {}, item.text, SidebarDropTarget::below};
    case SidebarRow::groupHeader:
        return {SidebarDropTarget::groupHeader, row, {}, {}, SidebarDropTarget::below};
    }
    return {};
}

const SidebarDropTarget &SidebarListView::dropTarget() const
{
    return m_delegate->dropTarget();
}

void SidebarListView::setDropTarget(const SidebarDropTarget &target)
{
    const SidebarDropTarget previous = m_delegate->dropTarget();
    if (previous == target)
        return;
    m_delegate->setDropTarget(target);
    // A move within the same half of a row changes nothing above; a new row repaints two rows.
    if (previous.row >= 0)
        viewport()->update(visualRect(m_model->index(previous.row)));
    if (target.row >= 0 && target.row != previous.row)
        viewport()->update(visualRect(m_model->index(target.row)));
}

bool SidebarListView::event(QEvent *event)
{
    // Item views repaint every visible row when their window is activated or deactivated, for
    // styles that draw selections apart in an inactive window. The rows draw from the palette
    // alone: when its active and inactive colours are the same, they would come out unchanged,
    // and the repaint would only lengthen the window's first turn and every return to it.
    if ((event->type() == QEvent::WindowActivate || event->type() == QEvent::WindowDeactivate)
        && palette().isEqual(QPalette::Active, QPalette::Inactive))
        return QAbstractScrollArea::event(event);
    return QListView::event(event);
}

void SidebarListView::dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight,
                                  const QList<int> &roles)
{
    // A row's height follows its kind alone, which a change of its contents never changes:
    // QListView would lay out every row again and repaint the whole list for each saved note.
    QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
}

void SidebarListView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QListView::mousePressEvent(event);
        return;
    }
    m_pressRow = rowAt(event->position().toPoint());
    m_pressPos = event->position().toPoint();
    m_dragStarted = false;
    event->accept();
}

void SidebarListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Each click of a double click is a click of its own (a folder folds and unfolds).
    mousePressEvent(event);
}

void SidebarListView::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton) || m_pressRow < 0 || m_dragStarted) {
        QListView::mouseMoveEvent(event);
        return;
    }
    if ((event->position().toPoint() - m_pressPos).manhattanLength() < QApplication::startDragDistance())
        return;
    m_dragStarted = true;
    const int row = m_pressRow;
    m_pressRow = -1;
    startDragFrom(row);
}

void SidebarListView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QListView::mouseReleaseEvent(event);
        return;
    }
    const int pressed = m_pressRow;
    m_pressRow = -1;
    if (m_dragStarted || pressed < 0)
        return;
    if (rowAt(event->position().toPoint()) == pressed)
        Q_EMIT rowClicked(pressed, event->modifiers());
}

void SidebarListView::contextMenuEvent(QContextMenuEvent *event)
{
    if (const int row = rowAt(viewport()->mapFromGlobal(event->globalPos())); row >= 0)
        Q_EMIT contextMenuRequested(row, event->globalPos());
}

void SidebarListView::startDragFrom(int row)
{
    const SidebarRow &item = m_model->row(row);
    switch (item.kind) {
    case SidebarRow::note: {
        const NoteItem *note = m_store->item(item.noteID);
        if (!note)
            return;
        m_store->setDragItem(m_store->dragItem(note));
        break;
    }
    case SidebarRow::folderHeader:
        // A header being renamed keeps its clicks and drags for the text field.
        if (m_store->renamingFolder() == item.text)
            return;
        m_store->setDragItem(SidebarDragItem::makeFolder(item.text));
        break;
    case SidebarRow::groupHeader:
        return;
    }
    auto *drag = new QDrag(this);
    auto *data = new QMimeData;
    data->setData(mimeType(), QByteArray());
    drag->setMimeData(data);
    const QPixmap pixmap = dragPixmap(row);
    drag->setPixmap(pixmap);
    // Beside the pointer rather than under it, so that the row or header it is over stays in
    // sight with its marker.
    drag->setHotSpot(QPoint(-12, -6));
    drag->exec(Qt::MoveAction, Qt::MoveAction);
    setDropTarget({});
}

QPixmap SidebarListView::dragPixmap(int row) const
{
    const QModelIndex index = m_model->index(row);
    QRect rect = SidebarItemDelegate::contentRect(visualRect(index), row == m_model->rowCount() - 1);
    rect.setWidth(rect.width() * 3 / 4);
    const qreal ratio = devicePixelRatioF();
    QPixmap pixmap(rect.size() * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setOpacity(0.85);
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = QRect(QPoint(0, 0), rect.size());
    option.state &= ~QStyle::State_MouseOver;
    m_delegate->paint(&painter, option, index);
    return pixmap;
}

bool SidebarListView::isOwnDrag(const QDropEvent *event) const
{
    return event->source() == this && event->mimeData()->hasFormat(mimeType());
}

void SidebarListView::dragEnterEvent(QDragEnterEvent *event)
{
    if (!isOwnDrag(event)) {
        event->ignore();
        return;
    }
    dragMoveEvent(event);
    // An ignored enter would end the drag's visit to the list: the rows further on may take it.
    event->accept();
}

void SidebarListView::dragMoveEvent(QDragMoveEvent *event)
{
    if (!isOwnDrag(event)) {
        event->ignore();
        return;
    }
    const QPoint pos = event->position().toPoint();
    autoScrollNear(pos);
    const SidebarDropTarget target = dropTargetAt(pos);
    if (target.accepts(*m_store)) {
        setDropTarget(target);
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        setDropTarget({});
        event->ignore();
    }
}

void SidebarListView::dragLeaveEvent(QDragLeaveEvent *event)
{
    setDropTarget({});
    event->accept();
}

void SidebarListView::dropEvent(QDropEvent *event)
{
    setDropTarget({});
    if (!isOwnDrag(event)) {
        event->ignore();
        return;
    }
    if (dropTargetAt(event->position().toPoint()).perform(*m_store)) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void SidebarListView::autoScrollNear(const QPoint &pos)
{
    QScrollBar *bar = verticalScrollBar();
    if (pos.y() < dragScrollMargin)
        bar->setValue(bar->value() - dragScrollStep);
    else if (pos.y() > viewport()->height() - dragScrollMargin)
        bar->setValue(bar->value() + dragScrollStep);
}
