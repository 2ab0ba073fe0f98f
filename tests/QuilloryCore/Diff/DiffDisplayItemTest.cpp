/*
 * Checks how DiffDisplayItem::items turns diff rows into display items and folds unchanged
 * stretches far from any change into collapsed items, and how item equality works. Rows come from
 * TextDiff::compare on numbered lines, some of them edited. Items are written as their id, with
 * "×count" added for collapsed ones, so "c0×7" is a collapsed item with id "c0" covering seven
 * rows.
 */
#include "QuilloryCore/Diff/DiffDisplayItem.h"
#include "QuilloryCore/Diff/TextDiff.h"

#include <gtest/gtest.h>

namespace {

// Rows of a comparison of count lines in which the lines at the given positions changed.
QList<DiffRow> rowsWithChangesAt(int count, const QList<int> &changed)
{
    QStringList oldLines, newLines;
    for (int i = 0; i < count; ++i) {
        oldLines.append(QStringLiteral("line %1").arg(i));
        // Each changed line is replaced one for one and the others stay equal, so the comparison
        // gives one row per line, with ids r0, r1 and so on.
        newLines.append(changed.contains(i) ? QStringLiteral("edited %1").arg(i) : oldLines.back());
    }
    return TextDiff::compare(oldLines.join(u'\n'), newLines.join(u'\n')).rows();
}

QStringList ids(const QList<DiffDisplayItem> &items)
{
    QStringList result;
    for (const DiffDisplayItem &item : items)
        result.append(item.kind() == DiffDisplayItem::Kind::collapsed
                          ? QStringLiteral("%1×%2").arg(item.id()).arg(item.count())
                          : item.id());
    return result;
}

} // namespace

TEST(DiffDisplayItem, FoldsLongUnchangedStretchesAroundChanges)
{
    // Worked example from the first case: 20 rows, a change at row 10 and a context of 3 show rows
    // 7 to 13. Rows 0 to 6 fold into c0×7, and rows 14 to 19 fold into c14×6. The cases also show
    // that a hidden run of three rows is shown rather than folded, while four rows fold. With no
    // change at all, nothing folds even at context 0.
    const struct
    {
        const char *name;
        int count;
        QList<int> changed;
        qsizetype context;
        // Ids of folded runs to show open, matched by the run's first row: {14} opens the run that
        // would be c14×6.
        QSet<qsizetype> expanded;
        QStringList items;
    } cases[] = {
        {"one change in twenty rows", 20, {10}, 3, {},
         {u"c0×7"_qs, u"r7"_qs, u"r8"_qs, u"r9"_qs, u"r10"_qs, u"r11"_qs, u"r12"_qs, u"r13"_qs, u"c14×6"_qs}},
        {"an opened run is shown", 20, {10}, 3, {14},
         {u"c0×7"_qs, u"r7"_qs, u"r8"_qs, u"r9"_qs, u"r10"_qs, u"r11"_qs, u"r12"_qs, u"r13"_qs, u"r14"_qs, u"r15"_qs,
          u"r16"_qs, u"r17"_qs, u"r18"_qs, u"r19"_qs}},
        {"a hidden run of three is shown", 4, {3}, 0, {}, {u"r0"_qs, u"r1"_qs, u"r2"_qs, u"r3"_qs}},
        {"a hidden run of four is folded", 6, {0, 5}, 0, {}, {u"r0"_qs, u"c1×4"_qs, u"r5"_qs}},
        {"overlapping windows", 9, {2, 6}, 2, {}, {u"r0"_qs, u"r1"_qs, u"r2"_qs, u"r3"_qs, u"r4"_qs, u"r5"_qs, u"r6"_qs,
                                                   u"r7"_qs, u"r8"_qs}},
        {"a context larger than the rows", 10, {9}, 1000, {}, {u"r0"_qs, u"r1"_qs, u"r2"_qs, u"r3"_qs, u"r4"_qs,
                                                              u"r5"_qs, u"r6"_qs, u"r7"_qs, u"r8"_qs, u"r9"_qs}},
        {"no change shows every row", 8, {}, 0, {}, {u"r0"_qs, u"r1"_qs, u"r2"_qs, u"r3"_qs, u"r4"_qs, u"r5"_qs,
                                                     u"r6"_qs, u"r7"_qs}},
        {"no rows", 0, {}, 3, {}, {}},
    };
    for (const auto &c : cases) {
        // Names the failing case in the output, since the item lists alone look alike.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ids(DiffDisplayItem::items(rowsWithChangesAt(c.count, c.changed), c.context, c.expanded)), c.items);
    }
}

TEST(DiffDisplayItem, RowItemsCarryTheirRowsAndEqualityFollowsTheCase)
{
    const QList<DiffRow> rows = rowsWithChangesAt(3, {1});
    // With three rows and a context of 3, every row is within reach of the change, so nothing
    // folds and there is one item per row.
    const QList<DiffDisplayItem> items = DiffDisplayItem::items(rows, 3, {});
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[1].row(), rows[1]);
    EXPECT_EQ(items[1], DiffDisplayItem::fromRow(rows[1]));
    // An unchanged row item and the changed one differ.
    EXPECT_NE(items[0], items[1]);
    EXPECT_EQ(DiffDisplayItem::collapsed(0, 4), DiffDisplayItem::collapsed(0, 4));
    // Collapsed items with the same id but different counts are unequal, so equality compares the
    // count too.
    EXPECT_NE(DiffDisplayItem::collapsed(0, 4), DiffDisplayItem::collapsed(0, 5));
    // A row item never equals a collapsed one, even with the same id number.
    EXPECT_NE(DiffDisplayItem::fromRow(rows[0]), DiffDisplayItem::collapsed(0, 0));
}
