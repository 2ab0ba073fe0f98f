#pragma once

// Window shortcuts for the editor's commands (renaming the note from its title), kept in this
// one place until the application's menus carry these entries with their keys; then the menus
// call the same operations and this goes.

class NotesStore;
class QWidget;

namespace EditorShortcuts {

// Installs the shortcuts on window; they live as its children.
void install(QWidget *window, NotesStore *store);

} // namespace EditorShortcuts
