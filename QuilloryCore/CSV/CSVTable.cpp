/*
 * Returns the length of the longest row, since rows may be ragged, and 0 without rows.
 */
#include "CSVTable.h"

#include <algorithm>

qsizetype CSVTable::columnCount() const
{
    qsizetype longest = 0;
    for (const QStringList &row : rows)
        longest = std::max(longest, row.size());
    return longest;
}
