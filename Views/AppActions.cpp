#include "AppActions.h"

#include "Model/ContinuationBlocks.h"

#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QWindow>

void AppActions::toggleMainWindow()
{
    const bool frontmost = QGuiApplication::applicationState() == Qt::ApplicationActive && mainWindow
            && mainWindow->isVisible() && !mainWindow->isMinimized() && mainWindow->isActiveWindow();
    // Hiding the application has no desktop-wide meaning here: the window goes to the task bar.
    if (frontmost)
        mainWindow->showMinimized();
    else
        showMainWindow();
}

void AppActions::showMainWindow()
{
    if (mainWindow && (mainWindow->isVisible() || mainWindow->isMinimized())) {
        // Withdrawn behind Qt's back (unmapped by another client or the window manager), the
        // window still counts as shown and show() alone would not map it again.
        const QWindow *handle = mainWindow->windowHandle();
        if (mainWindow->isVisible() && !mainWindow->isMinimized() && handle && !handle->isExposed())
            mainWindow->hide();
        mainWindow->setWindowState((mainWindow->windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        mainWindow->show();
        mainWindow->raise();
        mainWindow->activateWindow();
    } else if (openMainWindow) {
        // A copy: showing the window installs a new callback, replacing the running one.
        const std::function<void()> open = openMainWindow;
        open();
    }
    if (focusEditor) {
        const std::function<void()> focus = focusEditor;
        focus();
    }
}

QTextDocument *AppActions::shownDocument() const
{
    return editor ? editor->document() : nullptr;
}

TextRange AppActions::selectedRange() const
{
    if (!editor)
        return {0, 0};
    const QTextCursor cursor = editor->textCursor();
    // In the text's positions: the cuts between the blocks of a long line are no characters.
    return ContinuationBlocks::of(editor->document())
            .toText(TextRange{cursor.selectionStart(), cursor.selectionEnd() - cursor.selectionStart()});
}
