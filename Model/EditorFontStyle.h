#pragma once

// The editor's font setting: the desktop's fixed-width font or the application font.
// Persisted by the raw value, which is the case name.

#include <QList>
#include <QString>
#include <optional>

class EditorFontStyle final
{
public:
    enum Value : quint8 {
        monospaced,
        system,
    };

    constexpr EditorFontStyle(Value value = monospaced) noexcept
        : m_value(value)
    {
    }
    constexpr operator Value() const noexcept { return m_value; }
    constexpr Value value() const noexcept { return m_value; }

    // Exact, case-sensitive match against the raw values.
    static std::optional<EditorFontStyle> fromRawValue(QStringView raw);
    static const QList<EditorFontStyle> &allCases();

    QString rawValue() const;
    QString id() const { return rawValue(); }
    QString displayName() const;

private:
    Value m_value;
};
