#include "Model/SplicedText.h"

#include <QRandomGenerator>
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
            // Keys, a paste of the long string itself, or nothing (a deletion).
            const int kind = random.bounded(3);
            const QString added = kind == 0 ? QString(random.bounded(3) + 1, QChar(u'a' + step % 26))
                    : kind == 1                  ? pasted
                                                 : QString();
            spliced.replace(position, removed, added);
            plain.replace(position, removed, added);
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
