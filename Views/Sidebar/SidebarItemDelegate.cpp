/*
 * Paints the three kinds of sidebar rows from SidebarListModel rows and NotesStore state. Note
 * rows get two lines on shared baselines; folder headers get a colour label, count and disclosure
 * arrow; date-group headers get capitalised titles. Fonts and their metrics are made once in the
 * constructor and read by sizeHint and each paint function. sizeHint and paint both take
 * rowSpacing off the bottom of each row and give the last row its extra end area, so the drawn
 * area matches the height reserved. m_dropTarget names the one row that gets an insertion line or
 * a drop highlight.
 */
#include "SidebarItemDelegate.h"

#include "SidebarListModel.h"
#include "Model/NotesStore.h"
#include "Views/Shared/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// The three text tones are WindowText at full, half and 0.35 of its alpha.
constexpr ThemeColor primary = ThemeColor::paletteRole(QPalette::WindowText);
constexpr ThemeColor secondary = ThemeColor::paletteRole(QPalette::WindowText, 0.5);
constexpr ThemeColor tertiary = ThemeColor::paletteRole(QPalette::WindowText, 0.35);

constexpr qreal cornerRadius = 7;
// The selection bar is 2.5 wide, inset 9 from the row's top and bottom, and rounded by half its
// width.
constexpr qreal barWidth = 2.5;
constexpr qreal barInset = 9;
// Around a note's two lines of text.
constexpr qreal textLeading = 9;
constexpr qreal textTrailing = 10;
constexpr qreal lineSpacing = 3;
// itemSpacing also separates the format badge from the snippet on a note's second line.
constexpr qreal itemSpacing = 6;
// Between the title and the date: the item spacing on both sides of a spacer of at least 4.
constexpr qreal titleDateGap = itemSpacing + 4 + itemSpacing;

// Folder header: the empty band above it, then the padding around the name.
constexpr qreal folderBand = 4;
// With folderBand, these add up to the height sizeHint gives a folder header: 4 + 2 × 7 + the font
// height.
constexpr qreal folderPaddingLeading = 11.5;
constexpr qreal folderPaddingTrailing = 8;
constexpr qreal folderPaddingVertical = 7;
// Group header padding.
constexpr qreal groupPaddingHorizontal = 12;
constexpr qreal groupPaddingTop = 14;
constexpr qreal groupPaddingBottom = 5;
// Rounds the drop highlight of a group header.
constexpr qreal groupCornerRadius = 6;
// Between the folder header's parts: name, spacer (at least 4), count, arrow.
constexpr qreal folderSpacing = 7;
constexpr qreal folderBarInset = 8;
// The arrow fits a square of this size at the header's trailing end.
constexpr qreal arrowSize = 7;
// The insertion marker: a ring and a line.
constexpr qreal markerRing = 6;
// The line is 2 thick and runs from the ring to the row's right edge.
constexpr qreal markerLine = 2;

QColor withAlpha(QColor color, qreal alpha)
{
    // Scales the existing alpha rather than replacing it: a colour at alpha 0.5 given 0.32 ends at
    // 0.16.
    color.setAlphaF(color.alphaF() * alpha);
    return color;
}

// The system accent, as the palette names it.
QColor accent(const QPalette &palette, qreal alpha)
{
    // Used for the drop highlights and for the ring of a targeted or renaming folder header.
    return withAlpha(palette.color(QPalette::Highlight), alpha);
}

void fillRounded(QPainter *painter, const QRectF &rect, qreal radius, const QColor &color)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    painter->fillPath(path, color);
}

QFont groupFont()
{
    // Group titles are drawn in capitals with this 0.7 letter spacing.
    QFont font = Theme::font(9.5, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.7);
    return font;
}

} // namespace

// Each metrics member is built from a font member. That holds only if the fonts are declared
// before the metrics in the class, since members initialise in declaration order, not in the order
// of this list.
SidebarItemDelegate::SidebarItemDelegate(const SidebarListModel *model, const NotesStore *store, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_model(model)
    , m_store(store)
    , m_titleFont(Theme::sidebarTitle())
    , m_dateFont(Theme::font(10))
    , m_badgeFont(Theme::monospacedFont(8.5, QFont::DemiBold))
    , m_snippetFont(Theme::sidebarDetail())
    , m_folderFont(Theme::font(13.5, QFont::DemiBold))
    , m_groupFont(groupFont())
    , m_countFont(Theme::font(10.5))
    , m_titleMetrics(m_titleFont)
    , m_dateMetrics(m_dateFont)
    , m_badgeMetrics(m_badgeFont)
    , m_snippetMetrics(m_snippetFont)
    , m_folderMetrics(m_folderFont)
    , m_groupMetrics(m_groupFont)
    , m_countMetrics(m_countFont)
{
}

QRectF SidebarItemDelegate::folderHeaderRect(const QRect &rowRect)
{
    // Applies the same insets paint and paintFolderHeader apply to a row: listInset on both sides,
    // folderBand above the box and rowSpacing below it.
    return QRectF(rowRect).adjusted(listInset, folderBand, -listInset, -rowSpacing);
}

QSize SidebarItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    // Note rows have a fixed height; headers are measured from their font. With a 17-pixel folder
    // font, a header comes to 4 + 14 + 17 = 35 before rowSpacing.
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
    // Only the last row grows, by endAreaHeight. paint tests the same condition when it asks
    // contentRect for the area to draw in.
    const bool last = index.row() == m_model->rowCount() - 1;
    // qCeil rounds a fractional height up to whole pixels, so a row is never shorter than its
    // parts.
    return QSize(option.rect.width(), qCeil(height + rowSpacing) + (last ? endAreaHeight : 0));
}

void SidebarItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int row = index.row();
    const QRect content = contentRect(option.rect, row == m_model->rowCount() - 1);
    // The same insets as folderHeaderRect: listInset on each side and rowSpacing off the bottom.
    const QRectF area = QRectF(content).adjusted(listInset, 0, -listInset, -rowSpacing);
    // The paint functions change the pen, brush and font, so the painter is restored for whatever
    // paints next.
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
    // The indent moves the whole row, background and selection bar included, not only its text.
    if (m_model->row(row).indented)
        area.setLeft(area.left() + indent);
    const bool selected = m_model->isHighlighted(row);
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    // Selection wins over hover.
    if (selected || hovered)
        fillRounded(painter, area, cornerRadius, (selected ? Theme::rowSelection() : Theme::rowHover()).resolved(palette));
    if (selected) {
        // The bar sits on the row's left edge, 9 in from its top and bottom.
        const QRectF bar(area.left(), area.top() + barInset, barWidth, area.height() - 2 * barInset);
        fillRounded(painter, bar, barWidth / 2, Theme::accentDot().resolved(palette));
    }

    const NoteRowTexts &texts = m_model->texts(row);
    // The text starts past the bar's width even when the row is not selected, so selecting it does
    // not shift the text.
    const QRectF text = area.adjusted(barWidth + textLeading, 0, -textTrailing, 0);
    // Each line takes the larger ascent and descent of its two fonts, so the title and date share
    // one baseline, and so do the badge and snippet.
    const qreal firstAscent = std::max(m_titleMetrics.ascent(), m_dateMetrics.ascent());
    const qreal firstDescent = std::max(m_titleMetrics.descent(), m_dateMetrics.descent());
    const qreal secondAscent = std::max(m_badgeMetrics.ascent(), m_snippetMetrics.ascent());
    const qreal secondDescent = std::max(m_badgeMetrics.descent(), m_snippetMetrics.descent());
    const qreal blockHeight = firstAscent + firstDescent + lineSpacing + secondAscent + secondDescent;
    // The two-line block is centred in the row: with a 50-high area and a 34-high block, the block
    // starts 8 below the top, and the first baseline sits its ascent below that.
    const qreal firstBaseline = text.top() + (text.height() - blockHeight) / 2 + firstAscent;
    const qreal secondBaseline = firstBaseline + firstDescent + lineSpacing + secondAscent;

    // First line: the title cut in its middle, so its end stays visible; the date at the right.
    const qreal dateWidth = m_dateMetrics.horizontalAdvance(texts.dateText);
    // The date is measured and drawn first, right-aligned, so the title is fitted into whatever
    // width the date leaves.
    painter->setFont(m_dateFont);
    painter->setPen(tertiary.resolved(palette));
    painter->drawText(QPointF(text.right() - dateWidth, firstBaseline), texts.dateText);
    // Clamped at zero, so a date wider than the row gives an empty title rather than a negative
    // width.
    const qreal titleWidth = std::max<qreal>(0, text.width() - dateWidth - titleDateGap);
    painter->setFont(m_titleFont);
    painter->setPen(primary.resolved(palette));
    painter->drawText(QPointF(text.left(), firstBaseline), m_titleMetrics.elidedText(texts.title, Qt::ElideMiddle, titleWidth));

    // Second line: the badge in its format's tint, then the snippet cut at its end.
    const qreal badgeWidth = m_badgeMetrics.horizontalAdvance(texts.badge);
    painter->setFont(m_badgeFont);
    painter->setPen(Theme::formatTint(texts.format).resolved(palette));
    painter->drawText(QPointF(text.left(), secondBaseline), texts.badge);
    // The gap follows the badge even when the badge is empty.
    const qreal snippetLeft = text.left() + badgeWidth + itemSpacing;
    const qreal snippetWidth = std::max<qreal>(0, text.right() - snippetLeft);
    painter->setFont(m_snippetFont);
    painter->setPen(secondary.resolved(palette));
    painter->drawText(QPointF(snippetLeft, secondBaseline), m_snippetMetrics.elidedText(texts.snippet, Qt::ElideRight, snippetWidth));

    // Drawn last, on top of the row's text.
    if (m_dropTarget.kind == SidebarDropTarget::noteRow && m_dropTarget.row == row)
        paintInsertionLine(painter, option, area);
}

void SidebarItemDelegate::paintInsertionLine(QPainter *painter, const QStyleOptionViewItem &option, QRectF area) const
{
    // Kept inside the row, so that repainting the row alone draws and erases it.
    const qreal y = m_dropTarget.edge == SidebarDropTarget::above ? area.top() + markerRing / 2 + 0.5
                                                                  : area.bottom() - markerRing / 2 + 0.5;
    // y is half a ring from the row's top or bottom edge, so the whole ring stays inside the row,
    // with a half-pixel shift.
    const QColor color = Theme::accentDot().resolved(option.palette);
    painter->setPen(QPen(color, 1.5));
    painter->setBrush(Qt::NoBrush);
    // The 0.75 inset is half the 1.5 pen, which keeps the ring's stroke inside its 6-pixel square.
    painter->drawEllipse(QRectF(area.left(), y - markerRing / 2, markerRing, markerRing).adjusted(0.75, 0.75, -0.75, -0.75));
    // The line starts at the ring's right side and runs to the row's right edge.
    painter->fillRect(QRectF(area.left() + markerRing, y - markerLine / 2, area.width() - markerRing, markerLine), color);
}

void SidebarItemDelegate::paintFolderHeader(QPainter *painter, const QStyleOptionViewItem &option, QRectF area, int row) const
{
    const QPalette &palette = option.palette;
    const SidebarRow &header = m_model->row(row);
    const QString &name = header.text;
    // The box leaves out the empty folderBand above the header.
    const QRectF box = area.adjusted(0, folderBand, 0, 0);
    const bool selected = m_store->selectedFolder() == name;
    const bool targeted = m_dropTarget.kind == SidebarDropTarget::folderHeader && m_dropTarget.row == row;
    const bool renaming = m_store->renamingFolder() == name;
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);

    // The colour label, deeper under the keyboard cursor; a drag over the header wins.
    QColor fill = Qt::transparent;
    // The fills override one another in order. A colour label at 0.18 alpha, 0.32 when selected,
    // comes first. The selection fill is used only when there is no colour label. A drop highlight
    // replaces both. Hover is laid over the result only when the header is not selected.
    const auto color = m_store->folderColors().constFind(name);
    if (color != m_store->folderColors().constEnd())
        fill = withAlpha(Theme::folderColor(*color).resolved(palette), selected ? 0.32 : 0.18);
    else if (selected)
        fill = Theme::rowSelection().resolved(palette);
    if (targeted)
        fill = accent(palette, 0.14);
    // With no colour, selection or drop, the fill is transparent and leaves nothing visible.
    fillRounded(painter, box, cornerRadius, fill);
    if (hovered && !selected)
        fillRounded(painter, box, cornerRadius, Theme::rowHover().resolved(palette));
    if (selected) {
        const QRectF bar(box.left(), box.top() + folderBarInset, barWidth, box.height() - 2 * folderBarInset);
        fillRounded(painter, bar, barWidth / 2, Theme::accentDot().resolved(palette));
    }
    // The same accent ring marks both a drop target and a header whose name is being edited.
    if (targeted || renaming) {
        painter->setPen(QPen(accent(palette, 0.5), 1));
        painter->setBrush(Qt::NoBrush);
        painter->drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    }

    const QRectF text = box.adjusted(folderPaddingLeading, folderPaddingVertical, -folderPaddingTrailing, -folderPaddingVertical);
    const qreal centre = text.center().y();

    // The disclosure arrow at the trailing end: right when collapsed, down when open.
    const bool collapsed = m_store->collapsedFolders().contains(name);
    // The arrow's centre is half an arrow in from the right edge. Collapsed, it is a chevron
    // pointing right, half an arrow wide and a whole arrow high. Open, it points down and is a
    // whole arrow wide and half an arrow high.
    const QPointF tip(text.right() - arrowSize / 2, centre);
    QPainterPath arrow;
    if (collapsed) {
        arrow.moveTo(tip.x() - arrowSize / 4, centre - arrowSize / 2);
        arrow.lineTo(tip.x() + arrowSize / 4, centre);
        arrow.lineTo(tip.x() - arrowSize / 4, centre + arrowSize / 2);
    } else {
        arrow.moveTo(tip.x() - arrowSize / 2, centre - arrowSize / 4);
        arrow.lineTo(tip.x(), centre + arrowSize / 4);
        arrow.lineTo(tip.x() + arrowSize / 2, centre - arrowSize / 4);
    }
    painter->setPen(QPen(tertiary.resolved(palette), 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter->setBrush(Qt::NoBrush);
    painter->drawPath(arrow);

    // The count always shows; the name gives way, cut in its middle.
    const QString count = QString::number(header.count);
    const qreal countWidth = m_countMetrics.horizontalAdvance(count);
    // The count ends one arrow and one spacing short of the right edge.
    const qreal countRight = text.right() - arrowSize - folderSpacing;
    painter->setFont(m_countFont);
    painter->setPen(tertiary.resolved(palette));
    // centre minus half the font height, plus the ascent, puts the text's baseline so that the
    // line is centred on the header's middle.
    painter->drawText(QPointF(countRight - countWidth, centre - m_countMetrics.height() / 2 + m_countMetrics.ascent()), count);

    if (renaming)
        return; // The rename field covers the name.
    // The name gets what is left after the count, two spacings and the 4-pixel minimum spacer:
    // with countRight 200, a count 12 wide and text.left 0, that is 200 − 12 − 14 − 4 = 170.
    const qreal nameWidth = std::max<qreal>(0, countRight - countWidth - 2 * folderSpacing - 4 - text.left());
    painter->setFont(m_folderFont);
    painter->setPen(primary.resolved(palette));
    painter->drawText(QPointF(text.left(), centre - m_folderMetrics.height() / 2 + m_folderMetrics.ascent()),
                      m_folderMetrics.elidedText(name, Qt::ElideMiddle, nameWidth));
}

void SidebarItemDelegate::paintGroupHeader(QPainter *painter, const QStyleOptionViewItem &option, QRectF area, int row) const
{
    // The drop highlight fills the whole area, padding included.
    if (m_dropTarget.kind == SidebarDropTarget::groupHeader && m_dropTarget.row == row)
        fillRounded(painter, area, groupCornerRadius, accent(option.palette, 0.12));
    // The title is capitalised with toUpper when painted and then cut at its end to fit the padded
    // width.
    const QRectF text = area.adjusted(groupPaddingHorizontal, groupPaddingTop, -groupPaddingHorizontal, -groupPaddingBottom);
    // The title comes localized from the model; its capitals are the default case mapping.
    const QString title = m_model->row(row).text.toUpper();
    painter->setFont(m_groupFont);
    painter->setPen(tertiary.resolved(option.palette));
    // The baseline is one ascent below the padded top, so the title hangs from the 14-pixel top
    // padding.
    painter->drawText(QPointF(text.left(), text.top() + m_groupMetrics.ascent()),
                      m_groupMetrics.elidedText(title, Qt::ElideRight, text.width()));
}
