#pragma once

// The scrolling list of the sidebar: a QListView over SidebarListModel that turns the mouse
// into clicks and drags the way a sidebar needs them. A click acts on release, and only when no
// drag started; a drag starts once the pointer moved QApplication::startDragDistance() away from
// a note row or a folder header. Drags carry the private type application/x-quillory.sidebar-item
// and no data: what is dragged is kept by the notes model. Only drags that started in this list
// are accepted, so files from a file manager are refused. While a drag moves over the list,
// only the rows whose marker or highlight changes are repainted. The last row carries 40 pixels
// of empty list below it (SidebarItemDelegate), so that there is always room to drop at the end.

#include "SidebarDropTarget.h"

#include <QListView>

class NotesStore;
class SidebarItemDelegate;
class SidebarListModel;

class SidebarListView final : public QListView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SidebarListView)

public:
    SidebarListView(NotesStore *store, SidebarListModel *model, SidebarItemDelegate *delegate, QWidget *parent = nullptr);

    static const QString &mimeType();

    // The row under pos (viewport coordinates); -1 over the end area or below it.
    int rowAt(const QPoint &pos) const;
    // Where a drag at pos (viewport coordinates) would land, whatever is being dragged.
    SidebarDropTarget dropTargetAt(const QPoint &pos) const;
    // Shows the marker or highlight of target, repainting only the rows that change.
    void setDropTarget(const SidebarDropTarget &target);
    const SidebarDropTarget &dropTarget() const;

Q_SIGNALS:
    // A click released on the row it was pressed on, with the modifiers held.
    void rowClicked(int row, Qt::KeyboardModifiers modifiers);
    void contextMenuRequested(int row, const QPoint &globalPos);

protected:
    bool event(QEvent *event) override;
    void dataChanged(const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    bool isOwnDrag(const QDropEvent *event) const;
    void startDragFrom(int row);
    QPixmap dragPixmap(int row) const;
    void autoScrollNear(const QPoint &pos);

    NotesStore *const m_store;
    SidebarListModel *const m_model;
    SidebarItemDelegate *const m_delegate;
    // The row under a left-button press, -1 when none is pending.
    int m_pressRow = -1;
    QPoint m_pressPos;
    bool m_dragStarted = false;
};
