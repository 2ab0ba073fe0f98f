#pragma once

// One match of a text search: the matched range and the range of every capture group, all in
// UTF-16 units of the searched text. A group that took no part in the match has the location
// notFound and length 0.

#include "QuilloryCore/Text/TextRange.h"

#include <QList>

struct TextSearchMatch
{
    static constexpr qsizetype notFound = -1;

    TextRange range;
    // Index 0 is the whole match (equal to range), then one entry per capture group.
    QList<TextRange> groups;

    // The range of group index; notFound for a group the expression does not have.
    TextRange group(qsizetype index) const
    {
        return index >= 0 && index < groups.size() ? groups.at(index) : TextRange{notFound, 0};
    }

    friend bool operator==(const TextSearchMatch &, const TextSearchMatch &) = default;
};
