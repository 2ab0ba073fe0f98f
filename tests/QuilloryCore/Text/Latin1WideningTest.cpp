#include "QuilloryCore/Text/Latin1Widening.h"

#include <QByteArray>
#include <QString>
#include <gtest/gtest.h>

// Widened in pieces on several threads, the text is Qt's own widening of the same bytes: every
// byte above 127 included, and the pieces' edges, the last short piece and a text of one piece.
TEST(Latin1WideningTest, PiecesOnSeveralThreadsMakeTheSameTextAsOneWidening)
{
    QByteArray bytes;
    for (int i = 0; i < 100'003; ++i)
        bytes += char(uchar((i * 7919) % 256));
    const struct {
        const char *name;
        qsizetype length;
        qsizetype piece;
    } cases[] = {
        {"empty", 0, 16},
        {"one piece", 16, 16},
        {"one byte past a piece", 17, 16},
        {"many pieces, the last short", 100'003, 97},
        {"more pieces than threads", 100'000, 64},
    };
    for (const auto &c : cases) {
        const QByteArrayView latin1 = QByteArrayView(bytes).first(c.length);
        EXPECT_EQ(Latin1Widening::toString(latin1, c.piece), QString::fromLatin1(latin1)) << c.name;
    }
}
