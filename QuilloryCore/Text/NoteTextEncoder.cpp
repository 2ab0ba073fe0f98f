#include "NoteTextEncoder.h"

#include "NoteTextDecoder.h"
#include "QuilloryCore/Support/HugePages.h"
#include "QuilloryCore/Support/ParallelLoop.h"

#include <QList>
#include <QString>
#include <QStringEncoder>
#include <algorithm>
#include <cstring>
#include <optional>

namespace {

using Kind = NoteTextEncoding::Kind;

// The text with every lone surrogate replaced by U+FFFD, or none when it has none: the text then
// converts as it is, without a copy (a 32 MiB note is saved every half second of a pause in the
// typing). Qt's own UTF-8 and UTF-16 conversions would write "?" or the lone unit itself.
std::optional<QString> withoutLoneSurrogates(QStringView text)
{
    QString result;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        bool lone = false;
        if (QChar::isHighSurrogate(unit)) {
            if (i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
                if (!result.isNull())
                    result.append(text.sliced(i, 2));
                ++i;
                continue;
            }
            lone = true;
        } else if (QChar::isLowSurrogate(unit)) {
            lone = true;
        }
        if (lone && result.isNull()) {
            result.reserve(text.size());
            result.append(text.first(i));
        }
        if (!result.isNull())
            result.append(lone ? QChar(QChar::ReplacementCharacter) : QChar(unit));
    }
    if (result.isNull())
        return std::nullopt;
    return result;
}

// The length in UTF-8 of a text with no lone surrogate: each half of a pair counts two bytes.
qsizetype utf8Length(QStringView text)
{
    qsizetype bytes = 0;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        bytes += unit < 0x80 ? 1 : (unit < 0x800 || QChar::isSurrogate(unit)) ? 2 : 3;
    }
    return bytes;
}

// A text with no lone surrogate in UTF-8. A long one is converted on the shared pool, a slice
// per thread, straight into its place in the result: a 32 MiB note's conversion alone held the
// main thread for about a hundred milliseconds on every autosave, most of it first writes to
// the result's fresh pages.
QByteArray wellFormedUtf8(QStringView text)
{
    if (text.size() < NoteTextEncoder::parallelLength)
        return text.toUtf8();
    QList<qsizetype> starts;
    for (qsizetype start = 0; start < text.size(); start += NoteTextEncoder::sliceLength) {
        // Never between the halves of a pair: without lone surrogates, a low one ends a pair.
        starts.append(start > 0 && QChar::isLowSurrogate(text[start].unicode()) ? start + 1 : start);
    }
    starts.append(text.size());
    const qsizetype slices = starts.size() - 1;
    // The threads share plain arrays, not the containers: a non-const access to a list checks
    // whether it must detach.
    const qsizetype *const start = starts.constData();
    const auto slice = [&](qsizetype i) { return text.sliced(start[i], start[i + 1] - start[i]); };
    QList<qsizetype> offsets(slices + 1, 0);
    qsizetype *const offset = offsets.data();
    ParallelLoop::run(slices, 1, [&](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i)
            offset[i + 1] = utf8Length(slice(i));
    });
    for (qsizetype i = 0; i < slices; ++i)
        offset[i + 1] += offset[i];
    QByteArray bytes(offset[slices], Qt::Uninitialized);
    char *const out = bytes.data();
    HugePages::advise(out, bytes.size());
    ParallelLoop::run(slices, 1, [&](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i) {
            QStringEncoder encoder(QStringEncoder::Utf8);
            encoder.appendToBuffer(out + offset[i], slice(i));
        }
    });
    return bytes;
}

QByteArray utf8Of(QStringView text)
{
    const std::optional<QString> replaced = withoutLoneSurrogates(text);
    return replaced ? replaced->toUtf8() : wellFormedUtf8(text);
}

QByteArray utf16(QStringView text, bool littleEndian)
{
    QByteArray bytes(2 + 2 * text.size(), Qt::Uninitialized);
    auto *out = reinterpret_cast<quint8 *>(bytes.data());
    out[0] = littleEndian ? 0xFF : 0xFE;
    out[1] = littleEndian ? 0xFE : 0xFF;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        const quint8 low = quint8(unit & 0xFF);
        const quint8 high = quint8(unit >> 8);
        out[2 + 2 * i] = littleEndian ? low : high;
        out[3 + 2 * i] = littleEndian ? high : low;
    }
    return bytes;
}

std::optional<QByteArray> windows1252(QStringView text)
{
    QByteArray bytes(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const std::optional<quint8> byte = NoteTextEncoder::windows1252Byte(text[i].unicode());
        if (!byte)
            return std::nullopt;
        bytes[i] = char(*byte);
    }
    return bytes;
}

// The lines of a text or of bytes, each with its line end (LF, CRLF or CR).
template<typename Sequence, typename Unit>
QList<Sequence> linesOf(const Sequence &all, Unit lf, Unit cr)
{
    QList<Sequence> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < all.size(); ++i) {
        if (all[i] == cr && i + 1 < all.size() && all[i + 1] == lf)
            ++i;
        else if (all[i] != lf && all[i] != cr)
            continue;
        lines.append(all.sliced(start, i + 1 - start));
        start = i + 1;
    }
    if (start < all.size())
        lines.append(all.sliced(start));
    return lines;
}

constexpr QByteArrayView utf8Mark("\xEF\xBB\xBF");

bool startsWithUtf16Mark(QByteArrayView bytes)
{
    return bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
}

// The text of one line of a file with stray bytes, as the decoder reads it within the file: no
// UTF-8 sequence and no stray byte reaches across a line end.
QString decodedLine(QByteArrayView line)
{
    const std::optional<QString> decoded = NoteTextDecoder::decodeUtf8WithStrayBytes(line);
    // A line without any multi-byte letter decodes the same either way.
    return decoded ? *decoded : NoteTextDecoder::decodeWindows1252(line);
}

// A line without its line end.
QByteArrayView withoutLineEnd(QByteArrayView line)
{
    if (line.endsWith('\n'))
        line.chop(1);
    if (line.endsWith('\r'))
        line.chop(1);
    return line;
}

QStringView withoutLineEnd(QStringView line)
{
    if (line.endsWith(u'\n'))
        line.chop(1);
    if (line.endsWith(u'\r'))
        line.chop(1);
    return line;
}

// A line the edit did not touch goes back with the bytes it was read from, and the line end the
// text's style gives it; any other line as UTF-8. Lines are matched by position, from the start and from the end of the text as far as
// they read the same: an edit changes one stretch, and the lines before and after it are the
// file's own, whatever other lines elsewhere hold. Matching by text alone gave a line the bytes
// of another line that reads the same (a "caffè" in UTF-8 took the place of one in
// Windows-1252), and lost a line when two did.
QByteArray withStrayBytesKept(QStringView text, const QByteArray &original,
                              const std::optional<NoteTextEncoder::UntouchedLines> &untouched,
                              bool keepingFirstLine = true)
{
    const bool marked = original.startsWith(utf8Mark);
    const QByteArrayView body = QByteArrayView(original).sliced(marked ? utf8Mark.size() : 0);
    const QList<QByteArrayView> before = linesOf(body, '\n', '\r');
    const QList<QStringView> after = linesOf(text, u'\n', u'\r');
    // What reads otherwise is never kept, whatever the caller says of the edit.
    const qsizetype maxLeading = !keepingFirstLine ? 0 : untouched ? untouched->leading : after.size();
    qsizetype leading = 0;
    const auto same = [&](qsizetype a, qsizetype b) {
        return withoutLineEnd(after[a]) == decodedLine(withoutLineEnd(before[b]));
    };
    while (leading < std::min({before.size(), after.size(), maxLeading}) && same(leading, leading))
        ++leading;
    const qsizetype maxTrailing = untouched ? untouched->trailing : after.size();
    qsizetype trailing = 0;
    while (trailing < std::min({before.size() - leading, after.size() - leading, maxTrailing})
           && same(after.size() - 1 - trailing, before.size() - 1 - trailing))
        ++trailing;
    if (!keepingFirstLine && trailing == after.size())
        --trailing;

    QByteArray bytes;
    bytes.reserve(original.size());
    // A text that begins with U+FEFF needs a mark before it, as in plainUtf8().
    if (marked || text.startsWith(QChar(0xFEFF)))
        bytes.append(utf8Mark);
    const auto keep = [&](qsizetype a, qsizetype b) {
        const QByteArrayView content = withoutLineEnd(before[b]);
        bytes.append(content);
        bytes.append(after[a].sliced(withoutLineEnd(after[a]).size()).toLatin1());
    };
    for (qsizetype i = 0; i < leading; ++i)
        keep(i, i);
    for (qsizetype i = leading; i < after.size() - trailing; ++i)
        bytes.append(utf8Of(after[i]));
    for (qsizetype i = 0; i < trailing; ++i)
        keep(after.size() - trailing + i, before.size() - trailing + i);
    // A file that begins with a UTF-16 mark and has grown to an even length of well-formed
    // units would be read as UTF-16: its first line goes as UTF-8, which begins with no mark.
    if (keepingFirstLine && startsWithUtf16Mark(bytes) && NoteTextDecoder::decodeUtf16WithMark(bytes))
        return withStrayBytesKept(text, original, untouched, false);
    return bytes;
}

bool isWellFormedUtf8(QByteArrayView bytes)
{
    for (qsizetype i = 0; i < bytes.size();) {
        const int length = NoteTextDecoder::utf8SequenceLength(bytes.sliced(i, std::min<qsizetype>(4, bytes.size() - i)));
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

// Whether the decoder reads bytes made from a text in Windows-1252 as Windows-1252 again: not
// when they are well-formed UTF-16 after a mark, or hold a multi-byte UTF-8 sequence ("Ã¨" is
// C3 A8, an "è" in UTF-8).
bool readsAsWindows1252(QByteArrayView bytes)
{
    if (startsWithUtf16Mark(bytes) && NoteTextDecoder::decodeUtf16WithMark(bytes))
        return false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (quint8(bytes[i]) >= 0x80
            && NoteTextDecoder::utf8SequenceLength(bytes.sliced(i, std::min<qsizetype>(4, bytes.size() - i))) > 1)
            return false;
    }
    return true;
}

// The text in UTF-8. One that begins with U+FEFF gets a byte-order mark before it: the decoder
// drops one leading mark, and the character would be lost.
NoteTextEncoder::Result plainUtf8(QStringView text)
{
    if (text.startsWith(QChar(0xFEFF)))
        return {utf8Mark.toByteArray() + utf8Of(text), {Kind::utf8WithByteOrderMark, {}}};
    return {utf8Of(text), {Kind::utf8, {}}};
}

// The first byte at or after from that is not ASCII, or end.
const char *nextNonAscii(const char *from, const char *end)
{
    return from + NoteTextDecoder::asciiLength(QByteArrayView(from, end - from));
}

// A Latin-1 text in UTF-8: ASCII runs are copied as they are, every other character takes the
// two bytes C2 or C3 and its continuation. prefix goes first (a byte-order mark, or nothing).
QByteArray utf8OfLatin1(const QByteArray &latin1, QByteArrayView prefix)
{
    const char *const begin = latin1.constData();
    const char *const end = begin + latin1.size();
    const char *const firstHigh = nextNonAscii(begin, end);
    if (firstHigh == end && prefix.isEmpty())
        return latin1;
    qsizetype high = 0;
    for (const char *at = firstHigh; at < end; at = nextNonAscii(at + 1, end))
        ++high;
    QByteArray bytes(prefix.size() + latin1.size() + high, Qt::Uninitialized);
    char *out = bytes.data();
    HugePages::advise(out, bytes.size());
    std::memcpy(out, prefix.data(), size_t(prefix.size()));
    out += prefix.size();
    for (const char *at = begin; at < end;) {
        const char *const run = nextNonAscii(at, end);
        std::memcpy(out, at, size_t(run - at));
        out += run - at;
        if (run == end)
            break;
        const auto character = quint8(*run);
        *out++ = char(0xC0 | (character >> 6));
        *out++ = char(0x80 | (character & 0x3F));
        at = run + 1;
    }
    Q_ASSERT(out == bytes.constData() + bytes.size());
    return bytes;
}

} // namespace

NoteTextEncoder::Result NoteTextEncoder::encodeLatin1(const QByteArray &latin1, const NoteTextEncoding &encoding,
                                                      const std::optional<UntouchedLines> &untouched)
{
    // No Latin-1 character is a surrogate or U+FEFF, so UTF-8 needs none of encode()'s care;
    // the other encodings are rare enough to go through it.
    switch (encoding.kind) {
    case Kind::utf8:
        return {utf8OfLatin1(latin1, {}), encoding};
    case Kind::utf8WithByteOrderMark:
        return {utf8OfLatin1(latin1, utf8Mark), encoding};
    default:
        return encode(QString::fromLatin1(latin1), encoding, untouched);
    }
}

std::optional<quint8> NoteTextEncoder::windows1252Byte(char16_t character)
{
    if (character < 0x80 || (character >= 0xA0 && character <= 0xFF))
        return quint8(character);
    for (int byte = 0x80; byte < 0xA0; ++byte) {
        if (NoteTextDecoder::windows1252Character(quint8(byte)) == character)
            return quint8(byte);
    }
    return std::nullopt;
}

NoteTextEncoder::Result NoteTextEncoder::encode(QStringView text, const NoteTextEncoding &encoding,
                                                const std::optional<UntouchedLines> &untouched)
{
    switch (encoding.kind) {
    case Kind::utf8:
        break;
    case Kind::utf8WithByteOrderMark:
        return {utf8Mark.toByteArray() + utf8Of(text), encoding};
    case Kind::utf16LittleEndian:
    case Kind::utf16BigEndian: {
        const std::optional<QString> replaced = withoutLoneSurrogates(text);
        return {utf16(replaced ? QStringView(*replaced) : text, encoding.kind == Kind::utf16LittleEndian), encoding};
    }
    case Kind::windows1252:
        if (std::optional<QByteArray> bytes = windows1252(text); bytes && readsAsWindows1252(*bytes))
            return {*std::move(bytes), encoding};
        break;
    case Kind::utf8WithStrayBytes: {
        QByteArray bytes = withStrayBytesKept(text, encoding.originalBytes, untouched);
        if (!isWellFormedUtf8(bytes))
            return {bytes, {Kind::utf8WithStrayBytes, bytes}};
        if (bytes.startsWith(utf8Mark))
            return {std::move(bytes), {Kind::utf8WithByteOrderMark, {}}};
        return {std::move(bytes), {Kind::utf8, {}}};
    }
    }
    return plainUtf8(text);
}
