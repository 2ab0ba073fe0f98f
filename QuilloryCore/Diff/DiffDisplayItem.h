#pragma once

// One entry of the list the comparison view shows: a row, or a run of unchanged rows folded
// into one line. items() builds that list, keeping a few unchanged rows around every change and
// folding longer unchanged stretches unless the user opened them.

#include "DiffRow.h"

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

class DiffDisplayItem final
{
public:
    enum class Kind : quint8 {
        row,
        collapsed,
    };

    static DiffDisplayItem fromRow(DiffRow row) { return DiffDisplayItem(std::move(row)); }
    // A folded run: firstRowID is the id of its first row, count the number of rows folded.
    static DiffDisplayItem collapsed(qsizetype firstRowID, qsizetype count)
    {
        return DiffDisplayItem(firstRowID, count);
    }

    // The display list of rows: every row within context rows of a change is shown; a hidden
    // stretch of 4 or more rows becomes one collapsed item unless expanded holds the id of its
    // first row (shorter stretches are shown, folding them would save nothing). Without any
    // change every row is shown.
    static QList<DiffDisplayItem> items(const QList<DiffRow> &rows, qsizetype context,
                                        const QSet<qsizetype> &expanded);

    // The same list without copying rows: each entry names the position of its row in rows
    // (a row's id), and for a folded run the position of its first row and how many it folds.
    // A comparison view of a million rows keeps this and reads the rows it draws.
    struct Entry
    {
        qsizetype row;
        qsizetype foldedCount; // 0 for a row entry
        bool isCollapsed() const noexcept { return foldedCount > 0; }
        friend constexpr bool operator==(const Entry &, const Entry &) = default;
    };
    static QList<Entry> entries(const QList<DiffRow> &rows, qsizetype context, const QSet<qsizetype> &expanded);

    Kind kind() const noexcept { return m_row ? Kind::row : Kind::collapsed; }
    // "r" and the row's id, or "c" and the folded run's first id.
    QString id() const;
    // The row of a row item; absent for a collapsed one.
    const std::optional<DiffRow> &row() const noexcept { return m_row; }
    // For a collapsed item: the first folded row's id and the number of rows folded.
    qsizetype collapsedID() const noexcept { return m_collapsedID; }
    qsizetype count() const noexcept { return m_count; }

    friend bool operator==(const DiffDisplayItem &, const DiffDisplayItem &) = default;

private:
    explicit DiffDisplayItem(DiffRow row)
        : m_row(std::move(row))
    {
    }
    DiffDisplayItem(qsizetype firstRowID, qsizetype count)
        : m_collapsedID(firstRowID)
        , m_count(count)
    {
    }

    std::optional<DiffRow> m_row;
    qsizetype m_collapsedID = 0;
    qsizetype m_count = 0;
};
