#include "tests/support/NotesStoreFixture.h"

#include "Views/Sidebar/SidebarListModel.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <algorithm>
#include <random>

namespace {

// Headers and notes to draw lists from; a note's indent and a folder's count vary per draw.
QList<SidebarRow> rowPool()
{
    QList<SidebarRow> pool;
    for (int i = 0; i < 6; ++i)
        pool.append(SidebarRow::makeFolderHeader(QStringLiteral("Cartella %1").arg(i), 0));
    for (const char *title : {"Oggi", "Ieri", "Ultimi 7 giorni", "Note"})
        pool.append(SidebarRow::makeGroupHeader(QString::fromLatin1(title)));
    for (uint i = 1; i <= 70; ++i)
        pool.append(SidebarRow::makeNote(QUuid(i, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), false));
    return pool;
}

// The next list: a reshuffle of everything (a new sort order), or a few rows added, dropped
// and moved (what one operation does), with contents changed here and there.
QList<SidebarRow> nextRows(const QList<SidebarRow> &current, const QList<SidebarRow> &pool, std::mt19937 &random)
{
    const auto chance = [&random](int percent) { return int(random() % 100) < percent; };
    QList<SidebarRow> next;
    if (chance(30)) {
        for (const SidebarRow &row : pool) {
            if (chance(70))
                next.append(row);
        }
        std::shuffle(next.begin(), next.end(), random);
    } else {
        next = current;
        for (int i = int(random() % 4); i > 0 && !next.isEmpty(); --i)
            next.removeAt(random() % next.size());
        for (int i = int(random() % 4); i > 0 && !next.isEmpty(); --i)
            next.move(random() % next.size(), random() % next.size());
        for (int i = int(random() % 4); i > 0; --i) {
            const SidebarRow &row = pool[random() % pool.size()];
            const bool present = std::any_of(next.cbegin(), next.cend(), [&row](const SidebarRow &shown) {
                return shown.key() == row.key();
            });
            if (!present)
                next.insert(random() % (next.size() + 1), row);
        }
    }
    for (SidebarRow &row : next) {
        if (chance(10))
            row.indented = !row.indented;
        if (row.kind == SidebarRow::folderHeader && chance(10))
            row.count = random() % 5;
    }
    return next;
}

// Sets next and checks the model ends with exactly its rows, each row kept following its identity
// (a persistent index on it still points to it) and each dropped row's index invalid.
void setRowsKeepingIdentities(SidebarListModel &model, const QList<SidebarRow> &next)
{
    QList<QPair<QPersistentModelIndex, SidebarRow::Key>> tracked;
    for (int i = 0; i < model.rowCount(); ++i)
        tracked.append({QPersistentModelIndex(model.index(i)), model.row(i).key()});

    model.setRows(next);

    ASSERT_EQ(model.rows(), next);
    for (const auto &[index, key] : std::as_const(tracked)) {
        const bool kept = std::any_of(next.cbegin(), next.cend(), [&key](const SidebarRow &row) { return row.key() == key; });
        ASSERT_EQ(index.isValid(), kept);
        if (kept) {
            ASSERT_EQ(model.row(index.row()).key(), key);
        }
    }
    for (int i = 0; i < model.rowCount(); ++i) {
        const SidebarRow &row = model.row(i);
        ASSERT_EQ(row.kind == SidebarRow::note ? model.rowOfNote(row.noteID) : i, i);
    }
}

} // namespace

using SidebarListModelTest = NotesStoreFixture;

// Whatever the new list, the model ends with exactly its rows, the Qt model checker finds every
// signal consistent, and the rows keep their identities.
TEST_F(SidebarListModelTest, AnyNewRowListIsReachedStepByStepKeepingIdentities)
{
    load();
    SidebarListModel model(store.get(), settings.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QList<SidebarRow> pool = rowPool();
    std::mt19937 random(20251214);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        const QList<SidebarRow> next = nextRows(model.rows(), pool, random);
        setRowsKeepingIdentities(model, next);
        if (HasFatalFailure())
            return;
    }
}

// A search typed further keeps rows scattered through the old list, dropping far more separate
// runs than one operation does; Backspace brings them back between the rows kept. The rows,
// the signals and the identities stay as for any other change.
TEST_F(SidebarListModelTest, ScatteredSearchResultsKeepIdentities)
{
    load();
    SidebarListModel model(store.get(), settings.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QList<SidebarRow> all;
    for (int folder = 0; folder < 4; ++folder) {
        all.append(SidebarRow::makeFolderHeader(QStringLiteral("Cartella %1").arg(folder), 0));
        for (uint i = 1; i <= 100; ++i)
            all.append(SidebarRow::makeNote(QUuid(uint(folder * 100) + i, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), false));
    }
    std::mt19937 random(20261215);
    // Every other row, every third, a random half, one row in ten, then the full list again:
    // each step away from the full list and back crosses hundreds of runs.
    const QList<int> keepPercent = {50, 33, 50, 10, 100, 10, 100, 0, 100};
    for (int step = 0; step < keepPercent.size(); ++step) {
        SCOPED_TRACE(step);
        QList<SidebarRow> next;
        for (qsizetype i = 0; i < all.size(); ++i) {
            if (step < 2 ? i % (step + 2) == 0 : int(random() % 100) < keepPercent[step])
                next.append(all[i]);
        }
        setRowsKeepingIdentities(model, next);
        if (HasFatalFailure())
            return;
    }
}

// A save moves one note to the top of its folder; the list takes it as one move. Wherever the
// row goes, up or down, next to its place or across the list, with a row's contents changed
// within the moved range or a second change elsewhere, the rows, signals and identities hold.
TEST_F(SidebarListModelTest, OneRowMovedKeepsIdentities)
{
    load();
    SidebarListModel model(store.get(), settings.get());
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    QList<SidebarRow> all;
    for (int folder = 0; folder < 3; ++folder) {
        all.append(SidebarRow::makeFolderHeader(QStringLiteral("Cartella %1").arg(folder), 20));
        for (uint i = 1; i <= 20; ++i)
            all.append(SidebarRow::makeNote(QUuid(uint(folder * 100) + i, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), true));
    }
    struct Move
    {
        qsizetype from;
        qsizetype to;
        qsizetype changed; // a row whose contents change too, or -1
    };
    const QList<Move> moves{
        {15, 1, -1}, {1, 15, -1}, {0, 62, -1}, {62, 0, -1}, {5, 6, -1}, {6, 5, -1},
        {40, 22, 30}, {22, 40, 22}, {40, 22, 55}, {61, 60, 0},
    };
    for (const Move &move : moves) {
        SCOPED_TRACE(testing::Message() << move.from << " -> " << move.to << ", changed " << move.changed);
        model.setRows(all);
        QList<SidebarRow> next = all;
        next.move(move.from, move.to);
        if (move.changed >= 0)
            next[move.changed].indented = !next[move.changed].indented;
        setRowsKeepingIdentities(model, next);
        if (HasFatalFailure())
            return;
    }
    // Two rows moved apart: not one move, yet the same result.
    model.setRows(all);
    QList<SidebarRow> next = all;
    next.move(10, 2);
    next.move(50, 45);
    setRowsKeepingIdentities(model, next);
}

TEST_F(SidebarListModelTest, ARepeatedNoteKeepsItsFirstRow)
{
    load();
    SidebarListModel model(store.get(), settings.get());
    const SidebarRow note = SidebarRow::makeNote(QUuid::createUuid(), false);
    const SidebarRow header = SidebarRow::makeGroupHeader(QStringLiteral("Note"));
    model.setRows({note, header, note});
    EXPECT_EQ(model.rows(), (QList<SidebarRow>{note, header}));
}

// A new sort order changes the date a note's row shows. Only the rows whose texts were worked
// out (those a view has drawn) can show the old one, and only they are told, a run at a time:
// a change over the whole list made the list view work out every row's rectangle.
TEST_F(SidebarListModelTest, ANewSortOrderTellsOnlyTheRowsShown)
{
    settings->setSortOrder(NoteSortOrder::modified);
    for (int i = 0; i < 120; ++i)
        writeNote(QStringLiteral("Nota %1.md").arg(i, 3, 10, QChar(u'0')), "testo", i);
    load();
    SidebarListModel model(store.get(), settings.get());
    QList<int> noteRows;
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.row(row).kind == SidebarRow::note)
            noteRows.append(row);
    }
    ASSERT_EQ(noteRows.size(), 120);
    // A screenful near the top, and the two rows a click further down drew.
    QList<int> drawn = noteRows.mid(5, 10) + noteRows.mid(80, 2);
    for (int row : std::as_const(drawn))
        model.texts(row);
    QList<QPair<int, int>> expected;
    for (int row : std::as_const(drawn)) {
        if (!expected.isEmpty() && expected.last().second == row - 1)
            expected.last().second = row;
        else
            expected.append({row, row});
    }

    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    settings->setSortOrder(NoteSortOrder::created);

    QList<QPair<int, int>> told;
    for (const QList<QVariant> &change : std::as_const(changes))
        told.append({change.at(0).toModelIndex().row(), change.at(1).toModelIndex().row()});
    EXPECT_EQ(told, expected);
}
