/*
 * Implements the shortcut value: the constructors either mask modifiers to the four relevant bits
 * or keep them exactly as stored, Modifiers maps between Qt's flags and the stored bits, and the
 * JSON pair reads and writes the settings object. fromJson goes through unmasked so a stored
 * number comes back with every bit it had.
 */
#include "KeyShortcut.h"

#include <QJsonValue>
#include <limits>

KeyShortcut::KeyShortcut(Qt::Key keyCode, Modifiers modifiers, QString key)
    : KeyShortcut(Unmasked{}, keyCode, modifiers & Modifiers::relevant(), std::move(key))
{
}

KeyShortcut::KeyShortcut(Unmasked, Qt::Key keyCode, Modifiers modifiers, QString key)
    : m_keyCode(keyCode)
    , m_modifiers(modifiers)
    , m_key(std::move(key))
{
}

KeyShortcut KeyShortcut::unmasked(Qt::Key keyCode, Modifiers modifiers, QString key)
{
    return KeyShortcut(Unmasked{}, keyCode, modifiers, std::move(key));
}

KeyShortcut::Modifiers KeyShortcut::Modifiers::fromQt(Qt::KeyboardModifiers modifiers) noexcept
{
    Modifiers result;
    if (modifiers & Qt::ShiftModifier)
        result.insert(shift());
    // Qt's Ctrl is stored as command and Meta as control, so the stored names do not follow Qt's;
    // toQt maps back the same way.
    if (modifiers & Qt::ControlModifier)
        result.insert(command());
    if (modifiers & Qt::AltModifier)
        result.insert(option());
    if (modifiers & Qt::MetaModifier)
        result.insert(control());
    return result;
}

Qt::KeyboardModifiers KeyShortcut::Modifiers::toQt() const noexcept
{
    Qt::KeyboardModifiers result;
    // setFlag with false clears the flag, so each Qt flag mirrors exactly one stored bit and all
    // other stored bits are dropped.
    result.setFlag(Qt::ShiftModifier, contains(shift()));
    result.setFlag(Qt::ControlModifier, contains(command()));
    result.setFlag(Qt::AltModifier, contains(option()));
    result.setFlag(Qt::MetaModifier, contains(control()));
    return result;
}

const QList<Qt::Key> &KeyShortcut::functionKeyCodes()
{
    static const QList<Qt::Key> codes = {Qt::Key_F1, Qt::Key_F2, Qt::Key_F3, Qt::Key_F4,  Qt::Key_F5,  Qt::Key_F6,
                                         Qt::Key_F7, Qt::Key_F8, Qt::Key_F9, Qt::Key_F10, Qt::Key_F11, Qt::Key_F12};
    return codes;
}

bool KeyShortcut::isFunctionKey() const noexcept
{
    // Qt numbers F1 to F12 consecutively.
    return m_keyCode >= Qt::Key_F1 && m_keyCode <= Qt::Key_F12;
}

bool KeyShortcut::isModifierKey() const noexcept
{
    switch (m_keyCode) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_Mode_switch:
        return true;
    default:
        return false;
    }
}

bool KeyShortcut::isValidForRecording() const noexcept
{
    // Key code 0 is what a default shortcut holds, so an empty shortcut is never recordable.
    if (isModifierKey() || m_keyCode == 0 || m_keyCode == Qt::Key_unknown)
        return false;
    // Shift alone does not pass the disjoint test: Shift with A is refused, while Shift with F5
    // passes as a function key.
    return !m_modifiers.isDisjointWith(Modifiers::control() | Modifiers::option() | Modifiers::command()) || isFunctionKey();
}

namespace {

// A whole number in [0, maximum] held by a JSON number, or none.
std::optional<qint64> wholeNumber(const QJsonValue &value, qint64 maximum)
{
    if (!value.isDouble())
        return std::nullopt;
    // toInteger returns the default -1 for a double that is not a whole number within qint64, so a
    // value such as 2.5 is rejected by the range check.
    const qint64 number = value.toInteger(-1);
    if (number < 0 || number > maximum || static_cast<double>(number) != value.toDouble())
        return std::nullopt;
    return number;
}

} // namespace

std::optional<KeyShortcut> KeyShortcut::fromJson(const QJsonValue &value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    // The bound is Key_unknown - 1, so Key_unknown itself and every larger code are refused.
    const std::optional<qint64> keyCode = wholeNumber(object.value(u"keyCode"), Qt::Key_unknown - 1);
    const std::optional<qint64> modifiers =
        wholeNumber(object.value(u"modifiers"), std::numeric_limits<qint64>::max());
    const QJsonValue key = object.value(u"key");
    if (!keyCode || !modifiers || !key.isString())
        return std::nullopt;
    // unmasked keeps every stored modifier bit, so a round trip through toJson writes the same
    // number back.
    return unmasked(static_cast<Qt::Key>(*keyCode), Modifiers(static_cast<quint64>(*modifiers)), key.toString());
}

QJsonObject KeyShortcut::toJson() const
{
    return QJsonObject{
        {QStringLiteral("keyCode"), static_cast<qint64>(m_keyCode)},
        {QStringLiteral("modifiers"), static_cast<qint64>(m_modifiers.rawValue())},
        {QStringLiteral("key"), m_key},
    };
}
