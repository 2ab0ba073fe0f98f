#pragma once

// Creates and owns the long-lived objects of the application, each on first use and in the
// order they depend on one another (the platform, the settings, then the notes model, which
// loads the notes folder at once), and the main window. It answers the application's life-cycle
// events: launch, activation (refresh from disk), deactivation (save every edited note), the
// session's request to save, and quitting, which saves every edited note first and does not
// let edits that could not be written go without a word.

#include "Model/PreparedNotesTask.h"
#include "Views/AppActions.h"

#include <QObject>
#include <QPointer>
#include <memory>
#include <optional>

class AppSettings;
class AppearanceController;
class ContentView;
class FindController;
class KeyboardController;
class KeyShortcut;
class MenuBarExtra;
class NotesStore;
class QuilloryCommands;
class SettingsView;
class Platform;
class QSessionManager;
class TarqController;

class AppDelegate final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppDelegate)

public:
    // settingsPath empty: the user's standard settings file. platform null: the desktop's own;
    // otherwise not owned and must outlive the delegate.
    explicit AppDelegate(const QString &settingsPath = {}, Platform *platform = nullptr, QObject *parent = nullptr);
    ~AppDelegate() override;

    // The window actions: made with the delegate, handed to every object that shows the main
    // window or reads the editor.
    AppActions *actions() { return &m_actions; }
    // The objects, each made on first demand and kept for the whole run.
    Platform *platform();
    AppSettings *settings();
    NotesStore *store();
    KeyboardController *keyboard();
    TarqController *tarq();
    FindController *find();
    ContentView *mainWindow();
    // The menu bar's command set, installed in the main window when the window is made.
    QuilloryCommands *commands() const { return m_commands.get(); }
    // The tray item; made at launch.
    MenuBarExtra *menuBarExtra() const { return m_menuBarExtra.get(); }
    // The settings window, made on first demand; null before.
    SettingsView *settingsWindow() const { return m_settingsWindow.get(); }
    // Opens the settings window, or brings it forward.
    void showSettings();
    // The notes folder being read since the application started, with its notes; the model
    // starts from it when it is of the settings' notes folder. Must be given before the model is
    // made.
    void setFirstSnapshot(std::unique_ptr<PreparedNotesTask> snapshot) { m_firstSnapshot = std::move(snapshot); }

    // Launching finished: applies the appearance, installs the editor-focus hook, opens the main
    // window, starts the keyboard controller (key monitor and system-wide key), gives the editor
    // the focus, and activates the window once its first frame is on screen.
    void applicationDidFinishLaunching();
    void applicationStateChanged(Qt::ApplicationState state);
    // Saves every note with unsaved edits, in display order; a failure is reported by the
    // model and the others are still saved. False when any save failed.
    bool saveAllNotes();
    // The quit path. Saves every edited note; when all are written, or when the previous quit
    // request was already refused and nothing was written successfully since, quits the
    // application and returns true. Otherwise shows the main window with the failure's alert,
    // stays, and returns false.
    bool requestQuit();
    // The session asks to save before logging out: like quitting, but a failure cancels the
    // logout when the session lets the application ask the user.
    void commitData(QSessionManager &manager);
    // After the event loop has ended: finishes what a user would miss — the writes of notes
    // still under way and the folder commands waiting for them; Tarq's programs are ended — and
    // tells whether the process may end now without tearing its objects down. False while the
    // clipboard is still to go to the desktop's clipboard manager (ClipboardManagerHandOff).
    bool finishForExit();

private:
    // Takes the outcome of saving every note (saveAllNotes()) and returns it.
    bool allSaved(bool saved);
    // Hands find and replace to the detail pane, the menus and the keyboard controller.
    void installFind();
    // The title of a menu entry using a combination, once the menus exist.
    std::optional<QString> menuEntryUsing(const KeyShortcut &shortcut) const;

    // First, so that it goes last: every object below may hold it.
    AppActions m_actions;
    Platform *m_platform = nullptr;
    std::unique_ptr<Platform> m_ownedPlatform;
    QString m_settingsPath;
    std::unique_ptr<PreparedNotesTask> m_firstSnapshot;
    std::unique_ptr<AppSettings> m_settings;
    std::unique_ptr<AppearanceController> m_appearance;
    std::unique_ptr<NotesStore> m_store;
    std::unique_ptr<FindController> m_find;
    std::unique_ptr<KeyboardController> m_keyboard;
    std::unique_ptr<TarqController> m_tarq;
    std::unique_ptr<QuilloryCommands> m_commands;
    std::unique_ptr<MenuBarExtra> m_menuBarExtra;
    std::unique_ptr<ContentView> m_mainWindow;
    std::unique_ptr<SettingsView> m_settingsWindow;
    Qt::ApplicationState m_state = Qt::ApplicationInactive;
    // A quit was refused because edits could not be written; the next request quits anyway.
    bool m_quitRefused = false;
};
