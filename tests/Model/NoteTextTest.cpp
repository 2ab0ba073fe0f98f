#include "Model/NoteText.h"
#include "Model/NoteTextPatch.h"

#include <algorithm>
#include <optional>
#include <gtest/gtest.h>
#include <utility>

// The kept text searches exactly as QString does, whichever way it is stored.
TEST(NoteTextTest, SearchesAsQStringDoesInEitherStorage)
{
    const struct
    {
        const char16_t *text;
        const char16_t *needle;
    } cases[] = {
        {u"Una Zanzara", u"zanZARA"},
        {u"Una Zanzara", u"zanzare"},
        {u"caffè", u"CAFFÈ"},
        {u"ÿ finale", u"Ÿ"},              // Latin-1 text, needle from outside Latin-1
        {u"5 µm", u"Μ"},                  // micro sign against capital mu
        {u"kilo", u"\u212Ailo"},          // the Kelvin sign folds to k
        {u"straße", u"STRASSE"},
        {u"日本語のノート", u"ノート"},
        {u"", u""},
        {u"abc", u"abcd"},
    };
    for (const auto &test : cases) {
        const QString text = QString::fromUtf16(test.text);
        const QString needle = QString::fromUtf16(test.needle);
        SCOPED_TRACE(qPrintable(text + QStringLiteral(" / ") + needle));
        const NoteText kept = NoteText::fromFileText(text);
        for (const Qt::CaseSensitivity cs : {Qt::CaseSensitive, Qt::CaseInsensitive})
            EXPECT_EQ(kept.contains(needle, cs), text.contains(needle, cs));
    }
}

TEST(NoteTextTest, KeepsDocumentFormAndWritesTheFilesLineEnds)
{
    const struct
    {
        QString file;
        QString document;
        NoteText::LineEnding lineEnding;
    } cases[] = {
        {QStringLiteral("a\r\nb\r\n"), QStringLiteral("a\nb\n"), NoteText::LineEnding::crlf},
        {QStringLiteral("a\rb"), QStringLiteral("a\nb"), NoteText::LineEnding::cr},
        {QStringLiteral("é\n€\n"), QStringLiteral("é\n€\n"), NoteText::LineEnding::lf},
        // Only line ends are line ends: the characters the text document breaks at stay.
        {QStringLiteral("a\u2029b\uFDD0\uFDD1\r\n"), QStringLiteral("a\u2029b\uFDD0\uFDD1\n"), NoteText::LineEnding::crlf},
    };
    for (const auto &test : cases) {
        const NoteText kept = NoteText::fromFileText(test.file);
        EXPECT_EQ(kept.toString(), test.document);
        EXPECT_EQ(kept.length(), test.document.size());
        EXPECT_EQ(kept.lineEnding(), test.lineEnding);
        EXPECT_EQ(kept.left(1), test.document.left(1));
        EXPECT_EQ(kept.textForSave(), test.file);
    }
}

// A whole text handed over is made the kept text in its own room; one shared with another
// string is copied first and that string keeps its text. A Latin-1 text handed over as its
// bytes is kept as the same text too.
TEST(NoteTextTest, ATextHandedOverIsKeptAsTheSameText)
{
    const QString files[] = {
        QStringLiteral("a\r\nb\r\n"), QStringLiteral("a\rb\r\n\r"), QStringLiteral("x\uFDD0y\u2029z"),
        QStringLiteral("é\r\n€\n"),   QStringLiteral("ÿ\n"),        QString(),
        QStringLiteral("\r\r\nà\n\r"), QStringLiteral("a\nb\r\n"),  QStringLiteral("\r"),
    };
    for (const QString &file : files) {
        SCOPED_TRACE(qPrintable(file));
        const NoteText expected = NoteText::fromFileText(QStringView(file));
        QString own(file.constData(), file.size());
        EXPECT_EQ(NoteText::fromFileText(std::move(own)), expected);
        QString shared = file;
        EXPECT_EQ(NoteText::fromFileText(std::move(shared)), expected);
        EXPECT_EQ(file, QString(file.constData(), file.size()));
        if (std::all_of(file.cbegin(), file.cend(), [](QChar c) { return c.unicode() <= 0xFF; })) {
            const NoteText fromBytes = NoteText::fromLatin1FileText(file.toLatin1());
            EXPECT_EQ(fromBytes, expected);
            EXPECT_EQ(fromBytes.textForSave(), expected.textForSave());
        }
    }
}

// Texts kept in an arena read as the texts they were made from, and every string they hand out
// owns its characters: it stays whole after the text and its arena are gone.
TEST(NoteTextTest, ATextKeptInAnArenaReadsTheSameAndHandsOutStringsOfItsOwn)
{
    const QStringList files{QStringLiteral("caffè\r\nriga\r\n"), QStringLiteral("日本語\n🙂 ok\n"), QString(),
                            QStringLiteral("x").repeated(NoteTextArena::largestText + 1)};
    QList<QString> handedOut;
    QList<QByteArray> savedBytes;
    QStringList expected;
    {
        NoteTextArena arena;
        for (const QString &file : files) {
            const NoteText original = NoteText::fromFileText(file);
            // Several texts share a block: each keeps its own characters.
            const NoteText kept = original.keptIn(arena);
            const NoteText other = NoteText::fromFileText(QStringLiteral("altro € testo")).keptIn(arena);
            EXPECT_EQ(kept, original);
            EXPECT_EQ(other.toString(), QStringLiteral("altro € testo"));
            EXPECT_EQ(kept.textForSave(), file);
            EXPECT_EQ(kept.length(), original.length());
            EXPECT_EQ(kept.lineEnding(), original.lineEnding());
            EXPECT_EQ(kept.contains(QStringLiteral("RIGA"), Qt::CaseInsensitive),
                      original.contains(QStringLiteral("RIGA"), Qt::CaseInsensitive));
            const QString document = original.toString();
            const qsizetype from = std::min<qsizetype>(1, document.size());
            for (const QString &out : {kept.toString(), kept.left(document.size()), kept.left(2),
                                       kept.mid(0, document.size()), kept.mid(from, 3)}) {
                // A string made with fromRawData() has no header of its own.
                EXPECT_TRUE(out.isEmpty() || QString(out).data_ptr().d_ptr() != nullptr);
                handedOut.append(out);
            }
            expected << document << document << document.left(2) << document << document.mid(from, 3);
            // What a save takes from a patch over a kept text that nothing edited is its own too.
            if (kept.isLatin1()) {
                NoteTextPatch patch(kept, 0, 0, QString(), kept.lineEnding());
                for (const std::optional<QByteArray> &bytes : {patch.latin1DocumentText(), patch.takeLatin1DocumentText()}) {
                    ASSERT_TRUE(bytes.has_value());
                    handedOut.append(QString::fromLatin1(QByteArray(bytes->constData(), bytes->size())));
                    savedBytes.append(*bytes);
                    expected << document;
                }
            }
        }
    }
    EXPECT_EQ(handedOut, expected);
    for (const QByteArray &bytes : std::as_const(savedBytes))
        EXPECT_TRUE(bytes.isEmpty() || QByteArray(bytes).data_ptr().d_ptr() != nullptr);
}
