/*
 * Tests the keyboard controller, which turns a key, its modifiers, its text and a context of
 * focus, selection and recording into a decision: a command, an action and an index. It then
 * carries the decision out against the notes store, the settings and the platform. The fixture
 * builds a store over a temporary notes folder, a controller over it with a menu lookup the tests
 * can swap, and a shown main window whose focus tests move between a text field and another
 * widget. Table tests call decide directly. The others send real key clicks through Qt, or feed
 * carryOut a record command, and check the store, settings, signals and beep count.
 */
#include "Keyboard/GlobalHotKey.h"
#include "Keyboard/KeyboardController.h"
#include "Model/AppSettings.h"
#include "Model/NotesStore.h"
#include "Views/AppActions.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/TestSupport.h"

#include <QAction>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

using Command = KeyboardController::KeyCommand;
using Context = KeyboardController::KeyContext;
using Decision = KeyboardController::KeyDecision;
using Modifiers = KeyShortcut::Modifiers;

// A default-built Modifiers holds no modifier; command() is the set the Ctrl key clicks below are
// decided with, as the table's Ctrl cases show.
constexpr Modifiers none;
constexpr Modifiers ctrl = Modifiers::command();
constexpr Modifiers shift = Modifiers::shift();

// A notes folder with three notes at the top level and one in the folder Casa, a keyboard
// controller over it, and a stand-in main window with a text field and a menu entry on Ctrl+G.
class KeyboardControllerTest : public ::testing::Test
{
protected:
    // The notes directory is set before the files are written and the store is built, so the store
    // finds all four notes, three at the top and Lista inside Casa.
    void SetUp() override
    {
        settings.setNotesDirectory(home.notesPath());
        for (const char *name : {"Uno.md", "Due.md", "Tre.md", "Casa/Lista.md"})
            ASSERT_TRUE(TestSupport::writeFile(home.notesPath() + u'/' + QString::fromLatin1(name), "x"));
        store = std::make_unique<NotesStore>(&settings, &platform);
        keyboard = std::make_unique<KeyboardController>(
                store.get(), &settings, &actions, [this](const KeyShortcut &shortcut) -> std::optional<QString> {
                    return menuEntryUsing ? menuEntryUsing(shortcut) : std::nullopt;
                });

        window = std::make_unique<QWidget>();
        field = new QLineEdit(window.get());
        other = new QWidget(window.get());
        // StrongFocus lets the plain widget take keyboard focus, so key clicks can land outside
        // any text field.
        other->setFocusPolicy(Qt::StrongFocus);
        auto *layout = new QVBoxLayout(window.get());
        layout->addWidget(field);
        layout->addWidget(other);
        // The entry shares Ctrl+G with the controller's own command; the tests watch its triggered
        // signal to prove the controller takes the key before the menu.
        menuEntry = new QAction(u"Raggruppa in nuova cartella"_qs, window.get());
        menuEntry->setShortcut(QKeySequence(u"Ctrl+G"_qs));
        window->addAction(menuEntry);
        // actions.mainWindow names the window before start runs, so start sees the window the
        // controller treats as main.
        actions.mainWindow = window.get();
        window->show();
        // Making the window active lets QTest key clicks on its children count as typing in the
        // main window.
        QApplication::setActiveWindow(window.get());
        keyboard->start();
    }

    // Teardown runs in the reverse order of dependence: the controller holds the store and the
    // actions, so it goes first; the window takes the field, the other widget and the menu entry
    // with it; the store goes last.
    void TearDown() override
    {
        keyboard.reset();
        window.reset();
        store.reset();
    }

    // A linear search by title that returns nullptr when nothing matches; callers dereference the
    // result at once, so they pass only titles written in SetUp.
    NoteItem *note(const QString &title) const
    {
        for (NoteItem *item : store->notes()) {
            if (item->title() == title)
                return item;
        }
        return nullptr;
    }

    // Wraps the key, modifiers and text into a KeyShortcut so each table row stays one line;
    // decide returns the decision without carrying it out.
    Decision decide(Qt::Key key, Modifiers modifiers, const QString &text, const Context &context) const
    {
        return keyboard->decide(KeyShortcut(key, modifiers, text), context);
    }

    TestSupport::TemporaryHome home;
    AppSettings settings{home.path() + u"/settings.ini"_qs};
    FakePlatform platform;
    std::unique_ptr<NotesStore> store;
    AppActions actions;
    // The menu entries a recorded combination is checked against; none unless a test says.
    KeyboardController::MenuEntryLookup menuEntryUsing;
    std::unique_ptr<KeyboardController> keyboard;
    std::unique_ptr<QWidget> window;
    QLineEdit *field = nullptr;
    QWidget *other = nullptr;
    QAction *menuEntry = nullptr;
};

TEST_F(KeyboardControllerTest, DecidesEachKeyByTheStateOfTheMainWindow)
{
    // Each context is copied from a simpler one and changes one field, so every row below differs
    // from its neighbour by one piece of state.
    Context main;
    main.inMainWindow = true;
    Context typing = main;
    typing.editableTextFocused = true;
    Context folder = main;
    folder.hasSelectedFolder = true;
    Context folderWhileTyping = folder;
    folderWhileTyping.editableTextFocused = true;
    Context twoSelectedWhileTyping = folderWhileTyping;
    twoSelectedWhileTyping.multiSelectionCount = 2;
    Context threeSelected = typing;
    threeSelected.multiSelectionCount = 3;
    Context oneSelected = main;
    oneSelected.multiSelectionCount = 1;
    // elsewhere has a folder and three notes selected but is not in the main window, which must
    // make every key pass regardless of the selection.
    Context elsewhere;
    elsewhere.multiSelectionCount = 3;
    elsewhere.hasSelectedFolder = true;
    Context recording;
    recording.recording = true;

    struct Case
    {
        const char *what;
        Qt::Key key;
        Modifiers modifiers;
        const char *text;
        Context context;
        Decision expected;
    };
    // A decision that needs only its command carries a default action and index 0, so these rows
    // compare equal only if decide fills neither.
    const auto only = [](Command command) { return Decision{command, ShortcutAction(), 0}; };
    // The digit rows give the index as the digit minus one, so Ctrl+3 selects position 2 and
    // Ctrl+9 position 8, while Ctrl+0 is left to the menu. The selection rows turn on count and
    // focus: Backspace trashes three selected notes but passes on one, and Escape while typing
    // passes over a folder yet ends a multi-selection.
    const Case cases[] = {
        {"a letter", Qt::Key_A, none, "a", main, only(Command::pass)},
        {"Ctrl+G", Qt::Key_G, ctrl, "g", typing, only(Command::findNextOrGroup)},
        {"Ctrl+Shift+G is the menu's", Qt::Key_G, ctrl | shift, "g", main, only(Command::pass)},
        {"Ctrl+3", Qt::Key_3, ctrl, "3", main, {Command::selectVisible, ShortcutAction(), 2}},
        {"Ctrl+9", Qt::Key_9, ctrl, "9", main, {Command::selectVisible, ShortcutAction(), 8}},
        {"Ctrl+0 is the menu's", Qt::Key_0, ctrl, "0", main, only(Command::pass)},
        {"Ctrl+=", Qt::Key_Equal, ctrl, "=", main, only(Command::enlargeText)},
        {"Ctrl+Shift+= is not", Qt::Key_Plus, ctrl | shift, "+", main, only(Command::pass)},
        {"Ctrl+Down", Qt::Key_Down, ctrl, "", typing, {Command::performAction, ShortcutAction::nextNote, 0}},
        {"Ctrl+K", Qt::Key_K, ctrl, "k", main, {Command::performAction, ShortcutAction::search, 0}},
        {"Ctrl+Shift+P", Qt::Key_P, ctrl | shift, "p", main, {Command::performAction, ShortcutAction::togglePreview, 0}},
        {"the summon key is the hot key's", Qt::Key_N, Modifiers::control() | Modifiers::option(), "n", main,
         only(Command::pass)},
        {"Delete on three notes, from a text field", Qt::Key_Delete, none, "", threeSelected, only(Command::requestTrash)},
        {"Backspace on three notes", Qt::Key_Backspace, none, "", threeSelected, only(Command::requestTrash)},
        {"Backspace on one note", Qt::Key_Backspace, none, "", oneSelected, only(Command::pass)},
        {"Backspace on a folder", Qt::Key_Backspace, none, "", folder, only(Command::deleteSelectedFolder)},
        {"Delete on a folder", Qt::Key_Delete, none, "", folder, only(Command::deleteSelectedFolder)},
        {"Backspace on a folder while typing", Qt::Key_Backspace, none, "", folderWhileTyping, only(Command::pass)},
        {"Escape on a folder", Qt::Key_Escape, none, "", folder, only(Command::clearSelectedFolder)},
        {"Escape on a folder while typing", Qt::Key_Escape, none, "", folderWhileTyping, only(Command::pass)},
        {"Escape while typing ends a multi-selection", Qt::Key_Escape, none, "", twoSelectedWhileTyping,
         only(Command::clearMultiSelection)},
        {"Escape with nothing", Qt::Key_Escape, none, "", main, only(Command::pass)},
        {"another window", Qt::Key_Backspace, none, "", elsewhere, only(Command::pass)},
        {"Ctrl+G in another window", Qt::Key_G, ctrl, "g", elsewhere, only(Command::pass)},
        {"recording takes anything", Qt::Key_A, none, "a", recording, only(Command::record)},
    };
    for (const Case &c : cases) {
        // Streaming c.what names the failing row, since every row shares one line of code.
        EXPECT_EQ(decide(c.key, c.modifiers, QString::fromUtf8(c.text), c.context), c.expected) << c.what;
    }

    // A reassigned action follows the settings; its old key goes back to the view.
    settings.setShortcut(KeyShortcut(Qt::Key_F5, none), ShortcutAction::nextNote);
    // After F5 is given to nextNote in the settings, the controller looks the key up in the
    // settings again, so F5 performs nextNote and the former Ctrl+Down falls back to pass.
    EXPECT_EQ(decide(Qt::Key_F5, none, u""_qs, main),
              (Decision{Command::performAction, ShortcutAction::nextNote, 0}));
    EXPECT_EQ(decide(Qt::Key_Down, ctrl, u""_qs, main).command, Command::pass);
}

TEST_F(KeyboardControllerTest, CtrlGInTheMainWindowGroupsOrFindsAndNeverReachesTheMenu)
{
    QSignalSpy menuTriggered(menuEntry, &QAction::triggered);
    // Focus sits on the plain widget, outside any text field, so only the selection and the find
    // bar decide what Ctrl+G does.
    other->setFocus();

    // A selected note: a new folder holding it.
    store->setSelectedID(note(u"Uno"_qs)->id());
    // With Uno selected, Ctrl+G creates a folder named Nuova cartella and moves the note into it.
    QTest::keyClick(other, Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(note(u"Uno"_qs)->folder(), std::optional<QString>(u"Nuova cartella"_qs));
    EXPECT_EQ(menuTriggered.size(), 0);

    // With the find bar open: the next match, nothing grouped.
    int steps = 0;
    // While the find bar is marked visible, Ctrl+G emits findNextRequested instead of grouping,
    // even from the text field.
    keyboard->setFindVisible(true);
    QObject::connect(keyboard.get(), &KeyboardController::findNextRequested, [&steps] { ++steps; });
    // The folder list is captured here so the next two clicks can prove that no new folder was
    // created.
    const QStringList folders = store->folders();
    QTest::keyClick(field, Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(store->folders(), folders);

    // Nothing to act on: a beep.
    keyboard->setFindVisible(false);
    // With no selection and no find bar, Ctrl+G has nothing to act on: the platform beeps once,
    // the folders stay unchanged, and the menu still never fires.
    store->setSelectedID(std::nullopt);
    QTest::keyClick(other, Qt::Key_G, Qt::ControlModifier);
    EXPECT_EQ(platform.beeps, 1);
    EXPECT_EQ(store->folders(), folders);
    EXPECT_EQ(menuTriggered.size(), 0);
}

TEST_F(KeyboardControllerTest, DeleteOnAFolderAsksOnlyOutsideTextFields)
{
    store->setSelectedFolder(u"Casa"_qs);
    // In a text field, Backspace and Escape stay with the field: its text loses one character, and
    // neither a deletion request nor a cleared folder follows.
    field->setText(u"abc"_qs);
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(field->text(), u"ab"_qs);
    EXPECT_EQ(store->pendingFolderDeletion(), std::nullopt);
    QTest::keyClick(field, Qt::Key_Escape);
    EXPECT_EQ(store->selectedFolder(), std::optional<QString>(u"Casa"_qs));

    other->setFocus();
    // Outside a text field, Backspace only marks Casa as pending deletion for confirmation, and
    // Escape then clears the selected folder.
    QTest::keyClick(other, Qt::Key_Backspace);
    EXPECT_EQ(store->pendingFolderDeletion(), std::optional<QString>(u"Casa"_qs));
    QTest::keyClick(other, Qt::Key_Escape);
    EXPECT_EQ(store->selectedFolder(), std::nullopt);
}

TEST_F(KeyboardControllerTest, DigitsSelectVisibleNotesAndCtrlEqualsEnlargesByTheRoundedStep)
{
    other->setFocus();
    // The visible list is read before any click, so the indexes compare with the order the user
    // sees.
    const QList<NoteItem *> visible = store->visibleNotes();
    ASSERT_GE(visible.size(), 3);
    QTest::keyClick(other, Qt::Key_3, Qt::ControlModifier);
    EXPECT_EQ(store->selectedItem(), visible.at(2));
    // Ctrl+9 asks for position 8, which lies beyond the four notes that exist, so the selection
    // stays on the third note.
    QTest::keyClick(other, Qt::Key_9, Qt::ControlModifier);
    EXPECT_EQ(store->selectedItem(), visible.at(2));

    // The pairs fit rounding to the nearest whole size, adding one, and holding the result within
    // 9 to 28. For example, 12.5 becomes 13 and then 14, 28 stays at the cap, and 8 becomes 9.
    for (const auto &[from, to] : {std::pair{13.0, 14.0}, {12.5, 14.0}, {28.0, 28.0}, {8.0, 9.0}}) {
        settings.setFontSize(from);
        QTest::keyClick(other, Qt::Key_Equal, Qt::ControlModifier);
        EXPECT_EQ(settings.fontSize(), to) << from;
    }
}

TEST_F(KeyboardControllerTest, KeysInOtherWindowsPassUnlessRecording)
{
    // The second window is not actions.mainWindow, so the controller must let its keys through.
    QWidget settingsWindow;
    auto *settingsField = new QLineEdit(&settingsWindow);
    settingsWindow.show();
    settingsField->setFocus();
    store->setSelectedID(note(u"Uno"_qs)->id());
    // Even with a note selected, Ctrl+G here groups nothing, and a plain X still types into the
    // field.
    QTest::keyClick(settingsField, Qt::Key_G, Qt::ControlModifier);
    QTest::keyClick(settingsField, Qt::Key_X);
    EXPECT_EQ(note(u"Uno"_qs)->folder(), std::nullopt);
    EXPECT_EQ(settingsField->text(), u"x"_qs);

    // While recording, a key from any window is taken: Ctrl+J does not reach the field, recording
    // ends, and search keeps Ctrl+J with its text.
    keyboard->toggleRecording(ShortcutAction::search);
    QTest::keyClick(settingsField, Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(settingsField->text(), u"x"_qs);
    EXPECT_EQ(keyboard->recordingAction(), std::nullopt);
    EXPECT_EQ(settings.shortcut(ShortcutAction::search), KeyShortcut(Qt::Key_J, ctrl, u"j"_qs));
}

TEST_F(KeyboardControllerTest, RecordingJudgesEachCombination)
{
    // Only Ctrl+G belongs to a menu entry. The pressed key below carries the text "g" while this
    // one has none, and the case still finds the entry, so the lookup does not depend on the text.
    menuEntryUsing = [](const KeyShortcut &shortcut) -> std::optional<QString> {
        if (shortcut == KeyShortcut(Qt::Key_G, ctrl))
            return u"Raggruppa in nuova cartella"_qs;
        return std::nullopt;
    };
    const QString noModifier = u"Usa almeno uno tra Ctrl Alt Meta"_qs;
    struct Case
    {
        const char *what;
        KeyShortcut pressed;
        std::optional<QString> message; // refused with this message, recording goes on
        std::optional<KeyShortcut> stored; // else the shortcut of nextNote afterwards
        bool isDefault;
    };
    const std::optional<KeyShortcut> nextDefault = ShortcutAction(ShortcutAction::nextNote).defaultShortcut();
    // Refused rows beep, keep recording with a message and leave nextNote at its default. Shift
    // counts as no modifier, while F5 alone is accepted. Pressing the action's own default keeps
    // it default, Backspace disables the action, and Escape ends recording unchanged.
    const Case cases[] = {
        {"Shift+A", KeyShortcut(Qt::Key_A, shift, u"a"_qs), noModifier, {}, true},
        {"A alone", KeyShortcut(Qt::Key_A, none, u"a"_qs), noModifier, {}, true},
        {"a key with no name", KeyShortcut(Qt::Key_unknown, ctrl), u"Questo tasto non ha un nome: scegline un altro."_qs, {}, true},
        {"search's Ctrl+K", KeyShortcut(Qt::Key_K, ctrl, u"k"_qs), u"Già usata da «Cerca note»"_qs, {}, true},
        {"a menu entry's Ctrl+G", KeyShortcut(Qt::Key_G, ctrl, u"g"_qs), u"Già usata da «Raggruppa in nuova cartella»"_qs, {}, true},
        {"F5 alone", KeyShortcut(Qt::Key_F5, none), {}, KeyShortcut(Qt::Key_F5, none), false},
        {"its own default", KeyShortcut(Qt::Key_Down, ctrl), {}, nextDefault, true},
        {"Backspace disables", KeyShortcut(Qt::Key_Backspace, none), {}, std::nullopt, false},
        {"Escape keeps it", KeyShortcut(Qt::Key_Escape, none), {}, nextDefault, true},
    };
    for (const Case &c : cases) {
        // Each row starts from the default and a fresh recording, so no row sees what an earlier
        // one stored.
        settings.resetShortcut(ShortcutAction::nextNote);
        const int beeps = platform.beeps;
        keyboard->toggleRecording(ShortcutAction::nextNote);
        keyboard->carryOut({Command::record, ShortcutAction(), 0}, c.pressed);
        if (c.message) {
            EXPECT_EQ(keyboard->recordingMessage(), c.message) << c.what;
            EXPECT_EQ(keyboard->recordingAction(), std::optional<ShortcutAction>(ShortcutAction::nextNote)) << c.what;
            EXPECT_EQ(platform.beeps, beeps + 1) << c.what;
            EXPECT_TRUE(settings.isDefault(ShortcutAction::nextNote)) << c.what;
            // A refusal leaves recording running, so it is toggled off here before the next row
            // toggles it on again.
            keyboard->toggleRecording(ShortcutAction::nextNote);
        } else {
            EXPECT_EQ(keyboard->recordingAction(), std::nullopt) << c.what;
            EXPECT_EQ(keyboard->recordingMessage(), std::nullopt) << c.what;
            EXPECT_EQ(settings.shortcut(ShortcutAction::nextNote), c.stored) << c.what;
            EXPECT_EQ(settings.isDefault(ShortcutAction::nextNote), c.isDefault) << c.what;
            EXPECT_EQ(platform.beeps, beeps) << c.what;
        }
    }

    // Ctrl pressed on its way to a combination is neither refused nor recorded.
    keyboard->toggleRecording(ShortcutAction::search);
    // A bare Ctrl key, the modifier alone, is part of building a combination, so it yields no
    // message and recording continues.
    keyboard->carryOut({Command::record, ShortcutAction(), 0}, KeyShortcut(Qt::Key_Control, ctrl));
    EXPECT_EQ(keyboard->recordingMessage(), std::nullopt);
    EXPECT_EQ(keyboard->recordingAction(), std::optional<ShortcutAction>(ShortcutAction::search));
    // Another row's button switches the recording and clears the message.
    keyboard->carryOut({Command::record, ShortcutAction(), 0}, KeyShortcut(Qt::Key_A, none, u"a"_qs));
    keyboard->toggleRecording(ShortcutAction::previousNote);
    EXPECT_EQ(keyboard->recordingAction(), std::optional<ShortcutAction>(ShortcutAction::previousNote));
    EXPECT_EQ(keyboard->recordingMessage(), std::nullopt);
}

TEST_F(KeyboardControllerTest, WithoutAnXServerTheHotKeyIsUnavailableRatherThanFailed)
{
    // With no hot key available, registering a real shortcut fails but registering none succeeds.
    // registerGlobalHotKey then reports no failure and leaves nothing registered, so being
    // unavailable is kept apart from a failed registration.
    EXPECT_FALSE(keyboard->isGlobalHotKeyAvailable());
    EXPECT_FALSE(keyboard->globalHotKey()->registerKey(ShortcutAction(ShortcutAction::summon).defaultShortcut()));
    EXPECT_TRUE(keyboard->globalHotKey()->registerKey(std::nullopt));
    keyboard->registerGlobalHotKey();
    EXPECT_FALSE(keyboard->globalHotKeyFailed());
    EXPECT_FALSE(keyboard->globalHotKey()->isRegistered());
}

TEST_F(KeyboardControllerTest, KeysymsOfQtKeys)
{
    EXPECT_EQ(GlobalHotKey::keysym(Qt::Key_N), 0x6eu);
    EXPECT_EQ(GlobalHotKey::keysym(Qt::Key_5), 0x35u);
    EXPECT_EQ(GlobalHotKey::keysym(Qt::Key_F5), 0xffc2u);
    EXPECT_EQ(GlobalHotKey::keysym(Qt::Key_Down), 0xff54u);
    EXPECT_EQ(GlobalHotKey::keysym(Qt::Key_Agrave), 0xe0u);
    EXPECT_EQ(GlobalHotKey::keysym(Qt::Key(0x0416)), 0x01000436u); // Cyrillic Zhe, lower case
    // Keys with no keysym, the unknown key and a bare modifier, map to 0.
    EXPECT_EQ(GlobalHotKey::keysym(Qt::Key_unknown), 0u);
    EXPECT_EQ(GlobalHotKey::keysym(Qt::Key_Control), 0u);
}

} // namespace
