#include "NoteTextEncoder.h"

#include "NoteTextDecoder.h"

#include <QList>
#include <QString>
#include <algorithm>
#include <cstring>
#include <optional>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

using Kind = NoteTextEncoding::Kind;
using Sink = NoteTextEncoder::Sink;

// The line end of a document's text, which needs no change in a file whose lines end as it does.
constexpr QLatin1StringView lineFeed("\n");

// Writes the UTF-8 of the units [in, end) at out, which has room for three bytes a unit, and
// returns where it ends; with convertingLineEnds, every "\n" is written as lineEnd (at most two
// characters). A surrogate without its other half, which no encoding can hold, becomes U+FFFD
// (Qt's own conversion would write "?"); a high one at end counts as such, so a range never
// ends between the halves of a pair unless the text does.
template<bool convertingLineEnds>
char *utf8Into(char *out, const char16_t *in, const char16_t *const end, QLatin1StringView lineEnd)
{
    while (in < end) {
        const char16_t *blockEnd = end;
#if defined(__SSE2__)
        // ASCII, most of a note, sixteen units at a time; a block holding anything else goes
        // unit by unit.
        const __m128i beyondAscii = _mm_set1_epi16(short(0xFF80));
        const __m128i newLine = _mm_set1_epi16(short(u'\n'));
        for (; end - in >= 16; in += 16, out += 16) {
            const __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
            const __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in + 8));
            const __m128i beyond = _mm_and_si128(_mm_or_si128(low, high), beyondAscii);
            if (_mm_movemask_epi8(_mm_cmpeq_epi16(beyond, _mm_setzero_si128())) != 0xFFFF)
                break;
            if (convertingLineEnds
                && _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(low, newLine), _mm_cmpeq_epi16(high, newLine))) != 0)
                break;
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_packus_epi16(low, high));
        }
        blockEnd = std::min(in + 16, end);
#endif
        while (in < blockEnd) {
            const char16_t unit = *in++;
            if (convertingLineEnds && unit == u'\n') {
                std::memcpy(out, lineEnd.data(), size_t(lineEnd.size()));
                out += lineEnd.size();
            } else if (unit < 0x80) {
                *out++ = char(unit);
            } else if (unit < 0x800) {
                *out++ = char(0xC0 | (unit >> 6));
                *out++ = char(0x80 | (unit & 0x3F));
            } else if (QChar::isHighSurrogate(unit) && in < end && QChar::isLowSurrogate(*in)) {
                const char32_t point = QChar::surrogateToUcs4(unit, *in++);
                *out++ = char(0xF0 | (point >> 18));
                *out++ = char(0x80 | ((point >> 12) & 0x3F));
                *out++ = char(0x80 | ((point >> 6) & 0x3F));
                *out++ = char(0x80 | (point & 0x3F));
            } else {
                const char16_t character = QChar::isSurrogate(unit) ? char16_t(QChar::ReplacementCharacter) : unit;
                *out++ = char(0xE0 | (character >> 12));
                *out++ = char(0x80 | ((character >> 6) & 0x3F));
                *out++ = char(0x80 | (character & 0x3F));
            }
        }
    }
    return out;
}

char *utf8Into(char *out, const char16_t *in, const char16_t *end, QLatin1StringView lineEnd)
{
    Q_ASSERT(lineEnd.size() >= 1 && lineEnd.size() <= 2);
    return lineEnd == lineFeed ? utf8Into<false>(out, in, end, lineEnd) : utf8Into<true>(out, in, end, lineEnd);
}

void appendUtf8(QByteArray &bytes, QStringView text)
{
    const qsizetype start = bytes.size();
    bytes.resize(start + 3 * text.size());
    char *const end = utf8Into(bytes.data() + start, text.utf16(), text.utf16() + text.size(), lineFeed);
    bytes.truncate(end - bytes.constData());
}

// The text in UTF-8 with lineEnd for each "\n", handed to sink a piece at a time; false when
// sink stopped it.
bool utf8Pieces(QStringView text, QLatin1StringView lineEnd, const Sink &sink)
{
    const char16_t *at = text.utf16();
    const char16_t *const end = at + text.size();
    // One piece's room for the whole text: a fresh buffer of its size would cost more to fault
    // in than the conversion itself.
    QByteArray room(3 * std::min(text.size(), NoteTextEncoder::pieceLength), Qt::Uninitialized);
    while (at < end) {
        const char16_t *pieceEnd = end - at > NoteTextEncoder::pieceLength ? at + NoteTextEncoder::pieceLength : end;
        // Never between the halves of a pair: the high one goes with the next piece.
        if (pieceEnd < end && QChar::isHighSurrogate(pieceEnd[-1]))
            --pieceEnd;
        const char *const written = utf8Into(room.data(), at, pieceEnd, lineEnd);
        if (!sink(QByteArrayView(room.constData(), written - room.constData())))
            return false;
        at = pieceEnd;
    }
    return true;
}

// The text with lineEnd in place of every "\n", whole.
QString inFileForm(QStringView documentText, QLatin1StringView lineEnd)
{
    QString text;
    text.reserve(documentText.size() + (lineEnd.size() - 1) * documentText.count(u'\n'));
    qsizetype start = 0;
    for (qsizetype end; (end = documentText.indexOf(u'\n', start)) >= 0; start = end + 1) {
        text.append(documentText.sliced(start, end - start));
        text.append(lineEnd);
    }
    text.append(documentText.sliced(start));
    return text;
}

QByteArray utf8Of(QStringView text)
{
    QByteArray bytes;
    appendUtf8(bytes, text);
    return bytes;
}

QByteArray utf16(QStringView text, bool littleEndian)
{
    QByteArray bytes(2 + 2 * text.size(), Qt::Uninitialized);
    auto *out = reinterpret_cast<quint8 *>(bytes.data());
    out[0] = littleEndian ? 0xFF : 0xFE;
    out[1] = littleEndian ? 0xFE : 0xFF;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t unit = text[i].unicode();
        // A lone surrogate would make the file unreadable as UTF-16.
        if (QChar::isSurrogate(unit)) {
            const bool paired = QChar::isHighSurrogate(unit)
                ? i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())
                : i > 0 && QChar::isHighSurrogate(text[i - 1].unicode());
            if (!paired)
                unit = QChar::ReplacementCharacter;
        }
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
    // A text that begins with U+FEFF needs a mark before it, as in plainUtf8To().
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

// The text in UTF-8 with lineEnd for each "\n", handed to sink. One that begins with U+FEFF gets
// a byte-order mark before it: the decoder drops one leading mark, and the character would be
// lost.
NoteTextEncoding plainUtf8To(QStringView text, QLatin1StringView lineEnd, const Sink &sink)
{
    if (!text.startsWith(QChar(0xFEFF))) {
        utf8Pieces(text, lineEnd, sink);
        return {Kind::utf8, {}};
    }
    if (sink(utf8Mark))
        utf8Pieces(text, lineEnd, sink);
    return {Kind::utf8WithByteOrderMark, {}};
}

// The first byte at or after from that is not ASCII, or end.
const char *nextNonAscii(const char *from, const char *end)
{
    return from + NoteTextDecoder::asciiLength(QByteArrayView(from, end - from));
}

// A Latin-1 text in UTF-8 with lineEnd for each "\n", handed to sink a piece at a time. With
// "\n" line ends a piece of ASCII goes as it is, from the text's own bytes, and in any other
// every character beyond ASCII takes the two bytes C2 or C3 and its continuation; with other
// line ends each piece is widened to UTF-16 first, which costs little in the cache.
void utf8PiecesOfLatin1(const QByteArray &latin1, QLatin1StringView lineEnd, const Sink &sink)
{
    const char *at = latin1.constData();
    const char *const end = at + latin1.size();
    QByteArray room;
    QString wide;
    while (at < end) {
        const char *const pieceEnd = end - at > NoteTextEncoder::pieceLength ? at + NoteTextEncoder::pieceLength : end;
        if (room.isEmpty())
            room.resize(3 * std::min(latin1.size(), NoteTextEncoder::pieceLength));
        char *out = room.data();
        if (lineEnd != lineFeed) {
            wide.resize(pieceEnd - at);
            char16_t *const units = reinterpret_cast<char16_t *>(wide.data());
            for (qsizetype i = 0; i < pieceEnd - at; ++i)
                units[i] = uchar(at[i]);
            out = utf8Into(out, units, units + wide.size(), lineEnd);
        } else {
            const char *run = nextNonAscii(at, pieceEnd);
            if (run == pieceEnd) {
                if (!sink(QByteArrayView(at, pieceEnd - at)))
                    return;
                at = pieceEnd;
                continue;
            }
            for (;;) {
                std::memcpy(out, at, size_t(run - at));
                out += run - at;
                if (run == pieceEnd)
                    break;
                const auto character = quint8(*run);
                *out++ = char(0xC0 | (character >> 6));
                *out++ = char(0x80 | (character & 0x3F));
                at = run + 1;
                run = nextNonAscii(at, pieceEnd);
            }
        }
        if (!sink(QByteArrayView(room.constData(), out - room.constData())))
            return;
        at = pieceEnd;
    }
}

// The bytes of an encoding that makes them whole, handed to sink at once.
NoteTextEncoding handedOn(const NoteTextEncoder::Result &result, const Sink &sink)
{
    sink(result.bytes);
    return result.encoding;
}

// Whatever is handed to it, appended to bytes.
Sink appendingTo(QByteArray &bytes)
{
    return [&bytes](QByteArrayView piece) {
        bytes.append(piece);
        return true;
    };
}

} // namespace

NoteTextEncoder::Result NoteTextEncoder::encodeLatin1(const QByteArray &latin1, const NoteTextEncoding &encoding,
                                                      const std::optional<UntouchedLines> &untouched)
{
    QByteArray bytes;
    NoteTextEncoding written = encodeLatin1DocumentTo(latin1, lineFeed, encoding, untouched, appendingTo(bytes));
    return {std::move(bytes), std::move(written)};
}

NoteTextEncoding NoteTextEncoder::encodeLatin1DocumentTo(const QByteArray &latin1DocumentText, QLatin1StringView lineEnd,
                                                         const NoteTextEncoding &encoding,
                                                         const std::optional<UntouchedLines> &untouched,
                                                         const Sink &sink)
{
    // No Latin-1 character is a surrogate or U+FEFF, so UTF-8 needs none of encode()'s care;
    // the other encodings are rare enough to go through it.
    switch (encoding.kind) {
    case Kind::utf8:
        utf8PiecesOfLatin1(latin1DocumentText, lineEnd, sink);
        return encoding;
    case Kind::utf8WithByteOrderMark:
        if (sink(utf8Mark))
            utf8PiecesOfLatin1(latin1DocumentText, lineEnd, sink);
        return encoding;
    default:
        return encodeDocumentTo(QString::fromLatin1(latin1DocumentText), lineEnd, encoding, untouched, sink);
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
    QByteArray bytes;
    NoteTextEncoding written = encodeTo(text, encoding, untouched, appendingTo(bytes));
    return {std::move(bytes), std::move(written)};
}

NoteTextEncoding NoteTextEncoder::encodeDocumentTo(QStringView documentText, QLatin1StringView lineEnd,
                                                   const NoteTextEncoding &encoding,
                                                   const std::optional<UntouchedLines> &untouched, const Sink &sink)
{
    switch (encoding.kind) {
    case Kind::utf8:
        return plainUtf8To(documentText, lineEnd, sink);
    case Kind::utf8WithByteOrderMark:
        if (sink(utf8Mark))
            utf8Pieces(documentText, lineEnd, sink);
        return encoding;
    default:
        // The others are made whole, from the text as the file holds it.
        if (lineEnd == lineFeed)
            return encodeTo(documentText, encoding, untouched, sink);
        return encodeTo(inFileForm(documentText, lineEnd), encoding, untouched, sink);
    }
}

NoteTextEncoding NoteTextEncoder::encodeTo(QStringView text, const NoteTextEncoding &encoding,
                                           const std::optional<UntouchedLines> &untouched, const Sink &sink)
{
    switch (encoding.kind) {
    case Kind::utf8:
        break;
    case Kind::utf8WithByteOrderMark:
        if (sink(utf8Mark))
            utf8Pieces(text, lineFeed, sink);
        return encoding;
    case Kind::utf16LittleEndian:
    case Kind::utf16BigEndian:
        return handedOn({utf16(text, encoding.kind == Kind::utf16LittleEndian), encoding}, sink);
    case Kind::windows1252:
        if (std::optional<QByteArray> bytes = windows1252(text); bytes && readsAsWindows1252(*bytes))
            return handedOn({*std::move(bytes), encoding}, sink);
        break;
    case Kind::utf8WithStrayBytes: {
        QByteArray bytes = withStrayBytesKept(text, encoding.originalBytes, untouched);
        if (!isWellFormedUtf8(bytes))
            return handedOn({bytes, {Kind::utf8WithStrayBytes, bytes}}, sink);
        if (bytes.startsWith(utf8Mark))
            return handedOn({std::move(bytes), {Kind::utf8WithByteOrderMark, {}}}, sink);
        return handedOn({std::move(bytes), {Kind::utf8, {}}}, sink);
    }
    }
    return plainUtf8To(text, lineFeed, sink);
}
