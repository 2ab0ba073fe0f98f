#pragma once

// One row of a line comparison: what happened to a line, with the line on each side where it
// exists (no old side for an added line, no new side for a removed one). The id is the row's
// position in the comparison, which the comparison view uses to fold, expand and jump.

#include "DiffSide.h"

#include <QHashFunctions>
#include <optional>

class DiffRow final
{
public:
    enum class Kind : quint8 {
        unchanged,
        changed,
        removed,
        added,
    };

    DiffRow(qsizetype id, Kind kind, std::optional<DiffSide> oldSide, std::optional<DiffSide> newSide)
        : m_id(id)
        , m_kind(kind)
        , m_oldSide(std::move(oldSide))
        , m_newSide(std::move(newSide))
    {
    }

    qsizetype id() const noexcept { return m_id; }
    Kind kind() const noexcept { return m_kind; }
    // The line of the old text; absent for an added row.
    const std::optional<DiffSide> &oldSide() const noexcept { return m_oldSide; }
    // The line of the new text; absent for a removed row.
    const std::optional<DiffSide> &newSide() const noexcept { return m_newSide; }

    friend bool operator==(const DiffRow &, const DiffRow &) = default;

private:
    qsizetype m_id;
    Kind m_kind;
    std::optional<DiffSide> m_oldSide;
    std::optional<DiffSide> m_newSide;
};

inline size_t qHash(DiffRow::Kind kind, size_t seed = 0) noexcept
{
    return ::qHash(static_cast<int>(kind), seed);
}
