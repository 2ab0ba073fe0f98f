#include "Model/SplicedText.h"

#include <QRandomGenerator>
#include <algorithm>
#include <vector>
#include <gtest/gtest.h>

// Random replacements and slices of a spliced text are those of a plain string, and a long
// string spliced in is never copied.
TEST(SplicedTextTest, EditsAsAPlainStringWithoutCopyingLongStretches)
{
    const QString pasted = QStringLiteral("0123456789, 😀 ").repeated(400);
    const auto isPasted = [&pasted](QStringView stretch) {
        const auto address = [](const QChar *c) { return reinterpret_cast<quintptr>(c); };
        return address(stretch.data()) >= address(pasted.constData())
                && address(stretch.data() + stretch.size()) <= address(pasted.constData() + pasted.size());
    };
    QRandomGenerator random(27);
    for (int run = 0; run < 100; ++run) {
        SplicedText spliced(pasted);
        QString plain = pasted;
        for (int step = 0; step < 40; ++step) {
            const qsizetype position = random.bounded(int(plain.size()) + 1);
            const qsizetype removed = random.bounded(int(plain.size() - position) + 1) / (random.bounded(2) ? 1 : 64);
            // Keys, a paste of the long string itself or of a stretch of it (a slice of a paste
            // going in, often right after the one before), or nothing (a deletion).
            const int kind = random.bounded(4);
            const qsizetype sliceFrom = random.bounded(int(pasted.size()));
            const SplicedText added = kind == 0 ? SplicedText(QString(random.bounded(3) + 1, QChar(u'a' + step % 26)))
                    : kind == 1                 ? SplicedText(pasted)
                    : kind == 2                 ? SplicedText(pasted).sliced(sliceFrom, random.bounded(int(pasted.size() - sliceFrom)) + 1)
                                                : SplicedText();
            if (kind == 2 && random.bounded(2)) {
                const qsizetype next = sliceFrom + added.size();
                const SplicedText following = SplicedText(pasted).sliced(next, (pasted.size() - next) / 2);
                spliced.replace(position, removed, added + following);
                plain.replace(position, removed, pasted.sliced(sliceFrom, added.size() + following.size()));
            } else {
                spliced.replace(position, removed, added);
                plain.replace(position, removed, added.toString());
            }
            ASSERT_EQ(spliced.size(), plain.size());
            ASSERT_EQ(spliced.toString(), plain) << "run " << run << ", step " << step;

            const qsizetype from = random.bounded(int(plain.size()) + 1);
            const qsizetype count = random.bounded(int(plain.size() - from) + 1);
            ASSERT_EQ(spliced.sliced(from, count).toString(), plain.sliced(from, count));
            if (!plain.isEmpty()) {
                const qsizetype at = random.bounded(int(plain.size()));
                ASSERT_EQ(spliced.at(at), plain.at(at).unicode());
            }
        }
        // Only short stretches were ever copied (joined with keys beside them): none of the
        // string's own length, which lies in its own memory wherever it was cut.
        spliced.forEachStretch([&](QStringView stretch) {
            if (!isPasted(stretch))
                EXPECT_LT(stretch.size(), 512) << "run " << run;
        });
    }
}

// A paste goes into the document a slice at a time, each told as the next stretch of the
// paste's string: they make one stretch, however many there are (rebuilt at each slice from
// thousands of stretches, a paste of 32 MiB cost seconds of their square, and held the paste
// a second time in copies).
TEST(SplicedTextTest, APasteToldSliceBySliceIsOneStretchOfItsString)
{
    const QString paste = QStringLiteral("riga breve\n").repeated(20'000);
    SplicedText text(QStringLiteral("prima "));
    for (qsizetype at = 0; at < paste.size(); at += 4'000)
        text.replace(text.size(), 0, SplicedText(paste).sliced(at, std::min<qsizetype>(4'000, paste.size() - at)));
    EXPECT_EQ(text.toString(), QStringLiteral("prima ") + paste);
    std::vector<QStringView> stretches;
    text.forEachStretch([&stretches](QStringView stretch) { stretches.push_back(stretch); });
    ASSERT_EQ(stretches.size(), 2u);
    EXPECT_EQ(stretches[1].data(), paste.constData());
    EXPECT_EQ(stretches[1].size(), paste.size());
}
