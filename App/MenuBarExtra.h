#pragma once

// The application's item in the desktop's system tray, shown while the setting asks for it and
// the desktop has a tray: a drawn "Q.L." mark, and a menu that
// brings the main window forward, makes a new note (also from the clipboard), opens one of the
// eight most recently modified notes, opens the settings and quits. Every entry that acts on
// notes first brings the main window forward, so the result is visible. The menu is filled each
// time it opens, from the model's state of that moment.
//
// The panel's colour is unknown here (a light scheme can come with a dark panel), so the mark
// carries a thin outline that contrasts with its fill and reads on any panel. The fill follows
// the desktop's colour scheme, not the application's appearance, and changes with it.

#include "Views/DesktopColorScheme.h"

#include <QIcon>
#include <QPointer>
#include <QList>
#include <QObject>
#include <memory>

class AppActions;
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

    // desktop (not owned, may be null for no preference) gives the colour scheme the mark follows;
    // actions bring the main window forward.
    MenuBarExtra(NotesStore *store, AppSettings *settings, AppActions *actions, DesktopColorScheme *desktop,
                 QObject *parent = nullptr);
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
    // The "Q.L." mark filled with a colour, outlined in black or white, whichever stands out
    // from the fill, at the tray's usual sizes.
    static QIcon icon(const QColor &color);
    // The fill of the mark under a desktop colour scheme: light on a dark scheme, dark otherwise.
    static QColor markColour(DesktopColorScheme::Preference scheme);
    // The accessible name of the item.
    static QString accessibleName() { return QStringLiteral("Quillory"); }

Q_SIGNALS:
    void settingsRequested();
    void quitRequested();

private:
    // Puts the item in the tray or takes it out, as the setting and the desktop allow.
    void updatePresence();
    QIcon currentIcon() const;

    NotesStore *const m_store;
    AppSettings *const m_settings;
    AppActions *const m_actions;
    QPointer<DesktopColorScheme> m_desktop;
    std::unique_ptr<QMenu> m_menu;
    QSystemTrayIcon *m_tray = nullptr;
};
