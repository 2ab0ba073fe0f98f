#pragma once

// The one object through which any part of the program shows, hides or focuses the main window
// and reaches the editor's current text view. It holds both weakly: a destroyed window or text
// view reads as absent. The main window reports itself and installs the hook that reopens it;
// the delegate installs the hook that gives the editor the keyboard focus; the main window
// reports the editor's text view. It also answers the notes model's questions about the editor
// on screen. The application makes one and hands it to whoever shows the window or reads the
// editor; it holds no widget of its own. Main thread only.

#include "Model/EditorAccess.h"

#include <QPointer>
#include <QWidget>
#include <functional>

class QPlainTextEdit;

class AppActions final : public EditorAccess
{
public:
    AppActions() = default;

    // The main window; set by the window itself.
    QPointer<QWidget> mainWindow;
    // The text view of the note editor on screen; set by the main window, which shows the editor.
    QPointer<QPlainTextEdit> editor;
    // Opens the main window again after it was closed; installed by the window each time it
    // is shown. Installing replaces the previous callback.
    std::function<void()> openMainWindow;
    // Asks the editor to take the keyboard focus; installed at launch.
    std::function<void()> focusEditor;

    // Minimises the main window when the application is active and the main window is shown
    // and active; otherwise shows it.
    void toggleMainWindow();
    // Brings the main window forward (restoring it when minimised, reopening it when closed),
    // then asks the editor for the keyboard focus.
    void showMainWindow();

    QTextDocument *shownDocument() const override;
    TextRange selectedRange() const override;
};
