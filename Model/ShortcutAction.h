#pragma once

// The five actions whose keyboard shortcut the user can reassign, with their labels and default
// shortcuts. allCases() order decides which action wins when two carry the same shortcut.
// Persisted by the raw value, which is the case name.

#include "QuilloryCore/Keys/KeyShortcut.h"

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <optional>

class ShortcutAction final
{
public:
    enum Value : quint8 {
        nextNote,
        previousNote,
        search,
        togglePreview,
        summon,
    };

    constexpr ShortcutAction(Value value = nextNote) noexcept
        : m_value(value)
    {
    }
    constexpr operator Value() const noexcept { return m_value; }
    constexpr Value value() const noexcept { return m_value; }

    // Exact, case-sensitive match against the raw values.
    static std::optional<ShortcutAction> fromRawValue(QStringView raw);
    static const QList<ShortcutAction> &allCases();

    QString rawValue() const;
    QString id() const { return rawValue(); }
    QString displayName() const;
    // Ctrl+Giù, Ctrl+Su, Ctrl+K, Ctrl+Shift+P, and Meta+Alt+N for the system-wide summon key.
    KeyShortcut defaultShortcut() const;

private:
    Value m_value;
};

inline size_t qHash(ShortcutAction action, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(action.value()), seed);
}
