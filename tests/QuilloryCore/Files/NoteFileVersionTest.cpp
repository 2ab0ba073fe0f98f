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

// A save digests its bytes a piece at a time as it writes them; the file read back later is
// digested whole, and a difference would take our own save for another program's change.
TEST(NoteFileVersion, BytesDigestedInPiecesGiveTheDigestOfThemWhole)
{
    QByteArray bytes;
    for (int i = 0; i < 150; ++i)
        bytes += char(i * 37 + 11);
    const QByteArrayView all(bytes);
    const quint64 whole = NoteFileVersion::digestOf(all);
    for (qsizetype cut = 0; cut <= all.size(); ++cut) {
        NoteFileVersion::Digester digester;
        digester.add(all.first(cut));
        digester.add({});
        digester.add(all.sliced(cut));
        EXPECT_EQ(digester.value(), whole) << "cut at " << cut;
    }
    // Pieces of sizes around the 32-byte block.
    for (const qsizetype size : {1, 7, 31, 32, 33, 64, 65}) {
        NoteFileVersion::Digester digester;
        for (qsizetype at = 0; at < all.size(); at += size)
            digester.add(all.sliced(at, std::min(size, all.size() - at)));
        EXPECT_EQ(digester.value(), whole) << "pieces of " << size;
    }
    // The value may be read on the way without changing what follows.
    NoteFileVersion::Digester digester;
    digester.add(all.first(40));
    EXPECT_EQ(digester.value(), NoteFileVersion::digestOf(all.first(40)));
    digester.add(all.sliced(40));
    EXPECT_EQ(digester.value(), whole);
}
