/*
 * Draws a capsule-shaped button whose look follows m_isSelected and keyboard focus. sizeHint fits
 * the name plus fixed insets. paintEvent draws the fill, then a focus ring if the chip has focus,
 * then the elided name. setSelected only stores the flag and repaints.
 */
#include "AgentChip.h"

#include "Views/Shared/Theme.h"

#include <QPainter>

namespace {
constexpr int horizontalInset = 10;
constexpr int verticalInset = 4;
} // namespace

AgentChip::AgentChip(const QString &name, bool isSelected, QWidget *parent)
    : QAbstractButton(parent)
    , m_isSelected(isSelected)
{
    setText(name);
    setFont(Theme::font(11.5, QFont::Medium));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // With a fixed policy the chip always takes exactly its sizeHint.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

AgentChip::~AgentChip() = default;

void AgentChip::setSelected(bool selected)
{
    if (selected == m_isSelected)
        return;
    m_isSelected = selected;
    update();
}

QSize AgentChip::sizeHint() const
{
    const QFontMetrics metrics(font());
    // For a name 40 px wide in a font 14 px high, this gives 60 by 22.
    return {metrics.horizontalAdvance(text()) + 2 * horizontalInset, metrics.height() + 2 * verticalInset};
}

void AgentChip::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The 0.5 px outline is centred on the capsule's edge, and the quarter-pixel inset keeps its
    // outer half inside the widget.
    const QRectF capsule = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    // A radius of half the height makes both ends full semicircles.
    const qreal radius = capsule.height() / 2;
    if (m_isSelected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(palette().color(QPalette::Highlight));
    } else {
        painter.setPen(QPen(Theme::separator().resolved(palette()), 0.5));
        painter.setBrush(Theme::subtleFill().resolved(palette()));
    }
    painter.drawRoundedRect(capsule, radius, radius);
    if (hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::Highlight), 1));
        painter.setBrush(Qt::NoBrush);
        // The ring sits one pixel inside the capsule, and its radius shrinks by one to follow the
        // same curve.
        painter.drawRoundedRect(capsule.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    }
    painter.setPen(m_isSelected ? QColor(Qt::white) : palette().color(QPalette::Text));
    // Names wider than the capsule less its insets end in an ellipsis instead of spilling over the
    // edges.
    painter.drawText(rect(), Qt::AlignCenter | Qt::TextSingleLine,
                     fontMetrics().elidedText(text(), Qt::ElideRight, width() - 2 * horizontalInset));
}
