#pragma once

// Sees every key press of the application before any view or menu does. In the main window it
// carries out the four in-application reassignable shortcuts, Ctrl+1 to Ctrl+9, Ctrl+=, Ctrl+G,
// and Delete or Escape on a selected folder or a multi-selection; while the settings window
// records a new shortcut it takes every key press, in any window, and judges it. It also keeps
// the system-wide summon key registered through GlobalHotKey. Every other key goes on to the
// focused view and the menus untouched.
//
// Deciding what a key does (decide(), a pure function of the key and a snapshot of the state)
// is kept apart from doing it, so the table of keys is checked without a window. The menus call
// perform() for the same actions. It shows, hides and recognises the main window through the
// window actions it is given, and is the settings window's shortcut recorder.

#include "Model/ShortcutAction.h"
#include "QuilloryCore/Keys/KeyShortcut.h"
#include "Views/Settings/ShortcutRecorder.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class AppActions;
class AppSettings;
class GlobalHotKey;
class NotesStore;
class QKeyEvent;
class QWidget;

class KeyboardController final : public ShortcutRecorder
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(KeyboardController)

public:
    // What a key press asks for.
    enum class KeyCommand {
        pass, // on to the focused view and the menus
        record, // judged by the recorder
        requestTrash, // the multi-selection to the Trash, after confirmation
        deleteSelectedFolder, // asks to delete the folder under the sidebar's cursor
        clearSelectedFolder,
        clearMultiSelection,
        findNextOrGroup, // Ctrl+G: next match with the find bar open, else a new folder
        performAction, // a reassignable action
        selectVisible, // the n-th visible note
        enlargeText,
    };

    struct KeyDecision
    {
        KeyCommand command = KeyCommand::pass;
        ShortcutAction action; // for performAction
        int index = 0; // for selectVisible, from 0
        friend bool operator==(const KeyDecision &, const KeyDecision &) = default;
    };

    // What decide() needs to know of the application at the moment of the key press.
    struct KeyContext
    {
        bool recording = false;
        // The key was sent to the main window (not the settings window, a dialog or a menu).
        bool inMainWindow = false;
        // A text field or text view that takes typing holds the focus.
        bool editableTextFocused = false;
        qsizetype multiSelectionCount = 0;
        bool hasSelectedFolder = false;
    };

    // The title of a menu entry already using a combination, if any.
    using MenuEntryLookup = std::function<std::optional<QString>(const KeyShortcut &)>;

    // menuEntryUsing refuses, while recording, a combination a menu entry already owns, since
    // the menu would never see it again; without it only the actions' own keys are checked.
    KeyboardController(NotesStore *store, AppSettings *settings, AppActions *actions,
                       MenuEntryLookup menuEntryUsing = {}, QObject *parent = nullptr);
    ~KeyboardController() override;

    std::optional<ShortcutAction> recordingAction() const override { return m_recordingAction; }
    std::optional<QString> recordingMessage() const override { return m_recordingMessage; }
    bool globalHotKeyFailed() const override { return m_globalHotKeyFailed; }
    bool isGlobalHotKeyAvailable() const override;
    GlobalHotKey *globalHotKey() const { return m_globalHotKey; }

    // Installs the key monitor and registers the summon key, once.
    void start();
    // Carries out a reassignable action (the menus call this too).
    void perform(ShortcutAction action);
    void toggleRecording(ShortcutAction action) override;
    void stopRecording() override;
    void registerGlobalHotKey() override;

    // Whether the find bar is open, as its controller reports it: Ctrl+G then asks for the next
    // match instead of grouping.
    void setFindVisible(bool visible) { m_findVisible = visible; }

    // The decision for one key press. Pure: reads only the settings' shortcuts.
    KeyDecision decide(const KeyShortcut &shortcut, const KeyContext &context) const;
    // The state the monitor sees for a key sent to a widget of window.
    KeyContext context(const QWidget *window) const;
    // Carries out a decision that is not pass; the key is then consumed.
    void carryOut(const KeyDecision &decision, const KeyShortcut &shortcut);
    // The shortcut a key event stands for: Qt's key code, the four modifiers, and the text the
    // key types without modifiers.
    static KeyShortcut shortcut(const QKeyEvent &event);

Q_SIGNALS:
    // Ctrl+G with the find bar open: the next match.
    void findNextRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void record(const KeyShortcut &shortcut, ShortcutAction action);
    void refuse(const QString &message);
    void setRecordingAction(const std::optional<ShortcutAction> &action);
    void setRecordingMessage(const std::optional<QString> &message);
    void setGlobalHotKeyFailed(bool failed);

    NotesStore *const m_store;
    AppSettings *const m_settings;
    AppActions *const m_actions;
    const MenuEntryLookup m_menuEntryUsing;
    GlobalHotKey *const m_globalHotKey;
    bool m_findVisible = false;
    std::optional<ShortcutAction> m_recordingAction;
    std::optional<QString> m_recordingMessage;
    bool m_globalHotKeyFailed = false;
    bool m_started = false;
};
