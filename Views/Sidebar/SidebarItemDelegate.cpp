#include "SidebarItemDelegate.h"

#include "SidebarListModel.h"
#include "Views/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace {

constexpr ThemeColor primary = ThemeColor::paletteRole(QPalette::WindowText);
constexpr ThemeColor secondary = ThemeColor::paletteRole(QPalette::WindowText, 0.5);
constexpr ThemeColor tertiary = ThemeColor::paletteRole(QPalette::WindowText, 0.35);

constexpr qreal cornerRadius = 7;
constexpr qreal barWidth = 2.5;
constexpr qreal barInset = 9;
// Around a note's two lines of text.
constexpr qreal textLeading = 9;
constexpr qreal textTrailing = 10;
constexpr qreal lineSpacing = 3;
constexpr qreal itemSpacing = 6;
// Between the title and the date: the item spacing on both sides of a spacer of at least 4.
constexpr qreal titleDateGap = itemSpacing + 4 + itemSpacing;

// Folder header: the empty band above it, then the padding around the name.
constexpr qreal folderBand = 4;
constexpr qreal folderPaddingLeading = 11.5;
constexpr qreal folderPaddingTrailing = 8;
constexpr qreal folderPaddingVertical = 7;
// Group header padding.
constexpr qreal groupPaddingHorizontal = 12;
constexpr qreal groupPaddingTop = 14;
constexpr qreal groupPaddingBottom = 5;

void fillRounded(QPainter *painter, const QRectF &rect, qreal radius, const QColor &color)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter->fillPath(path, color);
}

QFont groupFont()
{
    QFont font = Theme::font(9.5, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.7);
    return font;
}

} // namespace

SidebarItemDelegate::SidebarItemDelegate(const SidebarListModel *model, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_model(model)
    , m_titleFont(Theme::sidebarTitle())
    , m_dateFont(Theme::font(10))
    , m_badgeFont(Theme::monospacedFont(8.5, QFont::DemiBold))
    , m_snippetFont(Theme::sidebarDetail())
    , m_folderFont(Theme::font(13.5, QFont::DemiBold))
    , m_groupFont(groupFont())
    , m_titleMetrics(m_titleFont)
    , m_dateMetrics(m_dateFont)
    , m_badgeMetrics(m_badgeFont)
    , m_snippetMetrics(m_snippetFont)
    , m_folderMetrics(m_folderFont)
    , m_groupMetrics(m_groupFont)
{
}

QSize SidebarItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    qreal height = noteRowHeight;
    switch (m_model->row(index.row()).kind) {
    case SidebarRow::folderHeader:
        height = folderBand + 2 * folderPaddingVertical + m_folderMetrics.height();
        break;
    case SidebarRow::groupHeader:
        height = groupPaddingTop + m_groupMetrics.height() + groupPaddingBottom;
        break;
    case SidebarRow::note:
        break;
    }
    return QSize(option.rect.width(), qCeil(height + rowSpacing));
}

void SidebarItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int row = index.row();
    const QRectF area = QRectF(option.rect).adjusted(listInset, 0, -listInset, -rowSpacing);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    switch (m_model->row(row).kind) {
    case SidebarRow::folderHeader:
        paintFolderHeader(painter, option, area, row);
        break;
    case SidebarRow::groupHeader:
        paintGroupHeader(painter, option, area, row);
        break;
    case SidebarRow::note:
        paintNote(painter, option, area, row);
        break;
    }
    painter->restore();
}

void SidebarItemDelegate::paintNote(QPainter *painter, const QStyleOptionViewItem &option, QRectF area, int row) const
{
    const QPalette &palette = option.palette;
    if (m_model->row(row).indented)
        area.setLeft(area.left() + indent);
    const bool selected = m_model->isHighlighted(row);
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    // Selection wins over hover.
    if (selected || hovered)
        fillRounded(painter, area, cornerRadius, (selected ? Theme::rowSelection() : Theme::rowHover()).resolved(palette));
    if (selected) {
        const QRectF bar(area.left(), area.top() + barInset, barWidth, area.height() - 2 * barInset);
        fillRounded(painter, bar, barWidth / 2, Theme::accentDot().resolved(palette));
    }

    const NoteRowTexts &texts = m_model->texts(row);
    const QRectF text = area.adjusted(barWidth + textLeading, 0, -textTrailing, 0);
    const qreal firstAscent = std::max(m_titleMetrics.ascent(), m_dateMetrics.ascent());
    const qreal firstDescent = std::max(m_titleMetrics.descent(), m_dateMetrics.descent());
    const qreal secondAscent = std::max(m_badgeMetrics.ascent(), m_snippetMetrics.ascent());
    const qreal secondDescent = std::max(m_badgeMetrics.descent(), m_snippetMetrics.descent());
    const qreal blockHeight = firstAscent + firstDescent + lineSpacing + secondAscent + secondDescent;
    const qreal firstBaseline = text.top() + (text.height() - blockHeight) / 2 + firstAscent;
    const qreal secondBaseline = firstBaseline + firstDescent + lineSpacing + secondAscent;

    // First line: the title cut in its middle, so its end stays visible; the date at the right.
    const qreal dateWidth = m_dateMetrics.horizontalAdvance(texts.dateText);
    painter->setFont(m_dateFont);
    painter->setPen(tertiary.resolved(palette));
    painter->drawText(QPointF(text.right() - dateWidth, firstBaseline), texts.dateText);
    const qreal titleWidth = std::max<qreal>(0, text.width() - dateWidth - titleDateGap);
    painter->setFont(m_titleFont);
    painter->setPen(primary.resolved(palette));
    painter->drawText(QPointF(text.left(), firstBaseline), m_titleMetrics.elidedText(texts.title, Qt::ElideMiddle, titleWidth));

    // Second line: the badge in its format's tint, then the snippet cut at its end.
    const qreal badgeWidth = m_badgeMetrics.horizontalAdvance(texts.badge);
    painter->setFont(m_badgeFont);
    painter->setPen(Theme::formatTint(texts.format).resolved(palette));
    painter->drawText(QPointF(text.left(), secondBaseline), texts.badge);
    const qreal snippetLeft = text.left() + badgeWidth + itemSpacing;
    const qreal snippetWidth = std::max<qreal>(0, text.right() - snippetLeft);
    painter->setFont(m_snippetFont);
    painter->setPen(secondary.resolved(palette));
    painter->drawText(QPointF(snippetLeft, secondBaseline), m_snippetMetrics.elidedText(texts.snippet, Qt::ElideRight, snippetWidth));
}

void SidebarItemDelegate::paintFolderHeader(QPainter *painter, const QStyleOptionViewItem &option, QRectF area, int row) const
{
    const QRectF text = area.adjusted(folderPaddingLeading, folderBand + folderPaddingVertical, -folderPaddingTrailing,
                                      -folderPaddingVertical);
    const qreal baseline = text.top() + (text.height() - m_folderMetrics.height()) / 2 + m_folderMetrics.ascent();
    painter->setFont(m_folderFont);
    painter->setPen(primary.resolved(option.palette));
    painter->drawText(QPointF(text.left(), baseline),
                      m_folderMetrics.elidedText(m_model->row(row).text, Qt::ElideMiddle, text.width()));
}

void SidebarItemDelegate::paintGroupHeader(QPainter *painter, const QStyleOptionViewItem &option, QRectF area, int row) const
{
    const QRectF text = area.adjusted(groupPaddingHorizontal, groupPaddingTop, -groupPaddingHorizontal, -groupPaddingBottom);
    // The title comes localized from the model; its capitals are the default case mapping.
    const QString title = m_model->row(row).text.toUpper();
    painter->setFont(m_groupFont);
    painter->setPen(tertiary.resolved(option.palette));
    painter->drawText(QPointF(text.left(), text.top() + m_groupMetrics.ascent()),
                      m_groupMetrics.elidedText(title, Qt::ElideRight, text.width()));
}
