#pragma once

// A range of text in UTF-16 code units, the unit of every position in search, colouring and
// selection.

#include <QtGlobal>

struct TextRange
{
    qsizetype location = 0;
    qsizetype length = 0;

    constexpr qsizetype end() const noexcept { return location + length; }
    constexpr bool contains(qsizetype position) const noexcept
    {
        return position >= location && position < end();
    }
    friend constexpr bool operator==(const TextRange &, const TextRange &) = default;
};
