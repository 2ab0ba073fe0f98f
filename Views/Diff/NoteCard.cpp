/*
 * Draws a note as a rounded card. texts() gathers what is shown, paint() lays it out from top to
 * bottom inside any rectangle, and the widget's paintEvent() passes its own rectangle and note to
 * paint(). The header row holds the tint dot, the optional label, the folder with its icon and the
 * format badge set flush right. Below it come a title and a snippet of at most two wrapped lines
 * each, then the count. The widget repaints when its note's title, folder, snippet, count or
 * format changes, and paints nothing once the note is destroyed.
 */
#include "NoteCard.h"

#include "Views/ThemeIcon.h"

#include "Model/NoteItem.h"
#include "Views/Shared/Theme.h"

#include <QIcon>
#include <QLocale>
#include <QPainter>
#include <QTextLayout>

namespace {

// The inner margin on every side, the gap between header, title, snippet and count, and the corner
// radius of the card.
constexpr qreal padding = 14;
constexpr qreal spacing = 8;
constexpr qreal cornerRadius = 10;

// Lays out text wrapped to width, at most maxLines lines, the last one ended by an ellipsis
// when the text goes on; returns the height used.
qreal drawWrapped(QPainter &painter, const QString &text, const QFont &font, const QPointF &origin, qreal width,
                  int maxLines)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    const QFontMetricsF metrics(font);
    layout.beginLayout();
    qreal y = 0;
    int lines = 0;
    int cutAt = -1;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // One line past maxLines is created only to learn whether text remains. It is never
        // positioned, and its start marks the cut: with maxLines 2 and text that needs three
        // lines, cutAt is the third line's start and lines stays 2.
        if (lines == maxLines) {
            cutAt = line.textStart();
            break;
        }
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        // Every kept line advances by the font's line spacing, so the height returned is lines
        // times lineSpacing, whether or not the text was cut: two lines at a 16 px spacing give
        // 32.
        y += metrics.lineSpacing();
        ++lines;
    }
    layout.endLayout();
    if (cutAt < 0) {
        layout.draw(&painter, origin);
        return y;
    }
    // Every line but the last as laid out; the last one elided.
    for (int i = 0; i + 1 < lines; ++i)
        layout.lineAt(i).draw(&painter, origin);
    // The last kept line is drawn again from its own start through all the remaining text.
    // simplified() collapses that text onto one line and elidedText() ends it with an ellipsis at
    // width. The baseline sits one ascent below the line's top.
    const QTextLine last = layout.lineAt(lines - 1);
    const QString rest = text.mid(last.textStart());
    painter.setFont(font);
    painter.drawText(QPointF(origin.x(), origin.y() + last.y() + metrics.ascent()),
                     metrics.elidedText(rest.simplified(), Qt::ElideRight, width));
    return y;
}

} // namespace

NoteCard::Texts NoteCard::texts(const NoteItem &note)
{
    Texts texts;
    texts.title = note.title();
    texts.snippet = note.snippet().isEmpty() ? tr("Vuota") : note.snippet();
    texts.folder = note.folder();
    texts.badge = note.format().badge();
    texts.count = tr("%1 caratteri").arg(QLocale().toString(note.characterCount()));
    return texts;
}

NoteCard::NoteCard(NoteItem *note, const std::optional<QString> &label, ThemeColor tint, QWidget *parent)
    : QWidget(parent)
    , m_note(note)
    , m_label(label)
    , m_tint(tint)
{
    setObjectName(QStringLiteral("noteCard"));
    // The fixed size keeps layouts from stretching or shrinking the card.
    setFixedSize(cardSize);
    // Each listed change of the note repaints the card; qOverload picks the no-argument update()
    // among its overloads.
    for (auto signal : {&NoteItem::titleChanged, &NoteItem::folderChanged, &NoteItem::snippetChanged,
                        &NoteItem::characterCountChanged, &NoteItem::formatChanged})
        connect(note, signal, this, qOverload<>(&QWidget::update));
}

NoteCard::~NoteCard() = default;

void NoteCard::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    if (!m_note)
        return;
    QPainter painter(this);
    paint(painter, QRectF(rect()), *m_note, m_label, m_tint, palette());
}

void NoteCard::paint(QPainter &painter, const QRectF &rect, const NoteItem &note, const std::optional<QString> &label,
                     ThemeColor tint, const QPalette &palette)
{
    const Texts shown = texts(note);
    // Saving and restoring around all the drawing leaves the caller's painter as it was, so one
    // painter can draw several cards in turn.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The quarter-pixel inset keeps the half-pixel outline inside rect. The clip that follows
    // keeps long text within the card's bounds.
    const QRectF card = rect.adjusted(0.25, 0.25, -0.25, -0.25);
    painter.setPen(QPen(Theme::separator().resolved(palette), 0.5));
    painter.setBrush(Theme::editorBackground().resolved(palette));
    painter.drawRoundedRect(card, cornerRadius, cornerRadius);
    painter.setClipRect(card);

    const QColor tintColour = tint.resolved(palette);
    const QColor secondary = palette.color(QPalette::PlaceholderText);
    // The tertiary colour is the placeholder colour at 60% of its alpha. It is used for the folder
    // and the count.
    QColor tertiary = secondary;
    tertiary.setAlphaF(tertiary.alphaF() * 0.6f);
    const qreal left = rect.left() + padding;
    const qreal right = rect.right() - padding;
    const qreal width = right - left;
    qreal y = rect.top() + padding;

    // Header: dot, letter, folder, and the badge at the far end.
    const QFont labelFont = Theme::monospacedFont(10, QFont::DemiBold);
    const QFont folderFont = Theme::font(10);
    const QFont badgeFont = Theme::monospacedFont(8.5, QFont::DemiBold);
    const qreal headerHeight = QFontMetricsF(labelFont).height();
    const qreal middle = y + headerHeight / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(tintColour);
    painter.drawEllipse(QRectF(left, middle - 3, 6, 6));
    // Text starts after the 6 px dot and a 6 px gap.
    qreal x = left + 6 + 6;
    const QFontMetricsF badgeMetrics(badgeFont);
    // The badge is measured before the folder is drawn, so that the folder's room can leave space
    // for the badge.
    const qreal badgeWidth = badgeMetrics.horizontalAdvance(shown.badge);
    if (label) {
        painter.setFont(labelFont);
        painter.setPen(tintColour);
        const qreal advance = QFontMetricsF(labelFont).horizontalAdvance(*label);
        // The extra pixel of width keeps rounding from clipping the measured label.
        painter.drawText(QRectF(x, y, advance + 1, headerHeight), Qt::AlignLeft | Qt::AlignVCenter, *label);
        x += advance + 6;
    }
    if (shown.folder) {
        const QIcon icon = ThemeIcon::named(QStringLiteral("folder-symbolic"));
        icon.paint(&painter, QRectF(x, middle - 5, 10, 10).toRect(), Qt::AlignCenter, QIcon::Disabled);
        x += 10 + 3;
        painter.setFont(folderFont);
        painter.setPen(tertiary);
        // The folder's room runs from x to 6 px short of the badge. On a 230 px card with no label
        // and a 24 px badge, that is 216 - 24 - 6 - 26 = 160. The room is clamped at zero, so a
        // long label leaves the folder an empty rectangle rather than a negative one.
        const qreal room = right - badgeWidth - 6 - x;
        painter.drawText(QRectF(x, y, std::max<qreal>(0, room), headerHeight), Qt::AlignLeft | Qt::AlignVCenter,
                         QFontMetricsF(folderFont).elidedText(*shown.folder, Qt::ElideRight, std::max<qreal>(0, room)));
    }
    painter.setFont(badgeFont);
    painter.setPen(Theme::formatTint(note.format()).resolved(palette));
    painter.drawText(QRectF(right - badgeWidth, y, badgeWidth + 1, headerHeight), Qt::AlignRight | Qt::AlignVCenter,
                     shown.badge);
    y += headerHeight + spacing;

    painter.setPen(palette.color(QPalette::Text));
    // Each block's returned height plus the spacing moves y down, so the count lands below
    // whatever lines the title and snippet used.
    y += drawWrapped(painter, shown.title, Theme::font(13, QFont::DemiBold), QPointF(left, y), width, 2) + spacing;
    painter.setPen(secondary);
    y += drawWrapped(painter, shown.snippet, Theme::font(11.5), QPointF(left, y), width, 2) + spacing;

    QFont countFont = Theme::caption();
    countFont.setStyleHint(QFont::Monospace);
    painter.setFont(countFont);
    painter.setPen(tertiary);
    const QFontMetricsF countMetrics(countFont);
    // Drawing at a baseline one ascent below y puts the top of the count at y.
    painter.drawText(QPointF(left, y + countMetrics.ascent()), shown.count);
    painter.restore();
}
