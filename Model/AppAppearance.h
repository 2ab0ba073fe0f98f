#pragma once

// The appearance setting: follow the desktop's colour scheme, or always light or dark.
// Persisted by the raw value, which is the case name.

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <optional>

class AppAppearance final
{
public:
    enum Value : quint8 {
        system,
        light,
        dark,
    };

    constexpr AppAppearance(Value value = system) noexcept
        : m_value(value)
    {
    }
    constexpr operator Value() const noexcept { return m_value; }
    constexpr Value value() const noexcept { return m_value; }

    // Exact, case-sensitive match against the raw values.
    static std::optional<AppAppearance> fromRawValue(QStringView raw);
    static const QList<AppAppearance> &allCases();

    QString rawValue() const;
    QString id() const { return rawValue(); }
    QString displayName() const;

private:
    Value m_value;
};
