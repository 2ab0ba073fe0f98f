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
// perform() for the same actions.

#include "KeyShortcut.h"
#include "ShortcutAction.h"

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class AppSettings;
class GlobalHotKey;
class NotesStore;
class QKeyEvent;
class QWidget;

class KeyboardController final : public QObject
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

    KeyboardController(NotesStore *store, AppSettings *settings, QObject *parent = nullptr);
    ~KeyboardController() override;

    // The action whose new shortcut is being recorded; none when not recording.
    std::optional<ShortcutAction> recordingAction() const { return m_recordingAction; }
    // Why the last recorded combination was refused; none otherwise.
    std::optional<QString> recordingMessage() const { return m_recordingMessage; }
    // The last registration of the summon key failed because another program holds it.
    bool globalHotKeyFailed() const { return m_globalHotKeyFailed; }
    // Whether this desktop lets the application register a system-wide key at all.
    bool isGlobalHotKeyAvailable() const;
    GlobalHotKey *globalHotKey() const { return m_globalHotKey; }

    // Installs the key monitor and registers the summon key, once.
    void start();
    // Carries out a reassignable action (the menus call this too).
    void perform(ShortcutAction action);
    // Starts recording a shortcut for action, or stops when action is already being recorded.
    void toggleRecording(ShortcutAction action);
    // Ends a recording, if any, without storing anything, and registers the summon key again.
    void stopRecording();
    void registerGlobalHotKey();

    // The decision for one key press. Pure: reads only the settings' shortcuts.
    KeyDecision decide(const KeyShortcut &shortcut, const KeyContext &context) const;
    // The state the monitor sees for a key sent to a widget of window.
    KeyContext context(const QWidget *window) const;
    // Carries out a decision that is not pass; the key is then consumed.
    void carryOut(const KeyDecision &decision, const KeyShortcut &shortcut);
    // The shortcut a key event stands for: Qt's key code, the four modifiers, and the text the
    // key types without modifiers.
    static KeyShortcut shortcut(const QKeyEvent &event);

    // Whether the find bar is open and steps to its next match; installed by whoever owns the
    // find controller. Without them Ctrl+G always groups.
    std::function<bool()> isFindVisible;
    std::function<void()> findNext;
    // The title of a menu entry already using a combination, if any; refuses that combination
    // while recording, since the menu would never see it again.
    std::function<std::optional<QString>(const KeyShortcut &)> menuEntryUsing;

Q_SIGNALS:
    void recordingActionChanged();
    void recordingMessageChanged();
    void globalHotKeyFailedChanged();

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
    GlobalHotKey *const m_globalHotKey;
    std::optional<ShortcutAction> m_recordingAction;
    std::optional<QString> m_recordingMessage;
    bool m_globalHotKeyFailed = false;
    bool m_started = false;
};
