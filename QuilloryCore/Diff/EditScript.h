#pragma once

// A shortest edit script between two sequences of strings (lines, or the tokens of a line),
// elements compared under Unicode canonical equivalence and never detected as moved. It is what
// the line diff builds its rows and word highlights from: which elements of the first sequence
// the script removes and which of the second it inserts; all others match in order.
//
// Time grows with (N + M) × D for N and M elements at edit distance D; memory stays linear in
// N + M whatever D is, so two large unrelated texts cost time, never a quadratic table.

#include <QList>
#include <QStringView>
#include <atomic>
#include <vector>

class EditScript final
{
public:
    // With cancelled given, the search gives up soon after it is set, leaving a script that is
    // not worth using.
    static EditScript between(const QList<QStringView> &from, const QList<QStringView> &to,
                              const std::atomic_bool *cancelled = nullptr);

    bool isRemoved(qsizetype fromIndex) const { return m_removed[size_t(fromIndex)]; }
    bool isInserted(qsizetype toIndex) const { return m_inserted[size_t(toIndex)]; }
    qsizetype fromCount() const noexcept { return qsizetype(m_removed.size()); }
    qsizetype toCount() const noexcept { return qsizetype(m_inserted.size()); }

private:
    std::vector<bool> m_removed;
    std::vector<bool> m_inserted;
};
