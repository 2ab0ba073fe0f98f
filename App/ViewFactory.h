#pragma once

// Makes the two columns of the main window. The main window knows them only as widgets, so the
// sidebar and the detail pane can be built and swapped without touching it.

class AppSettings;
class NotesStore;
class QWidget;
class TarqController;

namespace ViewFactory {

// The left column: the notes and folders.
QWidget *makeSidebar(NotesStore *store, AppSettings *settings, QWidget *parent);
// The right column: the selected note.
QWidget *makeDetail(NotesStore *store, AppSettings *settings, QWidget *parent);
// Gives the detail column made above the hand-off to Tarq (its toolbar's send button).
void attachTarq(QWidget *detail, TarqController *tarq);

} // namespace ViewFactory
