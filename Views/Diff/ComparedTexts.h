#pragma once

// A finished comparison of two note texts with what drawing its rows needs beyond the rows
// themselves: how many columns each side of each row takes in a fixed-width font, measured once
// on the worker so that row heights cost nothing while scrolling. Immutable once built; views
// share it by pointer.

#include "QuilloryCore/Diff/DiffDisplayItem.h"
#include "QuilloryCore/Diff/TextDiffResult.h"

#include <QStringView>
#include <atomic>
#include <memory>
#include <vector>

class ComparedTexts final
{
public:
    // Lines longer than this are drawn cut, with an ellipsis: laying out a line of a megabyte
    // on every paint would stall scrolling, and nobody reads such a line in a comparison.
    static constexpr qsizetype drawnLineLimit = 10'000;
    // Unchanged lines kept on each side of a change when folding.
    static constexpr qsizetype foldingContext = 3;

    // Compares the two texts; returns null when cancelled is set before the work is done.
    static std::shared_ptr<const ComparedTexts> compute(const QString &oldText, const QString &newText,
                                                        const std::atomic_bool *cancelled = nullptr);

    const TextDiffResult &result() const { return m_result; }
    // Columns of the drawn text of a row's old and new side (0 for an absent side).
    quint32 oldColumns(qsizetype row) const { return m_oldColumns[size_t(row)]; }
    quint32 newColumns(qsizetype row) const { return m_newColumns[size_t(row)]; }
    // The display list folded with no run opened, as the comparison first shows it; made on
    // the worker so that a comparison of a million rows reaches the screen at once.
    const QList<DiffDisplayItem::Entry> &foldedEntries() const { return m_foldedEntries; }
    // The ids of the rows that are not unchanged, ascending.
    const std::vector<qsizetype> &changedRows() const { return m_changedRows; }

    // Columns a text takes in a fixed-width font: East Asian wide characters take two,
    // combining marks and the low half of a surrogate pair none, a tab four.
    static quint32 columns(QStringView text);

private:
    explicit ComparedTexts(TextDiffResult result);

    TextDiffResult m_result;
    std::vector<quint32> m_oldColumns;
    std::vector<quint32> m_newColumns;
    std::vector<qsizetype> m_changedRows;
    QList<DiffDisplayItem::Entry> m_foldedEntries;
};
