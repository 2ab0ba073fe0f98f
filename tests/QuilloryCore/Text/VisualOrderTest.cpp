#include "QuilloryCore/Text/VisualOrder.h"

#include <QString>
#include <gtest/gtest.h>

// Which characters a part of a row shows is judged from these places: a place wrong by more than
// a few leaves a find marker on screen unpainted.
TEST(VisualOrderTest, PlacesFollowTheOrderShown)
{
    const QString hebrew = QStringLiteral("\u05E9\u05DC\u05D5\u05DD");
    const struct {
        const char *name;
        QString line;
        bool rightToLeft;
        // The place of each character, from the left.
        std::vector<qsizetype> places;
    } cases[] = {
        {"left to right", QStringLiteral("abc"), false, {0, 1, 2}},
        {"right to left", hebrew, true, {3, 2, 1, 0}},
        {"Hebrew inside a left-to-right line", QStringLiteral("ab ") + hebrew + QStringLiteral(" c"), false,
         {0, 1, 2, 6, 5, 4, 3, 7, 8}},
        {"Latin letters and digits inside a right-to-left line", hebrew + QStringLiteral(" ab 12 ") + hebrew, true,
         {14, 13, 12, 11, 10, 5, 6, 7, 8, 9, 4, 3, 2, 1, 0}},
        {"an emoji (a surrogate pair) inside a right-to-left line", QString::fromUtf8("\u05E9\U0001F600\u05DC"), true,
         {3, 2, 1, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const VisualOrder order(c.line, c.rightToLeft);
        ASSERT_TRUE(order.isValid());
        for (qsizetype i = 0; i < c.line.size(); ++i)
            EXPECT_EQ(order.placesOf(i, i + 1), std::make_pair(c.places[size_t(i)], c.places[size_t(i)])) << i;
    }
    // A range gives its least and greatest place, clamped to the line; an empty one its first character.
    const VisualOrder mixed(QStringLiteral("ab ") + hebrew + QStringLiteral(" c"), false);
    EXPECT_EQ(mixed.placesOf(2, 5), std::make_pair(qsizetype(2), qsizetype(6)));
    EXPECT_EQ(mixed.placesOf(7, 40), std::make_pair(qsizetype(7), qsizetype(8)));
    EXPECT_EQ(mixed.placesOf(4, 4), std::make_pair(qsizetype(5), qsizetype(5)));
    EXPECT_EQ(mixed.placesOf(-3, 1), std::make_pair(qsizetype(0), qsizetype(0)));
}

// A part of a row is drawn as pieces of these runs, each in its direction: a run out of order or
// of the wrong direction draws characters where the row has others.
TEST(VisualOrderTest, RunsFromTheLeft)
{
    const QString hebrew = QStringLiteral("\u05E9\u05DC\u05D5\u05DD");
    using Run = VisualOrder::Run;
    const struct {
        const char *name;
        QString line;
        bool rightToLeft;
        std::vector<Run> runs;
    } cases[] = {
        {"left to right", QStringLiteral("abc"), false, {{0, 3, false}}},
        {"Hebrew inside a left-to-right line", QStringLiteral("ab ") + hebrew + QStringLiteral(" c"), false,
         {{0, 3, false}, {3, 4, true}, {7, 2, false}}},
        {"Latin letters and digits inside a right-to-left line", hebrew + QStringLiteral(" ab 12 ") + hebrew, true,
         {{10, 5, true}, {5, 5, false}, {0, 5, true}}},
        {"empty", QString(), false, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<Run> runs = VisualOrder::runsOf(c.line, c.rightToLeft);
        ASSERT_EQ(runs.size(), c.runs.size());
        for (size_t i = 0; i < runs.size(); ++i)
            EXPECT_TRUE(runs[i] == c.runs[i]) << i << ": " << runs[i].start << ' ' << runs[i].length << ' ' << runs[i].rightToLeft;
    }
}
