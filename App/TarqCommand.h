#pragma once

// The command "Invia a Tarq…" (Ctrl+Shift+Return) as an action of the main window: it opens the
// send panel for the selected note, exactly as the toolbar's paper plane does, and is disabled
// while no note is selected or Tarq's command-line tool was not found.

class NotesStore;
class QAction;
class QWidget;
class TarqController;

namespace TarqCommand {

// Adds the action to window (a window-wide shortcut) and keeps its enabled state current.
QAction *install(QWidget *window, NotesStore *store, TarqController *tarq);

} // namespace TarqCommand
