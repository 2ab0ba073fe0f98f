#pragma once

// Paints the rows of the sidebar list. A note row: the title with its short date on the first
// line, the format badge in its tint and the snippet on the second, the accent bar and fill of a
// selected row, the hover fill, and the indent of a note under a folder header. Folder and
// date-group headers are drawn as their name or title. Painting only reads the row and the
// texts SidebarListModel keeps, so a row costs the same in a folder of ten notes or of ten
// thousand. Names from disk are drawn as plain text.

#include <QFont>
#include <QFontMetricsF>
#include <QStyledItemDelegate>

class SidebarListModel;

class SidebarItemDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SidebarItemDelegate)

public:
    explicit SidebarItemDelegate(const SidebarListModel *model, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Logical pixels.
    static constexpr qreal noteRowHeight = 48;
    static constexpr qreal rowSpacing = 1;
    static constexpr qreal listInset = 8;
    static constexpr qreal indent = 6;

private:
    void paintNote(QPainter *painter, const QStyleOptionViewItem &option, QRectF area, int row) const;
    void paintFolderHeader(QPainter *painter, const QStyleOptionViewItem &option, QRectF area, int row) const;
    void paintGroupHeader(QPainter *painter, const QStyleOptionViewItem &option, QRectF area, int row) const;

    const SidebarListModel *const m_model;
    const QFont m_titleFont;
    const QFont m_dateFont;
    const QFont m_badgeFont;
    const QFont m_snippetFont;
    const QFont m_folderFont;
    const QFont m_groupFont;
    const QFontMetricsF m_titleMetrics;
    const QFontMetricsF m_dateMetrics;
    const QFontMetricsF m_badgeMetrics;
    const QFontMetricsF m_snippetMetrics;
    const QFontMetricsF m_folderMetrics;
    const QFontMetricsF m_groupMetrics;
};
