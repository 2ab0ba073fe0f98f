/*
 * Draws a rounded box around a magnifier label, a frameless QLineEdit and a clear button. Typed
 * text flows one way into the store through textEdited. The store's searchQueryChanged flows back
 * through queryChanged, which rewrites the field only when its text differs. An event filter on
 * the line edit turns unmodified Return, Enter, Up, Down and Escape into store commands, and
 * repaints the box when the edit's focus changes, so the focus ring follows. The placeholder is
 * rebuilt whenever custom or disabled shortcuts change.
 */
#include "SearchField.h"
#include "Views/Shared/AccessibleHelp.h"

#include "Model/AppSettings.h"
#include "Model/KeyShortcutText.h"
#include "Model/NotesStore.h"
#include "Model/ShortcutAction.h"
#include "Views/Shared/Theme.h"
#include "Views/ThemeIcon.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace {
constexpr qreal cornerRadius = 7;
constexpr int iconSize = 13;
} // namespace

SearchField::SearchField(NotesStore *store, AppSettings *settings, QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_settings(settings)
    , m_edit(new QLineEdit(this))
    , m_clear(new QToolButton(this))
{
    setFixedHeight(fieldHeight);
    setAttribute(Qt::WA_Hover);

    auto *magnifier = new QLabel(this);
    magnifier->setObjectName(QStringLiteral("searchIcon"));
    ThemeIcon::showOn(magnifier, ThemeIcon::named(QStringLiteral("edit-find")), iconSize, QIcon::Disabled);

    m_edit->setObjectName(QStringLiteral("searchField"));
    m_edit->setAccessibleName(tr("Cerca note"));
    // The edit has no frame of its own, since paintEvent draws the box around it.
    m_edit->setFrame(false);
    m_edit->setFont(Theme::font(12));
    m_edit->setAttribute(Qt::WA_MacShowFocusRect, false);
    // The rounded box is this widget's; the line edit draws its text only. A transparent base is
    // the one role set here: a style sheet would freeze the placeholder's colour at the
    // appearance in force when it was applied.
    QPalette transparent;
    transparent.setColor(QPalette::Base, Qt::transparent);
    m_edit->setPalette(transparent);
    // With no text margins, the text's place in the box is set only by the layout's margins and
    // spacing.
    m_edit->setTextMargins(0, 0, 0, 0);
    // The filter sees the edit's events before the edit does; see eventFilter.
    m_edit->installEventFilter(this);

    m_clear->setObjectName(QStringLiteral("searchClearButton"));
    m_clear->setIcon(ThemeIcon::named(QStringLiteral("edit-clear")));
    m_clear->setIconSize(QSize(iconSize, iconSize));
    m_clear->setAutoRaise(true);
    // The button takes no focus, so clicking it leaves the focus where it was and does not put out
    // the focus ring.
    m_clear->setFocusPolicy(Qt::NoFocus);
    m_clear->setCursor(Qt::ArrowCursor);
    AccessibleHelp::set(m_clear, tr("Cancella la ricerca"));
    // Hidden until queryChanged finds a non-empty query.
    m_clear->setVisible(false);

    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(9, 0, 9, 0);
    layout->setSpacing(6);
    layout->addWidget(magnifier);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_clear);

    // textEdited fires only for the user's edits, not for setText. So queryChanged writing the
    // store's query back into the field does not send it to the store again.
    connect(m_edit, &QLineEdit::textEdited, m_store, &NotesStore::setSearchQuery);
    // Clearing goes through the store; the field itself empties when searchQueryChanged brings the
    // empty query back through queryChanged.
    connect(m_clear, &QToolButton::clicked, m_store, [this] { m_store->setSearchQuery(QString()); });
    connect(m_store, &NotesStore::searchQueryChanged, this, &SearchField::queryChanged);
    // Any change of the focus token counts as a request for the focus. The token's value is not
    // read.
    connect(m_store, &NotesStore::searchFocusTokenChanged, m_edit, [this] { m_edit->setFocus(Qt::ShortcutFocusReason); });
    connect(m_settings, &AppSettings::customShortcutsChanged, this, &SearchField::updatePlaceholder);
    connect(m_settings, &AppSettings::disabledShortcutsChanged, this, &SearchField::updatePlaceholder);
    // Both are run once, so a query the store already holds and the current shortcut show from the
    // start.
    queryChanged();
    updatePlaceholder();
}

QString SearchField::placeholder() const
{
    const std::optional<KeyShortcut> shortcut = m_settings->shortcut(ShortcutAction::search);
    if (!shortcut)
        return tr("Cerca");
    // The shortcut text is placed into the translated string through %1, after three spaces.
    return tr("Cerca   %1").arg(KeyShortcutText::displayString(*shortcut));
}

void SearchField::updatePlaceholder()
{
    m_edit->setPlaceholderText(placeholder());
}

void SearchField::queryChanged()
{
    const QString query = m_store->searchQuery();
    // While the user types, the model holds what the field holds: the cursor stays put.
    if (m_edit->text() != query)
        m_edit->setText(query);
    // Any character counts, spaces too, although the model takes a blank query as no search.
    m_clear->setVisible(!query.isEmpty());
}

bool SearchField::eventFilter(QObject *watched, QEvent *event)
{
    // Only a repaint is requested here, so the focus ring appears or goes. The event is not
    // consumed and goes on to the checks below.
    if (watched == m_edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    if (watched != m_edit || event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // Any modifier other than the keypad one hands the key to the edit. Shift+Down still selects
    // text in the field, while the keypad Enter and arrows carry the keypad modifier and are still
    // caught.
    if (key->modifiers() & ~Qt::KeypadModifier)
        return QWidget::eventFilter(watched, event);
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        m_store->commitSearch();
        // Returning true consumes the key, so the edit does not also act on it, for instance by
        // moving its cursor on Up or Down.
        return true;
    case Qt::Key_Down:
        m_store->selectAdjacent(1);
        return true;
    case Qt::Key_Up:
        m_store->selectAdjacent(-1);
        return true;
    case Qt::Key_Escape:
        m_store->cancelSearch();
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

void SearchField::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath box;
    box.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    // The fill is resolved against the current palette at each paint, so it follows a change of
    // appearance without any handling of its own.
    painter.fillPath(box, Theme::searchFill().resolved(palette()));
    // The ring shows only while the field has the focus; stroked inside the box's edge.
    if (m_edit->hasFocus()) {
        QColor ring = palette().color(QPalette::Highlight);
        ring.setAlphaF(0.5);
        painter.setPen(QPen(ring, 1));
        // The half-pixel inset puts the 1-pixel stroke on pixel centres just inside the box's
        // edge, so it is not clipped at the widget's border.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), cornerRadius, cornerRadius);
    }
}
