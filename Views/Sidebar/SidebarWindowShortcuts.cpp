#include "SidebarWindowShortcuts.h"

#include "AppSettings.h"
#include "KeyShortcutText.h"
#include "NotesStore.h"
#include "ShortcutAction.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

SidebarWindowShortcuts::SidebarWindowShortcuts(NotesStore *store, AppSettings *settings, QWidget *sidebar)
    : QObject(sidebar)
    , m_store(store)
    , m_settings(settings)
    , m_sidebar(sidebar)
{
    qApp->installEventFilter(this);
}

SidebarWindowShortcuts::~SidebarWindowShortcuts()
{
    qApp->removeEventFilter(this);
}

SidebarWindowShortcuts::Command SidebarWindowShortcuts::commandFor(const QKeyEvent *key) const
{
    const QKeySequence pressed(key->keyCombination());
    if (const std::optional<KeyShortcut> search = m_settings->shortcut(ShortcutAction::search);
        search && KeyShortcutText::keySequence(*search) == pressed)
        return Command::search;
    if (pressed == QKeySequence(Qt::CTRL | Qt::Key_N))
        return Command::newNote;
    return Command::none;
}

bool SidebarWindowShortcuts::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return false;
    auto *widget = qobject_cast<QWidget *>(watched);
    // Keys go first to the focus widget (the window itself when nothing has the focus); the
    // copies that travel up to its parents are not looked at again.
    const QWidget *first = QApplication::focusWidget() ? QApplication::focusWidget() : m_sidebar->window();
    if (widget != first || widget->window() != m_sidebar->window())
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    const Command command = commandFor(key);
    if (command == Command::none)
        return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // Claimed here, so that no text view or action takes it; the key press follows.
        key->accept();
        return true;
    }
    if (command == Command::search) {
        m_store->requestSearchFocus();
    } else {
        const NoteItem *selected = m_store->selectedItem();
        m_store->createNote(selected ? selected->folder() : std::nullopt);
    }
    return true;
}
