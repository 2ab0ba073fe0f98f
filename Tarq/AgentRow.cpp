/*
 * Paints one TarqAgent as a hand-drawn button. enterEvent and leaveEvent keep m_isHovered for
 * paintEvent. paintEvent places a dot at the left and the plane icon at the right, then the name,
 * then the command. The rectangle `content` shrinks from one side as each part is placed, so each
 * later part gets only the room that is left. The row is lit when it is hovered or focused and
 * enabled.
 */
#include "AgentRow.h"
#include "Views/Shared/AccessibleHelp.h"

#include "TarqIcons.h"
#include "Views/Shared/Theme.h"

#include <QIcon>
#include <QPainter>

namespace {
constexpr int horizontalInset = 8;
constexpr int spacing = 8;
constexpr int planeSize = 12;
} // namespace

AgentRow::AgentRow(const TarqAgent &agent, QWidget *parent)
    : QAbstractButton(parent)
    , m_agent(agent)
{
    setObjectName(QStringLiteral("agentRow"));
    setText(agent.name);
    AccessibleHelp::set(this, tr("Incolla in «%1»").arg(agent.name));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // Height is fixed at rowHeight while the width expands; sizeHint's 200 is only a starting
    // width.
    setFixedHeight(rowHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

AgentRow::~AgentRow() = default;

QSize AgentRow::sizeHint() const
{
    return {200, rowHeight};
}

void AgentRow::enterEvent(QEnterEvent *event)
{
    // Read by paintEvent; update() schedules the repaint.
    m_isHovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void AgentRow::leaveEvent(QEvent *event)
{
    m_isHovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void AgentRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette &colors = palette();
    // A disabled row is never lit, even under the pointer, and everything after this point is
    // drawn at 0.45 opacity.
    const bool lit = (m_isHovered || hasFocus()) && isEnabled();
    if (lit) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(Theme::rowHover().resolved(colors));
        painter.drawRoundedRect(QRectF(rect()), 6, 6);
    }
    if (!isEnabled())
        painter.setOpacity(0.45);

    QRect content = rect().adjusted(horizontalInset, 0, -horizontalInset, 0);
    const int middle = content.center().y();
    // The session runs.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0.2f, 0.7f, 0.3f, 0.8f));
    // The 6 px dot is centred on the row's middle at the left edge of content; content then starts
    // past the dot and the spacing.
    painter.drawEllipse(QRectF(content.left(), middle - 3, 6, 6));
    content.setLeft(content.left() + 6 + spacing);

    // QRect's right() is inclusive, hence the +1: with content.right() at 191, the icon covers 180
    // to 191.
    const QRect iconRect(content.right() - planeSize + 1, middle - planeSize / 2, planeSize, planeSize);
    QColor planeColour = colors.color(QPalette::Text);
    planeColour.setAlphaF(0.6f);
    TarqIcons::icon(TarqIcons::Shape::paperPlane, lit ? colors.color(QPalette::Highlight) : planeColour)
        .paint(&painter, iconRect);
    // Name and command must stop one spacing short of the icon.
    content.setRight(iconRect.left() - spacing);

    const QFont nameFont = Theme::font(12.5, QFont::Medium);
    const QFont commandFont = Theme::monospacedFont(10.5);
    const QFontMetrics nameMetrics(nameFont);
    // Whole pixels round the advance down: a little room keeps a name that fits from eliding.
    const int nameWidth = std::min(nameMetrics.horizontalAdvance(m_agent.name) + 2, content.width());
    painter.setFont(nameFont);
    painter.setPen(colors.color(QPalette::Text));
    painter.drawText(QRect(content.left(), 0, nameWidth, height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                     nameMetrics.elidedText(m_agent.name, Qt::ElideRight, nameWidth));

    // The command gets whatever the name leaves, right-aligned: with content 150 wide and a name
    // 60 wide, it gets 82.
    const QRect commandRect(content.left() + nameWidth + spacing, 0, content.width() - nameWidth - spacing, height());
    // Nothing is drawn when there is no room or no command.
    if (commandRect.width() > 0 && !m_agent.command.isEmpty()) {
        painter.setFont(commandFont);
        QColor tertiary = colors.color(QPalette::Text);
        tertiary.setAlphaF(0.45f);
        painter.setPen(tertiary);
        painter.drawText(commandRect, Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                         QFontMetrics(commandFont).elidedText(m_agent.command, Qt::ElideRight, commandRect.width()));
    }
}
