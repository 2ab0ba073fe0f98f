#pragma once

// The window keys that reach the sidebar until the window's menus carry them: the search
// shortcut (Ctrl+K unless reassigned) focuses the search field, Ctrl+N makes a new note in the
// selected note's folder. An application event filter, so that a key the focused text view
// would claim for itself (Ctrl+K deletes to the end of the line there) still reaches the
// sidebar; it acts only on keys pressed in the sidebar's own window.

#include <QObject>

class AppSettings;
class NotesStore;
class QKeyEvent;
class QWidget;

class SidebarWindowShortcuts final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SidebarWindowShortcuts)

public:
    SidebarWindowShortcuts(NotesStore *store, AppSettings *settings, QWidget *sidebar);
    ~SidebarWindowShortcuts() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Command : quint8 { none, search, newNote };
    Command commandFor(const QKeyEvent *key) const;

    NotesStore *const m_store;
    AppSettings *const m_settings;
    QWidget *const m_sidebar;
};
