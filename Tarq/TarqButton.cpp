#include "TarqButton.h"
#include "Views/Shared/AccessibleHelp.h"

#include "TarqController.h"
#include "TarqIcons.h"
#include "TarqSendPanel.h"
#include "Model/NoteItem.h"
#include "Model/NotesStore.h"
#include "Views/Detail/DetailToolbar.h"

#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QIcon>
#include <QKeySequence>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// Filled from a successful send until the panel is opened again.
QIcon planeIcon(bool filled, const QPalette &palette)
{
    return TarqIcons::icon(filled ? TarqIcons::Shape::paperPlaneFilled : TarqIcons::Shape::paperPlane,
                           palette.color(QPalette::ButtonText));
}

} // namespace

TarqButton::TarqButton(NotesStore *store, TarqController *tarq, QWidget *parent)
    : QToolButton(parent)
    , m_store(store)
    , m_tarq(tarq)
{
    setObjectName(QStringLiteral("tarqButton"));
    setAutoRaise(true);
    AccessibleHelp::set(this, tr("Invia a Tarq (%1)")
                   .arg(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Return).toString(QKeySequence::NativeText)));
    connect(this, &QToolButton::clicked, tarq, &TarqController::showPanel);
    connect(tarq, &TarqController::confirmationChanged, this, &TarqButton::refreshState);
    connect(tarq, &TarqController::panelPresentedChanged, this, &TarqButton::presentedChanged);
    setItem(nullptr);
}

TarqButton::~TarqButton()
{
    delete m_popover;
}

TarqButton *TarqButton::addTo(DetailToolbar *toolbar, NotesStore *store, TarqController *tarq)
{
    auto *button = new TarqButton(store, tarq, toolbar);
    toolbar->addTrailingWidget(button);
    connect(toolbar, &DetailToolbar::contentChanged, button, &TarqButton::setItem);
    button->setItem(toolbar->actionItem());
    return button;
}

TarqSendPanel *TarqButton::panel() const
{
    return m_panel;
}

void TarqButton::setItem(NoteItem *item)
{
    if (m_item != item) {
        if (m_item)
            disconnect(m_item, nullptr, this, nullptr);
        m_item = item;
        if (item)
            connect(item, &NoteItem::documentChanged, this, &TarqButton::refreshState);
    }
    refreshState();
}

void TarqButton::refreshState()
{
    setVisible(m_item && m_tarq->client().cliPath);
    setEnabled(m_item && m_item->isLoaded());
    setIcon(planeIcon(m_tarq->confirmation().has_value(), palette()));
}

void TarqButton::presentedChanged()
{
    if (m_tarq->isPanelPresented())
        openPopover();
    else
        closePopover();
}

void TarqButton::openPopover()
{
    if (m_popover)
        return;
    // The menu command may ask while no note is shown or its text is not loaded: there is
    // nothing to hand over.
    const std::optional<NotesStore::TextToShare> shared = m_item ? m_store->textToShare(m_item) : std::nullopt;
    if (!shared) {
        m_tarq->setPanelPresented(false);
        return;
    }
    // Only the last extension goes: "a.b.md" is titled "a.b".
    const QString title = QFileInfo(m_item->url()).completeBaseName();

    auto *popover = new QFrame(window(), Qt::Popup);
    popover->setObjectName(QStringLiteral("tarqPopover"));
    popover->setFrameShape(QFrame::StyledPanel);
    popover->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(popover);
    layout->setContentsMargins(0, 0, 0, 0);
    // The popover follows its content: the first refresh fills it after it opened.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // The panel follows the note it was opened for: another program's change, keys played in,
    // a long text still arriving. It reads the text again when told, and at each send.
    const auto source = [store = m_store, item = QPointer<NoteItem>(m_item)] {
        std::optional<NotesStore::TextToShare> now = item ? store->textToShare(item) : std::nullopt;
        return now.value_or(NotesStore::TextToShare{});
    };
    m_panel = new TarqSendPanel(m_tarq, title, source, popover);
    for (auto signal : {&NoteItem::textEdited, &NoteItem::textReplaced, &NoteItem::revisionChanged,
                        &NoteItem::documentChanged})
        connect(m_item, signal, m_panel, &TarqSendPanel::sourceChanged);
    layout->addWidget(m_panel);
    popover->installEventFilter(this);
    m_popover = popover;

    // Below the button, its right edge under the button's, kept on the screen.
    popover->adjustSize();
    QPoint position = mapToGlobal(QPoint(width() - popover->width(), height() + 2));
    if (const QScreen *screen = this->screen()) {
        const QRect available = screen->availableGeometry();
        position.setX(std::clamp(position.x(), available.left(), std::max(available.left(), available.right() - popover->width())));
    }
    popover->move(position);
    popover->show();
    m_panel->setFocus(Qt::PopupFocusReason);
}

void TarqButton::closePopover()
{
    if (m_popover)
        m_popover->close();
}

void TarqButton::changeEvent(QEvent *event)
{
    QToolButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        setIcon(planeIcon(m_tarq->confirmation().has_value(), palette()));
}

bool TarqButton::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_popover && event->type() == QEvent::Hide) {
        // Dismissed by a click outside or Escape, or closed by the controller: either way the
        // panel is gone.
        m_popover->deleteLater();
        m_popover = nullptr;
        m_panel = nullptr;
        m_tarq->setPanelPresented(false);
    }
    return QToolButton::eventFilter(watched, event);
}
