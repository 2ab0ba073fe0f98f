#include "QuilloryCore/Files/NoteFileStore.h"
#include "QuilloryCore/Text/NoteTextDecoder.h"
#include "QuilloryCore/Text/NoteTextEncoder.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using Kind = NoteTextEncoding::Kind;

namespace {

QList<QByteArray> lines(const QByteArray &bytes, const QByteArray &separator)
{
    QList<QByteArray> result;
    qsizetype start = 0;
    for (qsizetype at; (at = bytes.indexOf(separator, start)) >= 0; start = at + separator.size())
        result.append(bytes.mid(start, at + separator.size() - start));
    result.append(bytes.mid(start));
    return result;
}

QByteArray utf16le(const QString &text)
{
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

QByteArray utf16be(const QString &text)
{
    QByteArray bytes = utf16le(text);
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        std::swap(bytes[i], bytes[i + 1]);
    return bytes;
}

} // namespace

// A note is read, its middle line edited, and saved: the file keeps its encoding and every line
// the user did not touch keeps its bytes.
TEST(NoteTextEncoding, AnEditedNoteKeepsItsEncodingAndTheOtherLinesTheirBytes)
{
    const struct
    {
        const char *label;
        QByteArray file;
        QByteArray separator;
        Kind kind;
    } cases[] = {
        {"UTF-8", "caff\xC3\xA8\nsecond\nt\xC3\xA9rza\n", "\n", Kind::utf8},
        {"UTF-8 with mark", "\xEF\xBB\xBF" "caff\xC3\xA8\nsecond\nterza", "\n", Kind::utf8WithByteOrderMark},
        {"Windows-1252", "caff\xE8 \x80\r\nsecond\r\n\x93terza\x94\r\n", "\r\n", Kind::windows1252},
        {"UTF-16 LE", "\xFF\xFE" + utf16le(QStringLiteral("caffè😀\nsecond\nterza")), QByteArray("\n\0", 2),
         Kind::utf16LittleEndian},
        {"UTF-16 BE", "\xFE\xFF" + utf16be(QStringLiteral("caffè\r\nsecond\r\nterza")), QByteArray("\0\r\0\n", 4),
         Kind::utf16BigEndian},
        // One stray Latin-1 byte among UTF-8 letters: both read right, and kept as they were.
        {"UTF-8 with a stray byte", "caff\xC3\xA8 \xE9\nsecond\nt\xC3\xA9rza \xE0\n", "\n", Kind::utf8WithStrayBytes},
        // A byte-order mark at the start of a later line is a character of that line.
        {"stray byte and marks", "\xEF\xBB\xBF" "caff\xC3\xA8\r\nsecond\r\n\xEF\xBB\xBF\xBF!", "\r\n", Kind::utf8WithStrayBytes},
    };
    for (const auto &c : cases) {
        const NoteTextDecoder::Result read = NoteTextDecoder::decodeFile(c.file);
        EXPECT_EQ(read.encoding.kind, c.kind) << c.label;
        EXPECT_FALSE(read.text.contains(QChar::ReplacementCharacter)) << c.label;
        const qsizetype second = read.text.indexOf(QStringLiteral("second"));
        ASSERT_GE(second, 0) << c.label;
        const QString edited = QString(read.text).replace(second, 6, QStringLiteral("changed"));

        const NoteTextEncoder::Result written = NoteTextEncoder::encode(edited, read.encoding);
        EXPECT_EQ(written.encoding.kind, c.kind) << c.label;
        EXPECT_EQ(NoteTextDecoder::decode(written.bytes), edited) << c.label;
        const QList<QByteArray> before = lines(c.file, c.separator);
        const QList<QByteArray> after = lines(written.bytes, c.separator);
        ASSERT_EQ(after.size(), before.size()) << c.label;
        EXPECT_EQ(after.first(), before.first()) << c.label;
        EXPECT_NE(after[1], before[1]) << c.label;
        EXPECT_EQ(after.mid(2), before.mid(2)) << c.label;
    }
}

// In a file of UTF-8 with stray Windows-1252 bytes, lines that read the same may hold different
// bytes: each line the edit did not touch keeps its own, and none is lost or doubled.
TEST(NoteTextEncoding, UntouchedLinesKeepTheirOwnBytesWhateverOtherLinesHold)
{
    const struct
    {
        const char *label;
        QByteArray file;
        qsizetype position;
        qsizetype removed;
        QString inserted;
        QByteArray expected;
    } cases[] = {
        {"typing at the start of the first line", "prima riga\ncaff\xC3\xA8\ncaff\xE8\nfine\n", 0, 0,
         QStringLiteral("X"), "Xprima riga\ncaff\xC3\xA8\ncaff\xE8\nfine\n"},
        {"typing at the end of the last line", "caff\xC3\xA8\ncaff\xE8", 11, 0, QStringLiteral("!"),
         "caff\xC3\xA8\ncaff\xC3\xA8!"},
        {"two lines that read the same, unchanged", "\xE2\x82\xAC\n\x80\n", 0, 0, QString(), "\xE2\x82\xAC\n\x80\n"},
        {"a line added between them", "\xE2\x82\xAC\n\x80\n", 2, 0, QStringLiteral("nuova\n"),
         "\xE2\x82\xAC\nnuova\n\x80\n"},
        {"an edited line between two that read the same", "caff\xE8\nuno\ncaff\xC3\xA8\n", 6, 3,
         QStringLiteral("due"), "caff\xE8\ndue\ncaff\xC3\xA8\n"},
        {"CRLF line ends", "caff\xC3\xA8\r\nx\r\ncaff\xE8\r\n", 7, 1, QStringLiteral("y"),
         "caff\xC3\xA8\r\ny\r\ncaff\xE8\r\n"},
    };
    for (const auto &c : cases) {
        const NoteTextDecoder::Result read = NoteTextDecoder::decodeFile(c.file);
        ASSERT_EQ(read.encoding.kind, Kind::utf8WithStrayBytes) << c.label;
        const QString edited = QString(read.text).replace(c.position, c.removed, c.inserted);
        const NoteTextEncoder::Result written = NoteTextEncoder::encode(edited, read.encoding);
        EXPECT_EQ(written.bytes, c.expected) << c.label;
        EXPECT_EQ(NoteTextDecoder::decode(written.bytes), edited) << c.label;
    }
}

// Whatever the encoding, the bytes written read back as the text saved.
TEST(NoteTextEncoding, TheBytesWrittenReadBackAsTheText)
{
    const struct
    {
        const char *label;
        QByteArray file;
        QString appended;
    } cases[] = {
        // C3 A8 is an "è" in UTF-8.
        {"Windows-1252 letters that spell UTF-8", "caff\xE8\n", QStringLiteral("\u00C3\u00A8")},
        {"Windows-1252 that begins like UTF-16", "\xFF\xFE\n", QStringLiteral("abc")},
        // Five bytes are no UTF-16; one more byte would make them well-formed units.
        {"stray bytes after a UTF-16 mark", "\xFF\xFE\xC3\xA8\n", QStringLiteral("x")},
        {"a text that begins with U+FEFF", "", QStringLiteral("\uFEFFciao")},
        {"stray bytes, then U+FEFF at the start", "\xC3\xA8\n\xE8", QStringLiteral("\uFEFF")},
    };
    for (const auto &c : cases) {
        const NoteTextDecoder::Result read = NoteTextDecoder::decodeFile(c.file);
        const QString text = c.appended.startsWith(QChar(0xFEFF)) ? c.appended + read.text : read.text + c.appended;
        const NoteTextEncoder::Result written = NoteTextEncoder::encode(text, read.encoding);
        const NoteTextDecoder::Result again = NoteTextDecoder::decodeFile(written.bytes);
        EXPECT_EQ(again.text, text) << c.label;
        EXPECT_EQ(again.encoding.kind, written.encoding.kind) << c.label;
    }
}

TEST(NoteTextEncoding, StrayBytesReadAsWindows1252AndNotAsGarbledUtf8)
{
    const NoteTextDecoder::Result read = NoteTextDecoder::decodeFile("caf\xC3\xA9 \x93" "citt\xE0\x94");
    EXPECT_EQ(read.text, QStringLiteral("café “città”"));
    // A changed line is written as UTF-8; the file is no longer in two encodings.
    const NoteTextEncoder::Result written = NoteTextEncoder::encode(read.text + u'!', read.encoding);
    EXPECT_EQ(written.bytes, QStringLiteral("café “città”!").toUtf8());
    EXPECT_EQ(written.encoding.kind, Kind::utf8);
}

TEST(NoteTextEncoding, TextsAnEncodingCannotHoldAreSavedSoundly)
{
    const QString loneHigh = QStringLiteral("a") + QChar(0xD83D) + QStringLiteral("b");
    const QString loneLow = QStringLiteral("a") + QChar(0xDE00);
    const struct
    {
        const char *label;
        QString text;
        Kind kind;
        QByteArray expected;
        Kind written;
    } cases[] = {
        {"a character outside Windows-1252 makes it UTF-8", QStringLiteral("caffè ✓"), Kind::windows1252,
         "caff\xC3\xA8 \xE2\x9C\x93", Kind::utf8},
        {"C1 controls the code page leaves undefined stay bytes", QStringLiteral("\u0081\u009D"), Kind::windows1252,
         "\x81\x9D", Kind::windows1252},
        {"a C1 control the code page uses for a letter does not fit", QStringLiteral("\u0080"), Kind::windows1252,
         "\xC2\x80", Kind::utf8},
        {"lone high surrogate in UTF-8", loneHigh, Kind::utf8, "a\xEF\xBF\xBD" "b", Kind::utf8},
        {"lone low surrogate at the end", loneLow, Kind::utf8WithByteOrderMark, "\xEF\xBB\xBF" "a\xEF\xBF\xBD",
         Kind::utf8WithByteOrderMark},
        {"lone surrogate in UTF-16", loneLow, Kind::utf16LittleEndian, QByteArray("\xFF\xFE" "a\0\xFD\xFF", 6),
         Kind::utf16LittleEndian},
        {"a pair stays a pair", QStringLiteral("😀"), Kind::utf8, "\xF0\x9F\x98\x80", Kind::utf8},
    };
    for (const auto &c : cases) {
        const NoteTextEncoder::Result written = NoteTextEncoder::encode(c.text, {c.kind, {}});
        EXPECT_EQ(written.bytes, c.expected) << c.label;
        EXPECT_EQ(written.encoding.kind, c.written) << c.label;
    }
}

namespace {

// What one conversion of the whole text gives: every surrogate without its other half as U+FFFD
// (Qt's own UTF-32 replaces them so), the rest by Qt's own UTF-8.
QByteArray oneConversion(const QString &text)
{
    const QList<uint> points = text.toUcs4();
    return QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData()), points.size()).toUtf8();
}

} // namespace

// ASCII is converted many characters at a time and anything else one by one: whichever
// character falls at whichever place of a run, the bytes are those of one conversion.
TEST(NoteTextEncoding, EveryCharacterAnywhereInARunOfAsciiIsWrittenAsOneConversionWritesIt)
{
    const QChar high(0xD83D);
    const QChar low(0xDE00);
    const struct
    {
        const char *label;
        QString inserted;
    } cases[] = {
        {"last ASCII", QStringLiteral("\u007F")},
        {"two bytes", QStringLiteral("\u0080\u00E8\u07FF")},
        {"three bytes", QStringLiteral("\u0800\u20AC\uFFFD")},
        {"paragraph separator", QStringLiteral("\u2029")},
        {"byte-order mark inside the text", QStringLiteral("\uFEFF")},
        {"non-characters", QStringLiteral("\uFFFE\uFFFF")},
        {"a pair", QString(high) + low},
        {"a lone high surrogate", QString(high)},
        {"a lone low surrogate", QString(low)},
        {"two high surrogates and a low one", QString(high) + high + low},
        {"a pair reversed", QString(low) + high},
        {"NUL", QString(QChar(0))},
    };
    for (const auto &c : cases) {
        for (qsizetype place = 0; place <= 40; ++place) {
            for (const bool atEnd : {false, true}) {
                // Never at the very start, where a U+FEFF takes a byte-order mark before it.
                const QString text = u'#' + QString(place, u'a') + c.inserted + (atEnd ? QString() : QString(40 - place, u'z'));
                const QByteArray written = NoteTextEncoder::encode(text, {Kind::utf8, {}}).bytes;
                EXPECT_TRUE(written == oneConversion(text)) << c.label << " at " << place << (atEnd ? ", at the end" : "");
            }
        }
    }
    // A text of nothing but letters beyond ASCII, and of nothing but pairs.
    for (const QString &text : {QStringLiteral("приветствие ").repeated(9), QStringLiteral("😀👍🏽").repeated(9)})
        EXPECT_TRUE(NoteTextEncoder::encode(text, {Kind::utf8, {}}).bytes == oneConversion(text));
}

// A long text is converted and handed on a piece at a time: the bytes must be those of one
// conversion, with a pair split by no piece, whichever way the pairs and pieces fall.
TEST(NoteTextEncoding, ALongTextWrittenInPiecesGivesTheBytesOfOneConversion)
{
    const QChar high(0xD83D);
    const QChar low(0xDE00);
    const QString pattern = QStringLiteral("riga è “€” 😀\n");
    QString text;
    while (text.size() < 6 * NoteTextEncoder::pieceLength)
        text += pattern;
    // At each boundary between pieces, in turn: a pair across it, a lone high surrogate before
    // it, a lone high one and then a pair across it, a lone low one after it.
    int situation = 0;
    for (qsizetype boundary = NoteTextEncoder::pieceLength; boundary + 2 < text.size();
         boundary += NoteTextEncoder::pieceLength, ++situation) {
        const QString around[] = {
            QStringLiteral("ab") + high + low + QStringLiteral("cd"),
            QStringLiteral("ab") + high + QStringLiteral("xcd"),
            QStringLiteral("a") + high + high + low + QStringLiteral("cd"),
            QStringLiteral("abc") + low + QStringLiteral("cd"),
        };
        text.replace(boundary - 3, 6, around[situation % 4]);
    }
    text += high;
    for (const Kind kind : {Kind::utf8, Kind::utf8WithByteOrderMark}) {
        const NoteTextEncoder::Result written = NoteTextEncoder::encode(text, {kind, {}});
        const QByteArray mark = kind == Kind::utf8 ? QByteArray() : QByteArray("\xEF\xBB\xBF");
        EXPECT_TRUE(written.bytes == mark + oneConversion(text)) << int(kind);
    }
}

// A text kept one byte per character is written with the very bytes its UTF-16 form gives, in
// every encoding; in UTF-8 an ASCII text is written from its own bytes.
TEST(NoteTextEncoding, ALatin1TextGivesTheBytesOfItsUtf16Form)
{
    QByteArray longMixed;
    for (int i = 0; i < 200; ++i)
        longMixed += QByteArray(i % 37, 'a') + char(0x80 + i % 128) + '\n';
    const QList<QByteArray> texts = {
        QByteArray(),
        QByteArray("solo ASCII, due righe\nfine"),
        QByteArray("citt\xE0 \xE8 \xA0\xFF\x80\x9F\x81"),
        QByteArray("\xE9"),
        QByteArray(40, 'x') + '\xFC' + QByteArray(40, 'y'),
        longMixed,
        // Pieces of ASCII alone beside pieces with letters beyond it, one of them at the boundary.
        QByteArray(NoteTextEncoder::pieceLength - 1, 'a') + "\xE8\xE9" + QByteArray(NoteTextEncoder::pieceLength, 'b')
            + '\xFF',
    };
    const QList<NoteTextEncoding> encodings = {
        {Kind::utf8, {}},
        {Kind::utf8WithByteOrderMark, {}},
        {Kind::windows1252, {}},
        {Kind::utf16LittleEndian, {}},
        {Kind::utf16BigEndian, {}},
        {Kind::utf8WithStrayBytes, QByteArray("citt\xE0 \xC3\xA8\n")},
    };
    for (const QByteArray &latin1 : texts) {
        for (const NoteTextEncoding &encoding : encodings) {
            const NoteTextEncoder::Result fromLatin1 = NoteTextEncoder::encodeLatin1(latin1, encoding);
            const NoteTextEncoder::Result fromUtf16 = NoteTextEncoder::encode(QString::fromLatin1(latin1), encoding);
            EXPECT_TRUE(fromLatin1.bytes == fromUtf16.bytes) << latin1.toHex().constData() << " " << int(encoding.kind);
            EXPECT_TRUE(fromLatin1.encoding == fromUtf16.encoding) << latin1.toHex().constData() << " " << int(encoding.kind);
        }
    }
    // An ASCII text goes to the file from its own bytes, not from a copy of them.
    const QByteArray ascii(3 * NoteTextEncoder::pieceLength + 5, 'z');
    QByteArray handed;
    bool ownBytes = true;
    NoteTextEncoder::encodeLatin1DocumentTo(ascii, QLatin1StringView("\n"), {Kind::utf8, {}}, std::nullopt,
                                            [&](QByteArrayView piece) {
        ownBytes = ownBytes && piece.data() >= ascii.constData()
            && piece.data() + piece.size() <= ascii.constData() + ascii.size();
        handed += piece;
        return true;
    });
    EXPECT_TRUE(ownBytes);
    EXPECT_TRUE(handed == ascii);
}

// A note's text is saved as its document holds it, each line ending in "\n", and the file's own
// line ends go in as it is written: the bytes are those of the text in its file's form, in
// every encoding, from UTF-16 and from one byte per character alike.
TEST(NoteTextEncoding, ADocumentsTextIsWrittenWithItsFilesLineEnds)
{
    const QString longWide = QStringLiteral("riga 😀 “€”\n").repeated(NoteTextEncoder::pieceLength / 5);
    const QByteArray longLatin1 = QByteArray("citt\xE0 \xE8\n\n").repeated(NoteTextEncoder::pieceLength / 4);
    const QList<QString> texts = {
        QString(),
        QStringLiteral("\n"),
        QStringLiteral("una\ndue\n\ntre"),
        QStringLiteral("\uFEFFcon il segno\n"),
        QStringLiteral("caffè\n😀\n") + QChar(0xD83D) + QStringLiteral("\nun\rritorno a capo vecchio\n"),
        // Sixteen characters and more between line ends, and line ends in every place of a run.
        QStringLiteral("abcdefghijklmnopqrstuvwxyz\n0123456789ABCDEF\n\nx"),
        longWide,
        QString::fromLatin1(longLatin1),
    };
    const QList<NoteTextEncoding> encodings = {
        {Kind::utf8, {}},
        {Kind::utf8WithByteOrderMark, {}},
        {Kind::windows1252, {}},
        {Kind::utf16LittleEndian, {}},
        {Kind::utf8WithStrayBytes, QByteArray("una\r\nd\xE8" "e\r\n")},
    };
    for (const QLatin1StringView lineEnd : {QLatin1StringView("\n"), QLatin1StringView("\r\n"), QLatin1StringView("\r")}) {
        for (const QString &text : texts) {
            const QString fileForm = QString(text).replace(u'\n', QString(lineEnd));
            for (const NoteTextEncoding &encoding : encodings) {
                const NoteTextEncoder::Result expected = NoteTextEncoder::encode(fileForm, encoding);
                QByteArray written;
                const auto append = [&written](QByteArrayView piece) {
                    written += piece;
                    return true;
                };
                const NoteTextEncoding kind = NoteTextEncoder::encodeDocumentTo(text, lineEnd, encoding, std::nullopt, append);
                const auto label = [&] { return QStringLiteral("%1 %2 %3").arg(QString(lineEnd).toLatin1().toHex(), text.left(12)).arg(int(encoding.kind)).toStdString(); };
                EXPECT_TRUE(written == expected.bytes && kind == expected.encoding) << label();
                if (std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() > 0xFF; }))
                    continue;
                written.clear();
                const NoteTextEncoding latin1Kind =
                    NoteTextEncoder::encodeLatin1DocumentTo(text.toLatin1(), lineEnd, encoding, std::nullopt, append);
                EXPECT_TRUE(written == expected.bytes && latin1Kind == expected.encoding) << "Latin-1 " << label();
            }
        }
    }
}

TEST(NoteTextEncoding, TheStoreWritesANoteBackInTheEncodingItWasReadIn)
{
    TestSupport::TemporaryHome home;
    const NoteFileStore store(home.notesPath());
    const QString path = home.notesPath() + QStringLiteral("/Vecchia.txt");
    ASSERT_TRUE(TestSupport::writeFile(path, "\xFF\xFE" + utf16le(QStringLiteral("perché"))));
    const auto read = store.readContents(path);
    ASSERT_TRUE(read.hasValue());
    EXPECT_EQ(read->text, QStringLiteral("perché"));
    EXPECT_EQ(read->version.stamp, store.info(path)->stamp);

    const auto written = store.write(read->text + QStringLiteral(" no"), path, read->version.encoding);
    ASSERT_TRUE(written.hasValue());
    EXPECT_EQ(TestSupport::readFile(path), "\xFF\xFE" + utf16le(QStringLiteral("perché no")));
    EXPECT_EQ(written->stamp, store.info(path)->stamp);
    EXPECT_EQ(written->digest, store.readContents(path)->version.digest);
    EXPECT_NE(written->digest, read->version.digest);
}
