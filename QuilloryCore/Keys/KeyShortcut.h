#pragma once

// A keyboard shortcut as a value: a key code (a Qt::Key), the modifier keys held, and the text
// the key types (kept with the stored shortcut; display goes by the key code). Two shortcuts
// are equal when key code and modifiers are; the text plays no part. Stored as a JSON object
// {"keyCode", "modifiers", "key"} in the settings. Showing a shortcut needs QtGui and is done by
// KeyShortcutText in the model layer.

#include <QHashFunctions>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <Qt>
#include <optional>

class KeyShortcut final
{
public:
    // The modifier keys, stored with the bits of the settings file: these numbers are what the
    // "shortcuts" setting holds, so they never change. command is the primary shortcut
    // modifier (Ctrl on this desktop), option is Alt, control is Meta.
    class Modifiers final
    {
    public:
        static constexpr quint64 shiftBit = 0x20000;
        static constexpr quint64 controlBit = 0x40000;
        static constexpr quint64 optionBit = 0x80000;
        static constexpr quint64 commandBit = 0x100000;
        static constexpr quint64 relevantBits = shiftBit | controlBit | optionBit | commandBit;

        constexpr Modifiers() noexcept = default;
        constexpr explicit Modifiers(quint64 rawValue) noexcept
            : m_rawValue(rawValue)
        {
        }
        static constexpr Modifiers shift() noexcept { return Modifiers(shiftBit); }
        static constexpr Modifiers control() noexcept { return Modifiers(controlBit); }
        static constexpr Modifiers option() noexcept { return Modifiers(optionBit); }
        static constexpr Modifiers command() noexcept { return Modifiers(commandBit); }
        static constexpr Modifiers relevant() noexcept { return Modifiers(relevantBits); }

        // The keys held in a Qt event: Ctrl is command, Alt is option, Meta is control.
        static Modifiers fromQt(Qt::KeyboardModifiers modifiers) noexcept;
        // The Qt modifiers of the four keys; other stored bits have no Qt counterpart.
        Qt::KeyboardModifiers toQt() const noexcept;

        constexpr quint64 rawValue() const noexcept { return m_rawValue; }
        constexpr bool isEmpty() const noexcept { return m_rawValue == 0; }
        constexpr bool contains(Modifiers other) const noexcept { return (m_rawValue & other.m_rawValue) == other.m_rawValue; }
        constexpr bool isDisjointWith(Modifiers other) const noexcept { return (m_rawValue & other.m_rawValue) == 0; }
        constexpr void insert(Modifiers other) noexcept { m_rawValue |= other.m_rawValue; }
        constexpr void remove(Modifiers other) noexcept { m_rawValue &= ~other.m_rawValue; }

        friend constexpr Modifiers operator|(Modifiers a, Modifiers b) noexcept { return Modifiers(a.m_rawValue | b.m_rawValue); }
        friend constexpr Modifiers operator&(Modifiers a, Modifiers b) noexcept { return Modifiers(a.m_rawValue & b.m_rawValue); }
        friend constexpr Modifiers operator^(Modifiers a, Modifiers b) noexcept { return Modifiers(a.m_rawValue ^ b.m_rawValue); }
        friend constexpr Modifiers operator-(Modifiers a, Modifiers b) noexcept { return Modifiers(a.m_rawValue & ~b.m_rawValue); }
        friend constexpr bool operator==(Modifiers, Modifiers) noexcept = default;

    private:
        quint64 m_rawValue = 0;
    };

    // No key and no modifiers; what containers hold before a real shortcut is assigned.
    KeyShortcut() = default;
    // Keeps only the four relevant modifier bits, so a shortcut made from an event compares
    // equal to the stored one whatever lock keys were on.
    KeyShortcut(Qt::Key keyCode, Modifiers modifiers, QString key = QString());
    // Exactly as stored: the modifiers are not masked.
    static KeyShortcut unmasked(Qt::Key keyCode, Modifiers modifiers, QString key);

    Qt::Key keyCode() const noexcept { return m_keyCode; }
    Modifiers modifiers() const noexcept { return m_modifiers; }
    const QString &key() const noexcept { return m_key; }

    // F1 to F12, in that order.
    static const QList<Qt::Key> &functionKeyCodes();
    bool isFunctionKey() const noexcept;
    // A key held alone with no other key (Shift, Ctrl, Alt, Meta, the lock keys, …).
    bool isModifierKey() const noexcept;
    // A shortcut worth recording: a real key with Ctrl, Alt or Meta, or a function key. Shift
    // alone does not make one, and a press of modifier keys alone never does.
    bool isValidForRecording() const noexcept;

    // Strict: all three members, a key code that is a Qt key (0 to Key_unknown, exclusive), a
    // non-negative whole modifiers number and a string key; other members are ignored.
    static std::optional<KeyShortcut> fromJson(const QJsonValue &value);
    QJsonObject toJson() const;

    friend bool operator==(const KeyShortcut &a, const KeyShortcut &b) noexcept
    {
        return a.m_keyCode == b.m_keyCode && a.m_modifiers == b.m_modifiers;
    }

private:
    struct Unmasked
    {
    };
    KeyShortcut(Unmasked, Qt::Key keyCode, Modifiers modifiers, QString key);

    Qt::Key m_keyCode = Qt::Key(0);
    Modifiers m_modifiers;
    QString m_key;
};

inline size_t qHash(const KeyShortcut &shortcut, size_t seed = 0) noexcept
{
    return qHashMulti(seed, static_cast<int>(shortcut.keyCode()), shortcut.modifiers().rawValue());
}
