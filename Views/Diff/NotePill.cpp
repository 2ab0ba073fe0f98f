/*
 * Paints a note's title in a capsule: a faint fill and a thin outline in the tint, a solid tint
 * dot on the left, and the title cut in the middle to fit. The size hint follows the title's width
 * up to maximumPillWidth. setTitle() updates the accessible text, the geometry and the painting
 * only when the title differs.
 */
#include "NotePill.h"
#include "Views/Shared/AccessibleHelp.h"

#include "Views/Shared/Theme.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// The padding, dot and gap add up to 2·9 + 6 + 6 = 30 px around the title. shownTitle, both size
// hints and paintEvent all use this same sum.
constexpr int horizontalPadding = 9;
constexpr int verticalPadding = 4;
constexpr int dotSize = 6;
constexpr int dotSpacing = 6;

QFont pillFont()
{
    return Theme::font(11.5, QFont::Medium);
}

} // namespace

NotePill::NotePill(ThemeColor tint, QWidget *parent)
    : QWidget(parent)
    , m_tint(tint)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFont(pillFont());
}

NotePill::~NotePill() = default;

void NotePill::setTitle(const QString &title)
{
    if (title == m_title)
        return;
    m_title = title;
    AccessibleHelp::set(this, title);
    updateGeometry();
    update();
}

QString NotePill::shownTitle() const
{
    // At a width of 100, the title gets 70 px. A pill narrower than 30 px clamps the room to zero
    // rather than passing a negative width.
    const int room = width() - 2 * horizontalPadding - dotSize - dotSpacing;
    return fontMetrics().elidedText(m_title, Qt::ElideMiddle, std::max(0, room));
}

QSize NotePill::sizeHint() const
{
    const int text = fontMetrics().horizontalAdvance(m_title);
    // The extra pixel covers rounding of the measured advance. Past the cap, shownTitle elides the
    // title.
    const int widthHint = std::min(maximumPillWidth, 2 * horizontalPadding + dotSize + dotSpacing + text + 1);
    return QSize(widthHint, fontMetrics().height() + 2 * verticalPadding);
}

QSize NotePill::minimumSizeHint() const
{
    // The minimum leaves room for one letter on each side of an ellipsis.
    return QSize(2 * horizontalPadding + dotSize + dotSpacing + fontMetrics().horizontalAdvance(QStringLiteral("a…b")),
                 sizeHint().height());
}

void NotePill::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
    // A radius of half the height makes both ends fully round.
    const qreal radius = bounds.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_tint.withOpacity(0.08).resolved(palette()));
    painter.drawRoundedRect(bounds, radius, radius);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(m_tint.withOpacity(0.35).resolved(palette()), 0.5));
    painter.drawRoundedRect(bounds, radius, radius);

    const qreal middle = height() / 2.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_tint.resolved(palette()));
    painter.drawEllipse(QRectF(horizontalPadding, middle - dotSize / 2.0, dotSize, dotSize));
    painter.setPen(palette().color(QPalette::Text));
    const int textLeft = horizontalPadding + dotSize + dotSpacing;
    painter.drawText(QRect(textLeft, 0, width() - textLeft - horizontalPadding, height()),
                     Qt::AlignLeft | Qt::AlignVCenter, shownTitle());
}
