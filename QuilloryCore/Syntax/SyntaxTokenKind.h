#pragma once

// The kind of a syntax token; the theme's syntax colour table is keyed by it.

#include <QHashFunctions>
#include <QString>

enum class SyntaxTokenKind {
    keyword,
    string,
    comment,
    number,
    constant,
    tag,
    attribute,
    variable,
    function,
};

namespace SyntaxTokenKinds {
constexpr int count = 9;
QString rawValue(SyntaxTokenKind kind);
} // namespace SyntaxTokenKinds

inline size_t qHash(SyntaxTokenKind kind, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(kind), seed);
}
