#include "QuilloryCore/Text/NoteTextDecoder.h"

#include <QList>
#include <QStringDecoder>
#include <algorithm>
#include <gtest/gtest.h>
#include <optional>

TEST(NoteTextDecoder, PicksTheFirstEncodingThatFits)
{
    const struct
    {
        const char *label;
        QByteArray bytes;
        QString expected;
    } cases[] = {
        {"empty", QByteArray(), QString()},
        {"UTF-16 LE with mark", QByteArray("\xFF\xFE" "A\0\xE9\0", 6), QStringLiteral("Aé")},
        {"UTF-16 BE with mark", QByteArray("\xFE\xFF\0A\xD8\x3D\xDE\x00", 8), QStringLiteral("A😀")},
        {"UTF-8 mark dropped once", QByteArray("\xEF\xBB\xBF" "A"), QStringLiteral("A")},
        {"second UTF-8 mark kept", QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF" "A"), QStringLiteral("\uFEFFA")},
        {"plain UTF-8", QByteArray("caff\xC3\xA8"), QStringLiteral("caffè")},
        {"noncharacters are UTF-8", QByteArray("\xEF\xBF\xBF\xF4\x8F\xBF\xBF"), QStringLiteral("\uFFFF\U0010FFFF")},
        {"NUL is text", QByteArray("a\0b", 3), QString::fromUtf16(u"a\0b", 3)},
        {"lone E9 is Windows-1252", QByteArray("\xE9"), QStringLiteral("é")},
        {"Windows-1252 punctuation", QByteArray("\x80 \x93x\x94 \x85"), QStringLiteral("€ “x” …")},
        {"undefined 1252 bytes become C1 controls", QByteArray("\x81\x8D\x8F\x90\x9D"),
         QStringLiteral("\u0081\u008D\u008F\u0090\u009D")},
        {"overlong UTF-8 is not UTF-8", QByteArray("\xC0\xAF"), QStringLiteral("À¯")},
        {"UTF-8 surrogate is not UTF-8", QByteArray("\xED\xA0\x80"), QStringLiteral("í\u00A0€")},
        {"truncated UTF-8 sequence", QByteArray("ab\xE2\x82"), QStringLiteral("abâ‚")},
        {"beyond U+10FFFF", QByteArray("\xF4\x90\x80\x80"), QStringLiteral("ô\u0090€€")},
        // A mark followed by bytes that are not UTF-16 falls through to the next steps.
        {"odd UTF-16 length", QByteArray("\xFF\xFE" "A", 3), QStringLiteral("ÿþA")},
        {"unpaired UTF-16 surrogate", QByteArray("\xFF\xFE\x00\xD8" "A\0", 6), QString::fromLatin1("\xFF\xFE\x00\xD8" "A\0", 6)},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NoteTextDecoder::decode(c.bytes), c.expected) << c.label;
}

// Narrowing in place is a shortcut for exactly the files that decode as UTF-8 to Latin-1 text,
// and gives that text; any other file keeps its bytes for the whole decoding. Non-ASCII bytes
// sit on every side of the sixteen-byte blocks the ASCII runs are checked in.
TEST(NoteTextDecoder, NarrowsExactlyTheUtf8FilesOfLatin1Text)
{
    const QByteArray ascii(40, 'a');
    const auto at = [&](qsizetype position, const QByteArray &bytes) {
        return QByteArray(ascii).insert(position, bytes);
    };
    QList<QByteArray> cases = {
        QByteArray(), ascii, QByteArray("caff\xC3\xA8\r\n\xC2\xA0\xC2\x80\xC3\xBF"), QByteArray("a\0b", 3),
        // Not Latin-1, or not UTF-8, or marked: left to the whole decoding.
        QByteArray("\xEF\xBB\xBF" "a"), QByteArray("\xFF\xFE" "a\0", 4), QByteArray("\xE2\x82\xAC"),
        QByteArray("\xF0\x9F\x98\x80"), QByteArray("\xC0\xAF"), QByteArray("\xC1\xBF"), QByteArray("\xE9"),
        QByteArray("\xC3"), QByteArray("\xC3" "a"), QByteArray("\xC3\xA8\xA8"), QByteArray("\x80\x93"),
    };
    for (const qsizetype position : {0, 14, 15, 16, 17, 31, 32, 39, 40}) {
        cases += at(position, "\xC3\xA8");
        cases += at(position, "\xE9");
        cases += at(position, "\xC3");
        cases += at(position, "\xE2\x82\xAC");
        cases += at(position, "\xC2\xA0" + QByteArray(16, 'b') + "\xC3\xBF");
    }
    for (const QByteArray &bytes : cases) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        const NoteTextDecoder::Result decoded = NoteTextDecoder::decodeFile(bytes);
        const bool latin1Utf8 = decoded.encoding.kind == NoteTextEncoding::Kind::utf8
                && std::all_of(decoded.text.cbegin(), decoded.text.cend(), [](QChar c) { return c.unicode() <= 0xFF; });
        QByteArray narrowed = bytes;
        EXPECT_EQ(NoteTextDecoder::narrowLatin1Utf8(narrowed), latin1Utf8);
        if (latin1Utf8)
            EXPECT_EQ(QString::fromLatin1(narrowed), decoded.text);
        else
            EXPECT_EQ(narrowed, bytes);
    }
}

// UTF-8 is decoded sixteen ASCII bytes at a time and one byte at a time to the same text, and
// both accept exactly the bytes Qt's strict decoder accepts: each piece sits at every position
// of three blocks of ASCII, and at the end of inputs that stop anywhere in a block.
TEST(NoteTextDecoder, DecodesUtf8AlikeAroundTheSixteenByteBlocks)
{
    const QByteArray pieces[] = {
        // Well-formed: two, three and four bytes, a mark, the edges of each length.
        "\xC3\xA8", "\xC2\x80", "\xDF\xBF", "\xE2\x82\xAC", "\xE0\xA0\x80", "\xED\x9F\xBF", "\xEE\x80\x80",
        "\xEF\xBF\xBF", "\xEF\xBB\xBF", "\xF0\x9F\x98\x80", "\xF0\x90\x80\x80", "\xF4\x8F\xBF\xBF",
        "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xF0\x9F\x98\x80",
        // Ill-formed: stray continuation, lead bytes no sequence starts with, overlong forms,
        // surrogates, past U+10FFFF, a continuation missing or cut off by the end.
        "\x80", "\xBF", "\xC0\xAF", "\xC1\xBF", "\xE0\x9F\xBF", "\xF0\x8F\xBF\xBF", "\xED\xA0\x80",
        "\xED\xBF\xBF", "\xF4\x90\x80\x80", "\xF5\x80\x80\x80", "\xFF", "\xC3", "\xC3" "a", "\xE2\x82",
        "\xE2\x82" "a", "\xF0\x9F\x98", "\xF0\x9F\x98" "a", "\xC3\xA8\xA8",
    };
    QList<QByteArray> inputs;
    for (const QByteArray &piece : pieces) {
        for (qsizetype position = 0; position <= 48; ++position)
            inputs += QByteArray(48, 'a').insert(position, piece);
        for (qsizetype before = 0; before <= 33; ++before)
            inputs += QByteArray(before, 'a') + piece;
    }
    QStringDecoder strict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    for (const QByteArray &bytes : inputs) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        const QString expected = strict.decode(bytes);
        const bool wellFormed = !strict.hasError();
        strict.resetState();
        const std::optional<QString> blocks = NoteTextDecoder::decodeStrictUtf8(bytes);
        ASSERT_EQ(blocks.has_value(), wellFormed);
        EXPECT_EQ(NoteTextDecoder::decodeStrictUtf8OneByteAtATime(bytes), blocks);
        if (blocks) {
            EXPECT_EQ(*blocks, expected);
        }
    }
}

TEST(NoteTextDecoder, Windows1252CoversEveryByteAndAgreesWithLatin1OutsideTheHighBlock)
{
    QByteArray all(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    const QString text = NoteTextDecoder::decodeWindows1252(all);
    ASSERT_EQ(text.size(), 256);
    for (int i = 0; i < 256; ++i) {
        if (i < 0x80 || i >= 0xA0)
            EXPECT_EQ(text.at(i).unicode(), i);
        else
            EXPECT_NE(text.at(i).unicode(), 0xFFFD) << i;
    }
}

TEST(NoteTextDecoder, AHeadEndsAtALineEndThatNoReadFurtherCanChange)
{
    const struct
    {
        const char *label;
        QByteArray firstBytes;
        std::optional<QString> expected;
    } cases[] = {
        {"cut after the last LF", QByteArray("uno\ndue\ntr"), QStringLiteral("uno\ndue\n")},
        {"no line end: nothing to show", QByteArray("una riga sola"), std::nullopt},
        {"CR last: its LF may follow", QByteArray("uno\r\ndue\r"), QStringLiteral("uno\r\n")},
        {"CRLF kept whole", QByteArray("uno\r\ndue\r\ntre"), QStringLiteral("uno\r\ndue\r\n")},
        {"lone CR with a byte after it", QByteArray("uno\rdue\rt"), QStringLiteral("uno\rdue\r")},
        {"UTF-8 sequence cut off after the line end", QByteArray("caff\xC3\xA8\ncaff\xC3"), QStringLiteral("caffè\n")},
        {"UTF-8 mark dropped", QByteArray("\xEF\xBB\xBFuno\ndue"), QStringLiteral("uno\n")},
        {"Windows-1252", QByteArray("caff\xE8\ndue"), QStringLiteral("caffè\n")},
        {"UTF-16 LE: the unit, not the byte", QByteArray("\xFF\xFE" "a\0\n\0\x0A\x26" "b\0", 10),
         QStringLiteral("a\n")},
        {"UTF-16 BE with a pair cut off", QByteArray("\xFE\xFF\0a\0\n\xD8\x3D", 8), QStringLiteral("a\n")},
        {"UTF-16 CR last", QByteArray("\xFF\xFE" "a\0\r\0", 6), std::nullopt},
        {"UTF-16 unpaired surrogate", QByteArray("\xFF\xFE\x00\xD8\n\0a\0", 8), std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NoteTextDecoder::decodeHead(c.firstBytes), c.expected) << c.label;
}
