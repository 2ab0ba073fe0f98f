#include "QuilloryCore/Text/GraphemeClusters.h"

#include <QList>
#include <QString>
#include <QTextBoundaryFinder>
#include <gtest/gtest.h>

#include <random>

namespace {

// Boundaries of the whole text in one go: what the windowed walk must reproduce.
QList<qsizetype> wholeTextBoundaries(const QString &text)
{
    QList<qsizetype> result;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    for (qsizetype b = finder.toNextBoundary(); b != -1; b = finder.toNextBoundary())
        result << b;
    return result;
}

} // namespace

TEST(GraphemeClusters, WindowedCountsMatchSegmentingTheWholeText)
{
    // Pieces whose clusters span windows: long runs of combining marks, flag pairs (whose
    // pairing depends on everything before them), emoji ZWJ sequences, CR LF, surrogate pairs.
    const QString pieces[] = {u"a"_qs, u"\u0301"_qs, u"🇮🇹"_qs, u"🇮"_qs, u"👩\u200D💻"_qs, u"\r\n"_qs,
                              u"\r"_qs, u"😀"_qs, u"\u200D"_qs, u"é"_qs, u"x"_qs};
    const QString longCluster = u"o"_qs + u"\u0301"_qs.repeated(5000);
    std::mt19937 random(7);
    for (int round = 0; round < 20; ++round) {
        QString text;
        while (text.size() < 30'000) {
            const int choice = std::uniform_int_distribution<int>(0, 1000)(random);
            text += choice == 0 ? longCluster : pieces[choice % std::size(pieces)];
        }
        const QList<qsizetype> boundaries = wholeTextBoundaries(text);
        ASSERT_EQ(GraphemeClusters::count(text), boundaries.size());
        ASSERT_GT(boundaries.size(), 200);
        for (qsizetype n : {qsizetype(1), qsizetype(200), boundaries.size() / 2, boundaries.size() - 1})
            EXPECT_EQ(GraphemeClusters::prefixLength(text, n), boundaries[n - 1]) << round << " " << n;
        EXPECT_EQ(GraphemeClusters::prefixLength(text, boundaries.size() + 5), text.size());
        const qsizetype inside = boundaries[boundaries.size() / 3];
        EXPECT_TRUE(GraphemeClusters::isBoundary(text, inside));
        EXPECT_EQ(GraphemeClusters::isBoundary(text, inside + 1), boundaries.contains(inside + 1));
    }
}
