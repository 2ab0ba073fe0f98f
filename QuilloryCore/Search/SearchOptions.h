#pragma once

// The three switches of the find bar that change how a query is read: letter case, whole
// words, and whether the query is a regular expression. A plain value; all off by default.

struct SearchOptions
{
    bool caseSensitive = false;
    bool wholeWord = false;
    bool regex = false;

    friend constexpr bool operator==(const SearchOptions &, const SearchOptions &) = default;
};
