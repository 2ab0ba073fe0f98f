#include "Keyboard/GlobalHotKey.h"
#include "Keyboard/KeyboardController.h"
#include "Model/AppSettings.h"
#include "Model/NotesStore.h"
#include "Views/AppActions.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/TestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <gtest/gtest.h>
#include <xcb/xcb.h>

namespace {

using Modifiers = KeyShortcut::Modifiers;

// Presses keys as another client would, with no window of ours involved.
void press(const char *keys)
{
    ASSERT_EQ(QProcess::execute(u"xdotool"_qs, {u"key"_qs, QString::fromLatin1(keys)}), 0) << keys;
}

// Processes events until count presses arrived or two seconds passed; then a little longer, so
// a press that should not come has had its chance.
int pressesAfter(int &presses, int count)
{
    QElapsedTimer timer;
    timer.start();
    while (presses < count && timer.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const qint64 settle = timer.elapsed() + 200;
    while (timer.elapsed() < settle)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return presses;
}

// Another X client holding a key grab on the root window, as another program's hot key would.
class OtherClient final
{
public:
    OtherClient()
        : m_connection(xcb_connect(nullptr, nullptr))
    {
    }
    ~OtherClient() { xcb_disconnect(m_connection); }
    bool grab(quint8 keycode, quint16 modifiers)
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const xcb_void_cookie_t cookie = xcb_grab_key_checked(m_connection, 0, root, modifiers, keycode,
                                                              XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        xcb_generic_error_t *error = xcb_request_check(m_connection, cookie);
        std::free(error);
        return !error;
    }

private:
    xcb_connection_t *m_connection;
};

// The keycode of J on the server's keyboard, looked up as xdotool would.
quint8 keycodeOfJ()
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    const xcb_setup_t *setup = xcb_get_setup(connection);
    const int count = setup->max_keycode - setup->min_keycode + 1;
    xcb_get_keyboard_mapping_reply_t *mapping = xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, quint8(count)), nullptr);
    const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(mapping);
    quint8 result = 0;
    for (int i = 0; i < count && !result; ++i) {
        if (syms[i * mapping->keysyms_per_keycode] == 0x6a)
            result = quint8(setup->min_keycode + i);
    }
    std::free(mapping);
    xcb_disconnect(connection);
    return result;
}

TEST(GlobalHotKeyTest, APressFromAnyClientReachesTheGrabAlsoWithTheLockKeysOn)
{
    GlobalHotKey hotKey;
    ASSERT_TRUE(hotKey.isAvailable());
    int presses = 0;
    QObject::connect(&hotKey, &GlobalHotKey::pressed, [&presses] { ++presses; });
    ASSERT_TRUE(hotKey.registerKey(KeyShortcut(Qt::Key_N, Modifiers::control() | Modifiers::option(), u"n"_qs)));
    EXPECT_TRUE(hotKey.isRegistered());

    press("super+alt+n");
    EXPECT_EQ(pressesAfter(presses, 1), 1);
    // Other modifiers make another combination.
    press("super+alt+shift+n");
    EXPECT_EQ(pressesAfter(presses, 2), 1);
    press("Num_Lock");
    press("super+alt+n");
    press("Num_Lock");
    EXPECT_EQ(pressesAfter(presses, 2), 2);
    press("Caps_Lock");
    press("super+alt+n");
    press("Caps_Lock");
    EXPECT_EQ(pressesAfter(presses, 3), 3);
    // Held past the keyboard's repeat delay: one summons, not a flicker of them.
    ASSERT_EQ(QProcess::execute(u"xdotool"_qs, {u"keydown"_qs, u"super+alt+n"_qs, u"sleep"_qs, u"1.2"_qs, u"keyup"_qs,
                                               u"n"_qs, u"keyup"_qs, u"super+alt"_qs}),
              0);
    EXPECT_EQ(pressesAfter(presses, 4), 4);

    // A second registration replaces the first; none unregisters.
    ASSERT_TRUE(hotKey.registerKey(KeyShortcut(Qt::Key_F5, Modifiers::command())));
    press("super+alt+n");
    EXPECT_EQ(pressesAfter(presses, 5), 4);
    press("ctrl+F5");
    EXPECT_EQ(pressesAfter(presses, 5), 5);
    EXPECT_TRUE(hotKey.registerKey(std::nullopt));
    EXPECT_FALSE(hotKey.isRegistered());
    press("ctrl+F5");
    EXPECT_EQ(pressesAfter(presses, 6), 5);
}

TEST(GlobalHotKeyTest, AKeyAnotherClientGrabbedFirstIsTaken)
{
    const quint8 j = keycodeOfJ();
    ASSERT_NE(j, 0);
    const KeyShortcut ctrlAltJ(Qt::Key_J, Modifiers::command() | Modifiers::option(), u"j"_qs);
    {
        OtherClient other;
        // Only the Num Lock variant: any variant held elsewhere makes the whole key taken.
        ASSERT_TRUE(other.grab(j, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_1 | XCB_MOD_MASK_2));

        GlobalHotKey hotKey;
        EXPECT_FALSE(hotKey.registerKey(ctrlAltJ));
        EXPECT_FALSE(hotKey.isRegistered());

        // The keyboard controller reports it for the settings window.
        TestSupport::TemporaryHome home;
        AppSettings settings(home.path() + u"/settings.ini"_qs);
        settings.setNotesDirectory(home.notesPath());
        FakePlatform platform;
        NotesStore store(&settings, &platform);
        AppActions actions;
        KeyboardController keyboard(&store, &settings, &actions);
        settings.setShortcut(ctrlAltJ, ShortcutAction::summon);
        keyboard.registerGlobalHotKey();
        EXPECT_TRUE(keyboard.globalHotKeyFailed());
        // Recording gives the key up; a disabled summon key registers nothing and fails nothing.
        keyboard.toggleRecording(ShortcutAction::summon);
        keyboard.carryOut({KeyboardController::KeyCommand::record, ShortcutAction(), 0},
                          KeyShortcut(Qt::Key_Backspace, {}));
        EXPECT_EQ(settings.shortcut(ShortcutAction::summon), std::nullopt);
        EXPECT_FALSE(keyboard.globalHotKeyFailed());
    }
    // Once the other client is gone the key is free, and nothing of the refused attempt stayed.
    GlobalHotKey hotKey;
    EXPECT_TRUE(hotKey.registerKey(ctrlAltJ));
}

} // namespace
