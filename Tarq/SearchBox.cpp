/*
 * Builds the search box as a row of a magnifier label, a frameless line edit and a clear button,
 * and paints the rounded fill behind them itself. Every change of the field's text, whether typed,
 * set by the owner or cleared by the button, goes through one handler that shows the button only
 * for non-empty text and re-emits the text as the box's own signal. The symbols are tinted from
 * the palette, so they are redrawn whenever it changes.
 */
#include "SearchBox.h"
#include "Views/Shared/AccessibleHelp.h"

#include "TarqIcons.h"
#include "Views/Shared/Theme.h"

#include <QEvent>

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QToolButton>

SearchBox::SearchBox(const QString &placeholder, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("searchBox"));
    setFixedHeight(boxHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(8, 0, 8, 0);
    row->setSpacing(6);

    m_glass = new QLabel(this);
    row->addWidget(m_glass);

    m_field = new QLineEdit(this);
    m_field->setObjectName(QStringLiteral("searchField"));
    m_field->setFrame(false);
    m_field->setPlaceholderText(placeholder);
    // The placeholder goes once there is text, and may change; the name stays.
    m_field->setAccessibleName(placeholder);
    m_field->setFont(Theme::font(12));
    m_field->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The box draws the field's background.
    QPalette palette = m_field->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    m_field->setPalette(palette);
    row->addWidget(m_field, 1);

    m_clear = new QToolButton(this);
    m_clear->setObjectName(QStringLiteral("searchClear"));
    m_clear->setAutoRaise(true);
    m_clear->setIconSize(QSize(11, 11));
    // The button never takes focus, so a click on it leaves the keyboard in the field.
    m_clear->setFocusPolicy(Qt::NoFocus);
    AccessibleHelp::set(m_clear, tr("Cancella"));
    m_clear->hide();
    row->addWidget(m_clear);

    // Clearing emits the field's textChanged with an empty string, which hides the button and
    // forwards the empty text through the handler below.
    connect(m_clear, &QToolButton::clicked, m_field, &QLineEdit::clear);
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString &text) {
        m_clear->setVisible(!text.isEmpty());
        Q_EMIT textChanged(text);
    });
    setFocusProxy(m_field);
    paintSymbols();
}

void SearchBox::paintSymbols()
{
    // Both symbols take the text colour at 40% opacity and keep that colour, so a palette change
    // needs a new pair.
    QColor tertiary = palette().color(QPalette::Text);
    tertiary.setAlphaF(0.4f);
    m_glass->setPixmap(TarqIcons::icon(TarqIcons::Shape::magnifier, tertiary).pixmap(11, 11));
    m_clear->setIcon(TarqIcons::icon(TarqIcons::Shape::clear, tertiary));
}

void SearchBox::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        paintSymbols();
}

SearchBox::~SearchBox() = default;

QString SearchBox::trimmed(const QString &query)
{
    qsizetype first = 0;
    qsizetype last = query.size();
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    while (first < last && blank(query.at(first)))
        ++first;
    // Example: " \tab \t" moves first to 2 and last to 4, giving "ab"; an all-blank text ends with
    // first equal to last and gives an empty string.
    while (last > first && blank(query.at(last - 1)))
        --last;
    return query.mid(first, last - first);
}

QString SearchBox::text() const
{
    return m_field->text();
}

void SearchBox::setText(const QString &text)
{
    m_field->setText(text);
}

void SearchBox::setPlaceholder(const QString &placeholder)
{
    m_field->setPlaceholderText(placeholder);
}

void SearchBox::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Theme::searchFill().resolved(palette()));
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
}
