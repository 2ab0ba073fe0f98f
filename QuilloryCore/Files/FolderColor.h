#pragma once

// The colour label a note folder can carry. Stored in the layout file by its raw string, the
// case name; allCases() is the order of the colour menu. How a colour is drawn is the theme's.

#include <QList>
#include <QString>
#include <optional>

class FolderColor final
{
public:
    enum Value : quint8 {
        red,
        orange,
        yellow,
        green,
        teal,
        blue,
        purple,
        gray,
    };

    constexpr FolderColor(Value value = red) noexcept
        : m_value(value)
    {
    }
    constexpr operator Value() const noexcept { return m_value; }
    constexpr Value value() const noexcept { return m_value; }

    // Exact, case-sensitive match against the raw strings.
    static std::optional<FolderColor> fromRawValue(QStringView raw);
    static const QList<FolderColor> &allCases();

    QString rawValue() const;

private:
    Value m_value;
};
