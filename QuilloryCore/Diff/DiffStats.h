#pragma once

// The counts of a comparison's rows by kind; unchanged rows are not counted and a changed pair
// counts once.

#include <QtGlobal>

class DiffStats final
{
public:
    constexpr DiffStats(qsizetype added = 0, qsizetype removed = 0, qsizetype changed = 0) noexcept
        : m_added(added)
        , m_removed(removed)
        , m_changed(changed)
    {
    }

    constexpr qsizetype added() const noexcept { return m_added; }
    constexpr qsizetype removed() const noexcept { return m_removed; }
    constexpr qsizetype changed() const noexcept { return m_changed; }
    constexpr bool isIdentical() const noexcept { return m_added == 0 && m_removed == 0 && m_changed == 0; }

    friend constexpr bool operator==(const DiffStats &, const DiffStats &) = default;

private:
    qsizetype m_added;
    qsizetype m_removed;
    qsizetype m_changed;
};
