/*
 * Tests NoteSortOrder, which compares and sorts items by a NoteSortKey. The key holds a title, a
 * creation date, a modification date and the nanoseconds below each date's millisecond. Titles
 * compare through a collator: digit runs compare by value, then accents decide, then case. The
 * date orders put newer notes first and break ties by title. sorted takes a key function, calls it
 * once per item, keeps ties in input order, and must agree with areInIncreasingOrder run under
 * titleCollator.
 */
#include "QuilloryCore/Files/NoteSortOrder.h"

#include <QTimeZone>
#include <algorithm>
#include <random>
#include <gtest/gtest.h>

namespace {

// Builds a UTC time on a fixed month, so equal arguments give equal times and a larger day is
// always later.
QDateTime at(int day, int hour = 12)
{
    return QDateTime(QDate(2025, 3, day), QTime(hour, 0), QTimeZone::utc());
}

struct Note
{
    int id;
    NoteSortKey key;
};

// Sorts by the key stored in each Note and returns the ids, so an expected order is a plain list
// of numbers.
QList<int> idsSorted(NoteSortOrder order, const QList<Note> &notes)
{
    QList<int> ids;
    for (const Note &note : order.sorted(notes, [](const Note &n) { return n.key; }))
        ids.append(note.id);
    return ids;
}

} // namespace

TEST(NoteSortOrder, TitlesCompareLikeAFileBrowser)
{
    const NoteSortOrder order = NoteSortOrder::title;
    const struct
    {
        const char *before;
        const char *after;
    } cases[] = {
        {"Nota 2", "Nota 10"},   // digit runs by value
        {"nota 9", "Nota 10"},   // case does not override the number
        {"area", "Àrea"},        // accents weigh less than letters, more than nothing
        {"Àrea", "bosco"},
        {"abc", "ABC"},          // case decides only when all else is equal
        {"città", "cittadino"},
    };
    // Each pair must hold one way only. The reverse being false shows the pair is strictly
    // ordered, not merely tied.
    for (const auto &c : cases) {
        const NoteSortKey a{QString::fromUtf8(c.before), at(1), at(1)};
        const NoteSortKey b{QString::fromUtf8(c.after), at(1), at(1)};
        EXPECT_TRUE(order.areInIncreasingOrder(a, b)) << c.before << " < " << c.after;
        EXPECT_FALSE(order.areInIncreasingOrder(b, a)) << c.after << " < " << c.before;
    }
    const NoteSortKey same{QStringLiteral("Uguale"), at(1), at(2)};
    // A key is never before itself, as the strict ordering std::sort relies on requires. Its two
    // different dates play no part in the title order.
    EXPECT_FALSE(order.areInIncreasingOrder(same, same));
}

TEST(NoteSortOrder, DateOrdersPutNewerFirstAndBreakTiesByTitle)
{
    // Same creation date for 1 and 2, same modification date for 2 and 3.
    const QList<Note> notes = {
        {1, {QStringLiteral("Zeta"), at(5), at(9)}},
        {2, {QStringLiteral("Alfa"), at(5), at(7)}},
        {3, {QStringLiteral("Beta"), at(6), at(7)}},
        {4, {QStringLiteral("Nota 10"), at(1), at(1)}},
        {5, {QStringLiteral("Nota 2"), at(1), at(1)}},
    };
    // Note 3 was created last and comes first. Notes 1 and 2 share day 5, so their titles decide,
    // Alfa before Zeta. Notes 4 and 5 tie on both dates, and "Nota 2" precedes "Nota 10" by
    // numeric value.
    EXPECT_EQ(idsSorted(NoteSortOrder::created, notes), (QList<int>{3, 2, 1, 5, 4}));
    // Comparing keys alone, manual gives the same order as created.
    EXPECT_EQ(idsSorted(NoteSortOrder::manual, notes), (QList<int>{3, 2, 1, 5, 4}));
    // Modification ties are settled by title even though the creation dates differ.
    EXPECT_EQ(idsSorted(NoteSortOrder::modified, notes), (QList<int>{1, 2, 3, 5, 4}));
    // The title order ignores the dates entirely.
    EXPECT_EQ(idsSorted(NoteSortOrder::title, notes), (QList<int>{2, 3, 5, 4, 1}));
}

TEST(NoteSortOrder, DatesCompareToTheNanosecond)
{
    const QDateTime early = at(3);
    const NoteSortKey a{QStringLiteral("A"), early, early, 0, 999'999};
    const NoteSortKey b{QStringLiteral("B"), early.addMSecs(1), early, 0, 0};
    // b was created a whole millisecond after a, which outweighs a's extra 999'999 nanoseconds.
    EXPECT_TRUE(NoteSortOrder(NoteSortOrder::created).areInIncreasingOrder(b, a));
    // Saved within one millisecond: the later save is newer, whatever the titles say.
    const NoteSortKey c{QStringLiteral("C"), early, early, 0, 1'000};
    EXPECT_TRUE(NoteSortOrder(NoteSortOrder::modified).areInIncreasingOrder(a, c));
    EXPECT_FALSE(NoteSortOrder(NoteSortOrder::modified).areInIncreasingOrder(c, a));
    // a and b share both dates to the millisecond. a's 999'999 nanoseconds of modification beat
    // b's 0, although b was created later.
    EXPECT_TRUE(NoteSortOrder(NoteSortOrder::modified).areInIncreasingOrder(a, b));
}

// The title sort compares collation keys made once per title; it must give exactly the order of
// the collator's own comparison, ties kept in input order, for every kind of title a folder holds.
TEST(NoteSortOrder, TitleSortKeepsTheCollatorsOrder)
{
    // The titles mix several hard cases: repeated strings, empty titles, a zero-width space, a
    // lone combining accent, digit runs of different lengths, leading whitespace, non-Latin
    // scripts and emoji.
    const char *titles[] = {
        "Nota 10", "Nota 2", "nota 2", "Nota 02", "Nota 2", "Nota 10000", "Nota 9999", "abc", "ABC",
        "Àrea", "area", "città", "cittadino", "", "\u200b", "\u0301", "", "2025-03-01 riunione",
        "2025-3-1 riunione", "Ωmega", "日本", "😀 emoji", "a\tb", " spazio", "spazio", "x1y22z", "x1y3z",
    };
    QList<Note> notes;
    // Each title is appended three times, and the ids number the copies in append order. After the
    // shuffle, equal titles still carry distinct ids, so a tie taken out of input order would
    // show.
    for (int round = 0; round < 3; ++round) {
        for (const char *title : titles)
            notes.append({int(notes.size()), {QString::fromUtf8(title), at(1), at(1)}});
    }
    // A fixed seed gives the same shuffled input on every run.
    std::mt19937 shuffle(7);
    std::shuffle(notes.begin(), notes.end(), shuffle);

    const NoteSortOrder order = NoteSortOrder::title;
    const QCollator collator = NoteSortOrder::titleCollator();
    QList<Note> expected = notes;
    // A stable_sort using the collator's own comparison serves as the reference. It keeps ties in
    // shuffled order, and the key-based sort must match it exactly.
    std::stable_sort(expected.begin(), expected.end(), [&](const Note &a, const Note &b) {
        return order.areInIncreasingOrder(a.key, b.key, collator);
    });
    QList<int> expectedIDs;
    for (const Note &note : expected)
        expectedIDs.append(note.id);
    EXPECT_EQ(idsSorted(order, notes), expectedIDs);
}

TEST(NoteSortOrder, SortIsStableAndCallsTheKeyOncePerItem)
{
    for (NoteSortOrder order : NoteSortOrder::allCases()) {
        QList<Note> notes;
        for (int id = 0; id < 40; ++id)
            notes.append({id, {id % 2 ? QStringLiteral("Pari") : QStringLiteral("pari"), at(2), at(2)}});
        int calls = 0;
        const QList<Note> sorted = order.sorted(notes, [&](const Note &note) {
            ++calls;
            return note.key;
        });
        // The key function runs exactly 40 times, once per item, whatever the order.
        EXPECT_EQ(calls, notes.size()) << order.rawValue().toStdString();
        ASSERT_EQ(sorted.size(), notes.size());
        // Lower case first by the collator, and within each title the input order kept.
        for (qsizetype i = 1; i < sorted.size(); ++i) {
            if (sorted[i - 1].key.title == sorted[i].key.title) {
                EXPECT_LT(sorted[i - 1].id, sorted[i].id) << order.rawValue().toStdString();
            }
        }
        // Dates tie, so case decides last in every order, and lower case comes first.
        EXPECT_EQ(sorted.first().key.title, QStringLiteral("pari"));
    }
    int calls = 0;
    // An empty input gives an empty result without calling the key function.
    EXPECT_TRUE(NoteSortOrder(NoteSortOrder::title).sorted(QList<Note>{}, [&](const Note &n) {
        ++calls;
        return n.key;
    }).isEmpty());
    EXPECT_EQ(calls, 0);
}

TEST(NoteSortOrder, RawValuesAreExactAndLabelsItalian)
{
    // Raw values are exact, so a capitalised spelling is rejected.
    EXPECT_FALSE(NoteSortOrder::fromRawValue(u"Created").has_value());
    EXPECT_EQ(NoteSortOrder::fromRawValue(u"manual"), NoteSortOrder::manual);
    QStringList labels;
    for (NoteSortOrder order : NoteSortOrder::allCases()) {
        EXPECT_EQ(NoteSortOrder::fromRawValue(order.rawValue()), order);
        labels.append(order.displayName());
    }
    // Display names come in allCases order: creation, modification, title, manual.
    EXPECT_EQ(labels, (QStringList{QStringLiteral("Data di creazione"), QStringLiteral("Ultima modifica"),
                                   QStringLiteral("Titolo"), QStringLiteral("Manuale (trascinando)")}));
}
