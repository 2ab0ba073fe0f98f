/*
 * Tests how a key shortcut is built from a key event, which keys may be recorded and how a
 * shortcut is read from JSON. The event tests expect every modifier except command, option,
 * control and shift to be dropped, and the typed key text to play no part in equality or hashing.
 * The JSON tests expect decoding to keep every stored modifier bit and to reject any field that is
 * missing, of the wrong type, fractional, negative or out of range.
 */
#include "QuilloryCore/Keys/KeyShortcut.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

using Modifiers = KeyShortcut::Modifiers;

// Parses the text as a JSON document and passes on its object; malformed text or a non-object top
// level gives an empty object, which fromJson then has to reject.
std::optional<KeyShortcut> decode(const char *json)
{
    return KeyShortcut::fromJson(QJsonDocument::fromJson(json).object());
}

} // namespace

TEST(KeyShortcut, EventsKeepOnlyTheFourModifierKeys)
{
    // The bit named capsLock here is outside the four kept modifiers, so the constructor is
    // expected to clear it.
    const Modifiers capsLock(0x10000);
    const KeyShortcut fromEvent(Qt::Key_K, Modifiers::command() | capsLock, u"k"_qs);
    EXPECT_EQ(fromEvent.modifiers(), Modifiers::command());
    // The text is "k" here and "K" in the event above, yet both shortcuts must be equal and hash
    // alike, so the text is not part of identity.
    EXPECT_EQ(fromEvent, KeyShortcut(Qt::Key_K, Modifiers::command(), u"K"_qs));
    EXPECT_EQ(qHash(fromEvent), qHash(KeyShortcut(Qt::Key_K, Modifiers::command(), u"K"_qs)));

    // Qt's Control maps to command, Alt to option and Meta to control; the keypad flag folds into
    // shift when read and is never produced when converting back.
    const struct
    {
        Qt::KeyboardModifiers qt;
        Modifiers stored;
    } mapping[] = {
        {Qt::ControlModifier, Modifiers::command()},
        {Qt::AltModifier, Modifiers::option()},
        {Qt::MetaModifier, Modifiers::control()},
        {Qt::ShiftModifier | Qt::KeypadModifier, Modifiers::shift()},
        {Qt::NoModifier, Modifiers()},
    };
    for (const auto &m : mapping) {
        EXPECT_EQ(Modifiers::fromQt(m.qt), m.stored) << m.stored.rawValue();
        // toQt cannot bring back the keypad flag that fromQt dropped, so the expected value masks
        // it out.
        EXPECT_EQ(m.stored.toQt(), m.qt & ~Qt::KeypadModifier) << m.stored.rawValue();
    }
}

// The cases expect a key that is not a modifier, together with control, option or command. F5
// needs no modifier but F13 does, and shift alone never qualifies.
TEST(KeyShortcut, RecordingNeedsARealKeyWithCtrlAltOrMetaOrAFunctionKey)
{
    const struct
    {
        Qt::Key key;
        Modifiers modifiers;
        bool valid;
    } cases[] = {
        {Qt::Key_A, Modifiers::shift(), false},
        {Qt::Key_A, Modifiers(), false},
        {Qt::Key_F5, Modifiers(), true},
        {Qt::Key_F5, Modifiers::shift(), true},
        {Qt::Key_A, Modifiers::control(), true},
        {Qt::Key_A, Modifiers::option(), true},
        {Qt::Key_A, Modifiers::command(), true},
        {Qt::Key_F13, Modifiers(), false},
        // Pressing modifier keys alone never records.
        {Qt::Key_Control, Modifiers::command(), false},
        {Qt::Key_Shift, Modifiers::command() | Modifiers::shift(), false},
        {Qt::Key_Meta, Modifiers::control(), false},
        {Qt::Key_AltGr, Modifiers::option(), false},
        {Qt::Key_unknown, Modifiers::command(), false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KeyShortcut(c.key, c.modifiers).isValidForRecording(), c.valid) << c.key << " " << c.modifiers.rawValue();
}

// The first document carries an unknown field "x" and still decodes, so extra fields are ignored
// while missing or malformed known fields are not.
TEST(KeyShortcut, JsonIsStrictAndKeepsStoredModifiers)
{
    const std::optional<KeyShortcut> down = decode(R"({"keyCode":16777237,"modifiers":1048576,"key":"↓","x":1})");
    ASSERT_TRUE(down.has_value());
    EXPECT_EQ(*down, KeyShortcut(Qt::Key_Down, Modifiers::command()));
    EXPECT_EQ(down->key(), QStringLiteral("↓"));

    // The stored caps-lock bit stays: not equal to the same key made from an event.
    const std::optional<KeyShortcut> withCapsLock = decode(R"({"keyCode":75,"modifiers":1114112,"key":"k"})");
    // 1114112 is 0x110000: the command bit 1048576 (0x100000) plus the 0x10000 bit, which the
    // event constructor would drop but decoding keeps.
    ASSERT_TRUE(withCapsLock.has_value());
    EXPECT_EQ(withCapsLock->modifiers().rawValue(), 0x110000u);
    // Modifiers(0x110000) passed to the constructor loses the extra bit, so the decoded shortcut,
    // which keeps it, compares unequal.
    EXPECT_NE(*withCapsLock, KeyShortcut(Qt::Key_K, Modifiers(0x110000)));
    // Encoding and decoding again must give back the same shortcut, extra bit included.
    EXPECT_EQ(KeyShortcut::fromJson(withCapsLock->toJson()), withCapsLock);

    // In order, the cases are missing key, missing keyCode, missing modifiers, then a negative,
    // fractional, string or too large keyCode, then negative, fractional or huge modifiers, then a
    // key that is a number or null.
    const char *invalid[] = {
        R"({"keyCode":16777237,"modifiers":1048576})",
        R"({"modifiers":1048576,"key":"k"})",
        R"({"keyCode":75,"key":"k"})",
        R"({"keyCode":-1,"modifiers":0,"key":"k"})",
        R"({"keyCode":75.5,"modifiers":0,"key":"k"})",
        R"({"keyCode":"75","modifiers":0,"key":"k"})",
        R"({"keyCode":33554431,"modifiers":0,"key":"k"})",
        R"({"keyCode":75,"modifiers":-1048576,"key":"k"})",
        R"({"keyCode":75,"modifiers":1.5,"key":"k"})",
        R"({"keyCode":75,"modifiers":1e30,"key":"k"})",
        R"({"keyCode":75,"modifiers":0,"key":7})",
        R"({"keyCode":75,"modifiers":0,"key":null})",
    };
    for (const char *json : invalid)
        EXPECT_FALSE(decode(json).has_value()) << json;
    // fromJson takes any JSON value; a bare string such as a written-out shortcut must be refused.
    EXPECT_FALSE(KeyShortcut::fromJson(QJsonValue(u"Ctrl+K"_qs)).has_value());
}
