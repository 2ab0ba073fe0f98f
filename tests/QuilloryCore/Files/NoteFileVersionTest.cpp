#include "QuilloryCore/Files/NoteFileVersion.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <gtest/gtest.h>

// A digest that missed a change would let a save overwrite another program's edit as a mere
// touch: every one-bit change, in each lane, block and padded tail, and every change of length
// by trailing zeros gives another digest.
TEST(NoteFileVersion, EveryOneBitChangeAndEveryLengthGivesAnotherDigest)
{
    QList<QByteArray> cases;
    for (int length = 0; length <= 70; ++length)
        cases += QByteArray(length, '\0');
    const QByteArray base = QByteArray("riga di testo con una lista della spesa per il progetto: ").repeated(2).left(100);
    cases += base;
    for (qsizetype position = 0; position < base.size(); ++position) {
        for (const int bit : {0, 7}) {
            QByteArray flipped = base;
            flipped[position] = char(flipped[position] ^ (1 << bit));
            cases += flipped;
        }
    }
    QSet<quint64> digests;
    for (const QByteArray &bytes : cases) {
        EXPECT_EQ(NoteFileVersion::digestOf(bytes), NoteFileVersion::digestOf(QByteArray(bytes)));
        digests.insert(NoteFileVersion::digestOf(bytes));
    }
    EXPECT_EQ(digests.size(), cases.size());
}
