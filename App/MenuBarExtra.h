#pragma once

// The application's item in the desktop's system tray, shown while the setting asks for it and
// the desktop has a tray: a drawn "Q.L." mark in the palette's text colour, and a menu that
// brings the main window forward, makes a new note (also from the clipboard), opens one of the
// eight most recently modified notes, opens the settings and quits. Every entry that acts on
// notes first brings the main window forward, so the result is visible. The menu is filled each
// time it opens, from the model's state of that moment.

#include <QIcon>
#include <QList>
#include <QObject>
#include <memory>

class AppSettings;
class NoteItem;
class NotesStore;
class QMenu;
class QSystemTrayIcon;

class MenuBarExtra final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MenuBarExtra)

public:
    static constexpr int recentCount = 8;

    MenuBarExtra(NotesStore *store, AppSettings *settings, QObject *parent = nullptr);
    ~MenuBarExtra() override;

    QMenu *menu() const { return m_menu.get(); }
    // Null while the item is not in the tray.
    QSystemTrayIcon *trayIcon() const { return m_tray; }
    // Empties and refills the menu.
    void rebuildMenu();

    // The most recently modified notes, newest first; notes with equal dates keep their order.
    static QList<NoteItem *> recentNotes(const QList<NoteItem *> &notes, int limit = recentCount);
    // "Lista  —  Casa" for a note in a folder, "Lista" at the top level.
    static QString recentNoteLabel(const NoteItem *note);
    // The "Q.L." mark in a colour at the tray's usual sizes.
    static QIcon icon(const QColor &color);

Q_SIGNALS:
    void settingsRequested();
    void quitRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Puts the item in the tray or takes it out, as the setting and the desktop allow.
    void updatePresence();

    NotesStore *const m_store;
    AppSettings *const m_settings;
    std::unique_ptr<QMenu> m_menu;
    QSystemTrayIcon *m_tray = nullptr;
};
