/*
 * Watches every key event of the application through one event filter, turns each into a
 * KeyShortcut, and splits the work into context (what the main window shows now), decide (a choice
 * of one KeyCommand from shortcut and context alone) and carryOut (the effect on the store or
 * settings). It also owns the system-wide summon key and the shortcut recorder: while an action is
 * recorded the hot key is unregistered so its combination reaches the recorder, and stopping
 * registers it again. Nothing is filtered or grabbed until start is called.
 */
#include "KeyboardController.h"

#include "GlobalHotKey.h"
#include "Model/AppSettings.h"
#include "Model/NotesStore.h"
#include "Model/Platform.h"
#include "QuilloryCore/Keys/KeyCode.h"
#include "Views/AppActions.h"
#include "Views/Detail/EditorZoom.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

using Modifiers = KeyShortcut::Modifiers;

bool isDeleteKey(Qt::Key key)
{
    // Both delete keys of KeyCode count as one.
    return key == KeyCode::deleteKey || key == KeyCode::forwardDelete;
}

// A widget the user is typing into: Delete or Escape there belongs to the text, never to a
// folder or a selection in the sidebar.
bool takesTyping(const QWidget *widget)
{
    // No focus widget means nothing takes typing.
    if (!widget)
        return false;
    if (const auto *line = qobject_cast<const QLineEdit *>(widget))
        return !line->isReadOnly();
    if (const auto *plain = qobject_cast<const QPlainTextEdit *>(widget))
        return !plain->isReadOnly();
    if (const auto *rich = qobject_cast<const QTextEdit *>(widget))
        return !rich->isReadOnly();
    if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(widget))
        return !spin->isReadOnly();
    // An editable combo box has a line edit to type into; a fixed one only picks entries, so keys
    // there stay free.
    if (const auto *combo = qobject_cast<const QComboBox *>(widget))
        return combo->isEditable();
    return false;
}

// The decimal digit 1 to 9 a key types, or 0.
int digitOf(const QString &text)
{
    // Only a single character counts, and 0 is excluded so that 0 can mean no digit: "3" gives 3,
    // while "0" and "12" give 0.
    if (text.size() != 1)
        return 0;
    const char16_t c = text.at(0).unicode();
    return c >= u'1' && c <= u'9' ? c - u'0' : 0;
}

// A decision for commands that need neither an action nor an index.
KeyboardController::KeyDecision only(KeyboardController::KeyCommand command)
{
    return {command, ShortcutAction(), 0};
}

} // namespace

KeyboardController::KeyboardController(NotesStore *store, AppSettings *settings, AppActions *actions,
                                       MenuEntryLookup menuEntryUsing, QObject *parent)
    : ShortcutRecorder(parent)
    , m_store(store)
    , m_settings(settings)
    , m_actions(actions)
    , m_menuEntryUsing(std::move(menuEntryUsing))
    , m_globalHotKey(new GlobalHotKey(this))
{
}

KeyboardController::~KeyboardController()
{
    // Only start installs the filter, so only then is it removed; qApp may already be gone at
    // shutdown.
    if (m_started && qApp)
        qApp->removeEventFilter(this);
}

bool KeyboardController::isGlobalHotKeyAvailable() const
{
    return m_globalHotKey->isAvailable();
}

void KeyboardController::start()
{
    // A second call would install the filter and connect pressed again, toggling the window twice
    // per press.
    if (m_started)
        return;
    m_started = true;
    qApp->installEventFilter(this);
    connect(m_globalHotKey, &GlobalHotKey::pressed, this, [this] { m_actions->toggleMainWindow(); });
    registerGlobalHotKey();
}

void KeyboardController::perform(ShortcutAction action)
{
    switch (action) {
    case ShortcutAction::nextNote:
        m_store->selectAdjacent(+1);
        break;
    case ShortcutAction::previousNote:
        m_store->selectAdjacent(-1);
        break;
    case ShortcutAction::search:
        m_store->requestSearchFocus();
        break;
    case ShortcutAction::togglePreview:
        m_store->togglePreview();
        break;
    case ShortcutAction::summon:
        m_actions->toggleMainWindow();
        break;
    }
}

void KeyboardController::toggleRecording(ShortcutAction action)
{
    // Asking again for the action already being recorded ends recording; switching straight to
    // another action keeps the hot key unregistered.
    if (m_recordingAction == action) {
        stopRecording();
        return;
    }
    setRecordingAction(action);
    // Clears any refusal left from the previous attempt.
    setRecordingMessage(std::nullopt);
    // While recording, the summon combination is an ordinary key press the recorder must see.
    m_globalHotKey->registerKey(std::nullopt);
}

void KeyboardController::stopRecording()
{
    if (!m_recordingAction)
        return;
    setRecordingAction(std::nullopt);
    setRecordingMessage(std::nullopt);
    registerGlobalHotKey();
}

void KeyboardController::registerGlobalHotKey()
{
    // With no summon shortcut set, registerKey unregisters and returns true.
    const std::optional<KeyShortcut> summon = m_settings->shortcut(ShortcutAction::summon);
    const bool registered = m_globalHotKey->registerKey(summon);
    // Where the desktop offers no system-wide keys the settings say so; that is no failure.
    setGlobalHotKeyFailed(!registered && summon && m_globalHotKey->isAvailable());
}

KeyboardController::KeyDecision KeyboardController::decide(const KeyShortcut &shortcut,
                                                           const KeyContext &context) const
{
    // The order of checks sets priority: while recording, every key goes to the recorder, even
    // outside the main window.
    if (context.recording)
        return only(KeyCommand::record);
    // Keys in any other window are left alone.
    if (!context.inMainWindow)
        return only(KeyCommand::pass);

    const Qt::Key key = shortcut.keyCode();
    const Modifiers modifiers = shortcut.modifiers();
    if (modifiers.isEmpty()) {
        // A multi-selection goes to the Trash even from a text field: the field is not what
        // the user sees selected.
        if (isDeleteKey(key) && context.multiSelectionCount > 1)
            return only(KeyCommand::requestTrash);
        // With a folder selected and no text field focused, bare Delete and Escape act on the
        // folder; otherwise bare Escape clears a multi-selection.
        if (context.hasSelectedFolder && !context.editableTextFocused) {
            if (isDeleteKey(key))
                return only(KeyCommand::deleteSelectedFolder);
            if (key == KeyCode::escape)
                return only(KeyCommand::clearSelectedFolder);
        } else if (key == KeyCode::escape && context.multiSelectionCount > 0) {
            return only(KeyCommand::clearMultiSelection);
        }
    }

    // Checked before the user's shortcuts, so an action assigned this same combination is never
    // reached.
    if (modifiers == Modifiers::command() && key == KeyCode::g)
        return only(KeyCommand::findNextOrGroup);

    // Summon is left to the global hot key: in the main window its combination falls through to
    // the checks below and otherwise passes.
    if (const std::optional<ShortcutAction> action = m_settings->action(shortcut);
        action && *action != ShortcutAction::summon) {
        return {KeyCommand::performAction, *action, 0};
    }

    if (modifiers == Modifiers::command()) {
        // Command with 1 to 9 selects a visible note by zero-based index, e.g. command+3 gives
        // index 2.
        if (const int digit = digitOf(shortcut.key()))
            return {KeyCommand::selectVisible, ShortcutAction(), digit - 1};
        // Compared on the key's text, so whichever key types "=" counts.
        if (shortcut.key() == u"=")
            return only(KeyCommand::enlargeText);
    }
    return only(KeyCommand::pass);
}

KeyboardController::KeyContext KeyboardController::context(const QWidget *window) const
{
    KeyContext context;
    context.recording = m_recordingAction.has_value();
    const QWidget *mainWindow = m_actions->mainWindow;
    // A null window is never the main window.
    context.inMainWindow = window && window == mainWindow;
    // Outside the main window the remaining fields are not computed.
    if (!context.inMainWindow)
        return context;
    // The focus widget, which need not be the watched widget.
    context.editableTextFocused = takesTyping(QApplication::focusWidget());
    context.multiSelectionCount = m_store->multiSelection().size();
    context.hasSelectedFolder = m_store->selectedFolder().has_value();
    return context;
}

void KeyboardController::carryOut(const KeyDecision &decision, const KeyShortcut &shortcut)
{
    switch (decision.command) {
    case KeyCommand::pass:
        break;
    case KeyCommand::record:
        // Records only while an action is being recorded.
        if (m_recordingAction)
            record(shortcut, *m_recordingAction);
        break;
    case KeyCommand::requestTrash:
        m_store->requestTrash();
        break;
    case KeyCommand::deleteSelectedFolder:
        // Marks the selected folder as pending deletion rather than deleting it here.
        m_store->setPendingFolderDeletion(m_store->selectedFolder());
        break;
    case KeyCommand::clearSelectedFolder:
        m_store->setSelectedFolder(std::nullopt);
        break;
    case KeyCommand::clearMultiSelection:
        m_store->clearMultiSelection();
        break;
    case KeyCommand::findNextOrGroup:
        // With the find bar shown this finds the next match; otherwise the action targets are
        // grouped into a new folder, and with no targets it beeps.
        if (m_findVisible) {
            Q_EMIT findNextRequested();
        } else if (const QList<NoteItem *> targets = m_store->actionTargets(); !targets.isEmpty()) {
            m_store->createFolder(targets);
        } else {
            m_store->platform().beep();
        }
        break;
    case KeyCommand::performAction:
        perform(decision.action);
        break;
    case KeyCommand::selectVisible:
        m_store->selectVisible(decision.index);
        break;
    case KeyCommand::enlargeText:
        // One zoom step up from the current font size.
        m_settings->setFontSize(EditorZoom::steppedSize(m_settings->fontSize(), +1));
        break;
    }
}

KeyShortcut KeyboardController::shortcut(const QKeyEvent &event)
{
    const auto key = static_cast<Qt::Key>(event.key());
    QString text;
    // Qt reports a printable key by the character it stands for, upper case for letters; with
    // Ctrl held the event's own text is a control character, so the key code says more.
    if (key > 0 && key < Qt::Key_Escape) {
        // Key codes below Escape are characters: Ctrl+A arrives as Key_A and becomes "a", while
        // the event's own text is a control character.
        const char32_t code = char32_t(key);
        text = QString::fromUcs4(&code, 1).toLower();
    } else if (!event.text().isEmpty() && event.text().at(0).isPrint()) {
        text = event.text();
    }
    return KeyShortcut(key, Modifiers::fromQt(event.modifiers()), text);
}

bool KeyboardController::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    // Both are judged: ShortcutOverride only claims the key, KeyPress acts on it.
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress)
        return false;
    // A key reaches the window object first and then its focus widget; judge it once, at the
    // widget.
    if (!watched->isWidgetType())
        return false;
    auto *keyEvent = static_cast<QKeyEvent *>(event);
    const KeyShortcut key = shortcut(*keyEvent);
    // The context comes from the watched widget's top-level window.
    const KeyDecision decision = decide(key, context(static_cast<QWidget *>(watched)->window()));
    if (decision.command == KeyCommand::pass)
        return false;
    // Accepting the override keeps the key from every menu shortcut; the key press that
    // follows is where the work is done, once.
    if (type == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    carryOut(decision, key);
    return true;
}

void KeyboardController::record(const KeyShortcut &shortcut, ShortcutAction action)
{
    // Ctrl, Alt or Meta pressed on their way to a combination.
    if (shortcut.isModifierKey())
        return;
    // A bare Delete removes the action's shortcut and ends recording.
    if (shortcut.modifiers().isEmpty() && shortcut.keyCode() == KeyCode::deleteKey) {
        m_settings->setShortcut(std::nullopt, action);
        stopRecording();
        return;
    }
    // A bare Escape cancels and leaves the shortcut as it was.
    if (shortcut.modifiers().isEmpty() && shortcut.keyCode() == KeyCode::escape) {
        stopRecording();
        return;
    }
    if (shortcut.keyCode() == 0 || shortcut.keyCode() == Qt::Key_unknown) {
        refuse(tr("Questo tasto non ha un nome: scegline un altro."));
        return;
    }
    if (!shortcut.isValidForRecording()) {
        refuse(tr("Usa almeno uno tra Ctrl Alt Meta"));
        return;
    }
    // A holder equal to the recorded action is allowed, so recording its current shortcut again
    // succeeds.
    const std::optional<ShortcutAction> holder = m_settings->action(shortcut);
    if (holder && *holder != action) {
        refuse(tr("Già usata da «%1»").arg(holder->displayName()));
        return;
    }
    // A menu entry's own key would never reach the menu again: the monitor would take it first.
    if (!holder && shortcut != action.defaultShortcut() && m_menuEntryUsing) {
        // The menu check is skipped for the action's default shortcut and when no lookup was
        // given.
        if (const std::optional<QString> entry = m_menuEntryUsing(shortcut)) {
            refuse(tr("Già usata da «%1»").arg(*entry));
            return;
        }
    }
    // stopRecording registers the hot key again, so a new summon shortcut takes effect at once.
    m_settings->setShortcut(shortcut, action);
    stopRecording();
}

void KeyboardController::refuse(const QString &message)
{
    setRecordingMessage(message);
    // A refusal keeps recording on, so the user can try another combination.
    m_store->platform().beep();
}

void KeyboardController::setRecordingAction(const std::optional<ShortcutAction> &action)
{
    // Each setter emits only on a real change.
    if (m_recordingAction == action)
        return;
    m_recordingAction = action;
    Q_EMIT recordingActionChanged();
}

void KeyboardController::setRecordingMessage(const std::optional<QString> &message)
{
    if (m_recordingMessage == message)
        return;
    m_recordingMessage = message;
    Q_EMIT recordingMessageChanged();
}

void KeyboardController::setGlobalHotKeyFailed(bool failed)
{
    if (m_globalHotKeyFailed == failed)
        return;
    m_globalHotKeyFailed = failed;
    Q_EMIT globalHotKeyFailedChanged();
}
