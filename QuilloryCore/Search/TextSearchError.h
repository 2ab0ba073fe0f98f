#pragma once

// Why a query could not become a search: it was empty, or it is not a regular expression the
// engine accepts. description() is the Italian message the find bar shows.

#include <QHashFunctions>
#include <QString>

class TextSearchError final
{
public:
    enum Value : quint8 {
        emptyQuery,
        invalidPattern,
    };

    constexpr TextSearchError(Value value = emptyQuery) noexcept
        : m_value(value)
    {
    }
    constexpr operator Value() const noexcept { return m_value; }
    constexpr Value value() const noexcept { return m_value; }

    QString description() const;

private:
    Value m_value;
};

inline size_t qHash(TextSearchError error, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(error.value()), seed);
}
