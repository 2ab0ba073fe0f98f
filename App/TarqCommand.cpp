/*
 * Creates the window's send-to-Tarq action, sends its trigger to the controller's panel, and
 * recomputes its enabled state whenever the store's selection or notes change.
 */
#include "TarqCommand.h"

#include "NotesStore.h"
#include "Tarq/TarqController.h"

#include <QAction>
#include <QWidget>

namespace TarqCommand {

QAction *install(QWidget *window, NotesStore *store, TarqController *tarq)
{
    auto *action = new QAction(QObject::tr("Invia a Tarq…"), window);
    action->setObjectName(QStringLiteral("tarqAction"));
    // The keypad's Enter is the same key to a user.
    action->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Return),
                          QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Enter)});
    action->setShortcutContext(Qt::WindowShortcut);
    QObject::connect(action, &QAction::triggered, tarq, &TarqController::showPanel);
    // The action is enabled only while the client reports a command-line path and the store has a
    // selected item; the same check runs on both store signals and once at install.
    const auto refresh = [action, store, tarq] {
        action->setEnabled(tarq->client().cliPath && store->selectedItem());
    };
    // With the action as context object, both connections end when the action is destroyed.
    QObject::connect(store, &NotesStore::selectedIDChanged, action, refresh);
    QObject::connect(store, &NotesStore::notesChanged, action, refresh);
    refresh();
    window->addAction(action);
    return action;
}

} // namespace TarqCommand
