/*
 * Draws the first notes given to setItems as a fanned pile of cards and repaints it whenever one
 * of them changes a shown property. setItems keeps guarded pointers to at most maximumCards notes
 * and connects their change signals to update(). paintEvent walks the notes from last to first, so
 * the first note's card lies on top. It turns and shifts each card by its index, lays a shadow
 * under it, then has NoteCard paint the face.
 */
#include "CardPile.h"

#include "NoteCard.h"
#include "Model/NoteItem.h"
#include "Views/Shared/Theme.h"

#include <QPainter>

namespace {

// Room around the cards for their turn, shift and shadow, and the padding below the pile.
constexpr int margin = 24;
constexpr int bottomPadding = 8;

} // namespace

CardPile::CardPile(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("cardPile"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

CardPile::~CardPile() = default;

void CardPile::setItems(const QList<NoteItem *> &items)
{
    // Notes from the previous call must stop triggering repaints. A note that has been deleted is
    // already null here and needs no disconnecting.
    for (const QPointer<NoteItem> &item : std::as_const(m_items)) {
        if (item)
            disconnect(item, nullptr, this, nullptr);
    }
    m_items.clear();
    // Takes at most maximumCards notes: the first three of five, or both of two.
    for (NoteItem *item : items.first(std::min(items.size(), maximumCards))) {
        m_items.append(item);
        for (auto signal : {&NoteItem::titleChanged, &NoteItem::folderChanged, &NoteItem::snippetChanged,
                            &NoteItem::characterCountChanged, &NoteItem::formatChanged})
            connect(item, signal, this, qOverload<>(&QWidget::update));
    }
    update();
}

QSize CardPile::sizeHint() const
{
    return NoteCard::cardSize + QSize(2 * margin, 2 * margin + bottomPadding);
}

void CardPile::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QSizeF card = NoteCard::cardSize;
    const QPointF centre(width() / 2.0, (height() - bottomPadding) / 2.0);
    // From the bottom card up, so the first note's card lies on top.
    for (qsizetype i = m_items.size() - 1; i >= 0; --i) {
        const NoteItem *item = m_items.at(i);
        if (!item)
            continue;
        painter.save();
        // Card i moves 10·i left and 6·i down and turns 3.5·i degrees counter-clockwise. The third
        // card (i = 2) sits at (-20, 12) from the centre, turned 7 degrees.
        painter.translate(centre + QPointF(-10.0 * qreal(i), 6.0 * qreal(i)));
        painter.rotate(-3.5 * qreal(i));
        const QRectF rect(-card.width() / 2, -card.height() / 2, card.width(), card.height());
        // A soft shadow: a few widening, fading outlines below the card.
        painter.setPen(Qt::NoPen);
        for (int ring = 6; ring >= 1; --ring) {
            // Each ring has alpha int(255·0.06/6) = 2. The six rectangles overlap, so the shade
            // builds up toward the card and thins at the outermost ring.
            painter.setBrush(QColor(0, 0, 0, int(255 * 0.06 / 6)));
            painter.drawRoundedRect(rect.translated(0, 2).adjusted(-ring, -ring, ring, ring), 10 + ring, 10 + ring);
        }
        NoteCard::paint(painter, rect, *item, std::nullopt, Theme::accentDot(), palette());
        painter.restore();
    }
}
