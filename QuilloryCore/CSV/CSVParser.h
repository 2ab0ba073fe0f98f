#pragma once

// A forgiving reader of delimited text: it guesses the delimiter among comma, semicolon, tab and
// vertical bar, splits the text into rows of fields with double-quote quoting, and never fails:
// unbalanced or stray quotes and ragged rows are read as they come. One linear pass; delimiter
// detection looks at no more than the first ten non-empty lines. Pure functions.

#include "CSVTable.h"

#include <QStringView>
#include <array>
#include <optional>

struct CSVParser final
{
    // In the order in which they win ties.
    static constexpr std::array<char32_t, 4> candidateDelimiters = {U',', U';', U'\t', U'|'};

    // Without a delimiter, detectDelimiter(text) chooses one. A quote opens quoting only at the
    // start of a field, two quotes inside quotes give one, LF, CR and CR LF end a row, and a row
    // that is a single empty field (a blank line) is dropped.
    static CSVTable parse(QStringView text, std::optional<char32_t> delimiter = std::nullopt);

    // The candidate whose smallest count outside quotes over the first ten non-empty lines is
    // highest (ten times that count when every line has the same count); the comma when none
    // occurs in every line.
    static char32_t detectDelimiter(QStringView text);
};
