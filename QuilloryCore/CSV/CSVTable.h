#pragma once

// Delimited text split into rows of fields, in text order; rows may differ in length.

#include <QList>
#include <QStringList>

struct CSVTable
{
    QList<QStringList> rows;
    // The delimiter used, one Unicode scalar.
    char32_t delimiter = U',';

    // The length of the longest row; 0 without rows.
    qsizetype columnCount() const;

    friend bool operator==(const CSVTable &, const CSVTable &) = default;
};
