#pragma once

// The line comparison of two texts: its rows in display order and their counts.

#include "DiffRow.h"
#include "DiffStats.h"

#include <QList>

class TextDiffResult final
{
public:
    TextDiffResult(QList<DiffRow> rows, DiffStats stats)
        : m_rows(std::move(rows))
        , m_stats(stats)
    {
    }

    const QList<DiffRow> &rows() const noexcept { return m_rows; }
    DiffStats stats() const noexcept { return m_stats; }

    friend bool operator==(const TextDiffResult &, const TextDiffResult &) = default;

private:
    QList<DiffRow> m_rows;
    DiffStats m_stats;
};
