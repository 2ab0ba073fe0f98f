#pragma once

// Paints the rows of the sidebar list. A note row: the title with its short date on the first
// line, the format badge in its tint and the snippet on the second, the accent bar and fill of a
// selected row, the hover fill, and the indent of a note under a folder header. A folder header:
// its disclosure arrow, name and note count on its colour label, with the keyboard cursor's bar
// and fill, hover, and the outline of a rename or a drag over it. A date-group header: its title
// in capitals, tinted while a drag hovers over it. The insertion marker of a drag over a note
// row sits on the row's top or bottom edge. Painting only reads the row and the
// texts SidebarListModel keeps, so a row costs the same in a folder of ten notes or of ten
// thousand. Names from disk are drawn as plain text.

#include <QFont>
#include <QFontMetricsF>
#include <QStyledItemDelegate>

#include "SidebarDropTarget.h"

class NotesStore;
class SidebarListModel;

class SidebarItemDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SidebarItemDelegate)

public:
    SidebarItemDelegate(const SidebarListModel *model, const NotesStore *store, QObject *parent = nullptr);

    // Where a drag in progress would land; the rows it names show the marker or highlight.
    const SidebarDropTarget &dropTarget() const { return m_dropTarget; }
    void setDropTarget(const SidebarDropTarget &target) { m_dropTarget = target; }
    // The folder header's rectangle without the band above it, within a row's rectangle.
    static QRectF folderHeaderRect(const QRect &rowRect);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Logical pixels.
    static constexpr qreal noteRowHeight = 48;
    static constexpr qreal rowSpacing = 1;
    static constexpr qreal listInset = 8;
    static constexpr qreal indent = 6;
    // Empty list below the last row, where a drop lands at the end; part of the last row, so
    // that it is there however long the list is, without a scroll range of its own.
    static constexpr int endAreaHeight = 40;
    // The part of a row's rectangle its content takes.
    static QRect contentRect(const QRect &rowRect, bool isLastRow)
    {
        return isLastRow ? rowRect.adjusted(0, 0, 0, -endAreaHeight) : rowRect;
    }

private:
    void paintNote(QPainter *painter, const QStyleOptionViewItem &option, QRectF area, int row) const;
    void paintFolderHeader(QPainter *painter, const QStyleOptionViewItem &option, QRectF area, int row) const;
    void paintGroupHeader(QPainter *painter, const QStyleOptionViewItem &option, QRectF area, int row) const;
    void paintInsertionLine(QPainter *painter, const QStyleOptionViewItem &option, QRectF area) const;

    const SidebarListModel *const m_model;
    const NotesStore *const m_store;
    SidebarDropTarget m_dropTarget;
    const QFont m_titleFont;
    const QFont m_dateFont;
    const QFont m_badgeFont;
    const QFont m_snippetFont;
    const QFont m_folderFont;
    const QFont m_groupFont;
    const QFont m_countFont;
    const QFontMetricsF m_titleMetrics;
    const QFontMetricsF m_dateMetrics;
    const QFontMetricsF m_badgeMetrics;
    const QFontMetricsF m_snippetMetrics;
    const QFontMetricsF m_folderMetrics;
    const QFontMetricsF m_groupMetrics;
    const QFontMetricsF m_countMetrics;
};
