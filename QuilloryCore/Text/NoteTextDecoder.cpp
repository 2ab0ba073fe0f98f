#include "NoteTextDecoder.h"

#include "QuilloryCore/Support/HugePages.h"

#include <array>
#include <bit>
#include <cstring>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Windows-1252 differs from Latin-1 only in 0x80-0x9F. The five bytes the code page leaves
// undefined map to the C1 control of the same value, as the platform's converters do.
constexpr std::array<char16_t, 32> windows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, //
};

// Room for a decoded text of size units, filled at once by the caller.
QString uninitializedText(qsizetype size)
{
    QString text(size, Qt::Uninitialized);
    HugePages::advise(text.data(), size * qsizetype(sizeof(char16_t)));
    return text;
}

bool startsWithUtf16Mark(QByteArrayView bytes)
{
    return bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
}

// The first byte at or after from that is not ASCII, or end.
const quint8 *nextNonAscii(const quint8 *from, const quint8 *end)
{
#if defined(__SSE2__)
    for (; end - from >= 16; from += 16) {
        const int high = _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(from)));
        if (high != 0)
            return from + std::countr_zero(unsigned(high));
    }
#endif
    while (from < end && *from < 0x80)
        ++from;
    return from;
}

// Decodes the well-formed UTF-8 sequence of two to four bytes at in to out and answers its
// length, or 0 when in starts none (a stray continuation byte, a lead byte no sequence starts
// with, a missing continuation byte, an overlong form, a surrogate, beyond U+10FFFF). The
// second byte's range follows from the lead byte, which rules out the overlong forms, the
// surrogates and the values past U+10FFFF before any value is built.
int decodeSequence(const quint8 *in, const quint8 *end, char16_t *&out)
{
    const quint8 lead = in[0];
    const auto continuation = [](quint8 byte) { return (byte & 0xC0) == 0x80; };
    if (lead >= 0xC2 && lead <= 0xDF) {
        if (end - in < 2 || !continuation(in[1]))
            return 0;
        *out++ = char16_t(((lead & 0x1F) << 6) | (in[1] & 0x3F));
        return 2;
    }
    quint8 low = 0x80;
    quint8 high = 0xBF;
    if (lead >= 0xE0 && lead <= 0xEF) {
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
        if (end - in < 3 || in[1] < low || in[1] > high || !continuation(in[2]))
            return 0;
        *out++ = char16_t(((lead & 0x0F) << 12) | ((in[1] & 0x3F) << 6) | (in[2] & 0x3F));
        return 3;
    }
    if (lead >= 0xF0 && lead <= 0xF4) {
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
        if (end - in < 4 || in[1] < low || in[1] > high || !continuation(in[2]) || !continuation(in[3]))
            return 0;
        const char32_t value = char32_t(((lead & 0x07) << 18) | ((in[1] & 0x3F) << 12) | ((in[2] & 0x3F) << 6)
                                        | (in[3] & 0x3F));
        *out++ = QChar::highSurrogate(value);
        *out++ = QChar::lowSurrogate(value);
        return 4;
    }
    return 0;
}

enum class AsciiRuns : bool { oneByteAtATime, sixteenAtATime };

// Decodes well-formed UTF-8 to out, which has room for one unit per byte (no byte gives more);
// the end of what it wrote, or none at the first ill-formed byte.
std::optional<char16_t *> decodeUtf8(const quint8 *in, const quint8 *const end, char16_t *out, AsciiRuns runs)
{
#if defined(__SSE2__)
    if (runs == AsciiRuns::sixteenAtATime) {
        const __m128i zero = _mm_setzero_si128();
        while (end - in >= 16) {
            const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(in));
            // Widened whole, also past its first non-ASCII byte: the units written there are
            // written again below, and out has room for sixteen, as sixteen bytes are left.
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out), _mm_unpacklo_epi8(block, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + 8), _mm_unpackhi_epi8(block, zero));
            const int high = _mm_movemask_epi8(block);
            if (high == 0) {
                in += 16;
                out += 16;
                continue;
            }
            const int ascii = std::countr_zero(unsigned(high));
            in += ascii;
            out += ascii;
            // The multi-byte characters up to the next ASCII byte; text in most scripts but
            // Latin has few ASCII bytes between them.
            do {
                const int length = decodeSequence(in, end, out);
                if (length == 0)
                    return std::nullopt;
                in += length;
            } while (in < end && *in >= 0x80);
        }
    }
#else
    Q_UNUSED(runs);
#endif
    while (in < end) {
        if (*in < 0x80) {
            *out++ = *in++;
            continue;
        }
        const int length = decodeSequence(in, end, out);
        if (length == 0)
            return std::nullopt;
        in += length;
    }
    return out;
}

std::optional<QString> strictUtf8Text(QByteArrayView bytes, AsciiRuns runs)
{
    // Into room that can take huge pages, one unit per byte; a text of fewer units keeps the
    // room it did not fill, which is never touched.
    QString text = uninitializedText(bytes.size());
    const auto *in = reinterpret_cast<const quint8 *>(bytes.data());
    char16_t *const out = reinterpret_cast<char16_t *>(text.data());
    const std::optional<char16_t *> end = decodeUtf8(in, in + bytes.size(), out, runs);
    if (!end)
        return std::nullopt;
    text.truncate(*end - out);
    return text;
}

// The lead bytes C2 and C3 with one continuation byte are exactly U+0080 to U+00FF.
bool isLatin1Pair(const quint8 *at, const quint8 *end)
{
    return (at[0] == 0xC2 || at[0] == 0xC3) && end - at >= 2 && (at[1] & 0xC0) == 0x80;
}

} // namespace

NoteTextDecoder::Result NoteTextDecoder::decodeFile(QByteArrayView bytes)
{
    using Kind = NoteTextEncoding::Kind;
    if (std::optional<QString> text = decodeUtf16WithMark(bytes))
        return {*std::move(text), {quint8(bytes[0]) == 0xFF ? Kind::utf16LittleEndian : Kind::utf16BigEndian, {}}};
    if (std::optional<QString> text = decodeStrictUtf8(bytes)) {
        if (text->startsWith(QChar(0xFEFF))) {
            text->remove(0, 1);
            return {*std::move(text), {Kind::utf8WithByteOrderMark, {}}};
        }
        return {*std::move(text), {Kind::utf8, {}}};
    }
    if (std::optional<QString> text = decodeUtf8WithStrayBytes(bytes)) {
        // A leading mark is not part of the text (the encoder puts it back); one further in is.
        if (bytes.startsWith("\xEF\xBB\xBF"))
            text->remove(0, 1);
        return {*std::move(text), {Kind::utf8WithStrayBytes, bytes.toByteArray()}};
    }
    return {decodeWindows1252(bytes), {Kind::windows1252, {}}};
}

qsizetype NoteTextDecoder::headEnd(QByteArrayView firstBytes)
{
    const auto *in = reinterpret_cast<const quint8 *>(firstBytes.data());
    const qsizetype size = firstBytes.size();
    if (startsWithUtf16Mark(firstBytes)) {
        const bool littleEndian = in[0] == 0xFF;
        const auto unitAt = [&](qsizetype i) {
            return littleEndian ? char16_t(in[i] | (in[i + 1] << 8)) : char16_t((in[i] << 8) | in[i + 1]);
        };
        // Whole units after the mark; the last one is only there to tell a lone CR.
        for (qsizetype i = 2 + (size - 2) / 2 * 2 - 4; i >= 2; i -= 2) {
            const char16_t unit = unitAt(i);
            if (unit == u'\n' || (unit == u'\r' && unitAt(i + 2) != u'\n'))
                return i + 2;
        }
        return 0;
    }
    for (qsizetype i = size - 2; i >= 0; --i) {
        if (in[i] == '\n' || (in[i] == '\r' && in[i + 1] != '\n'))
            return i + 1;
    }
    return 0;
}

std::optional<QString> NoteTextDecoder::decodeHead(QByteArrayView firstBytes)
{
    const qsizetype end = headEnd(firstBytes);
    if (end == 0)
        return std::nullopt;
    const QByteArrayView head = firstBytes.first(end);
    // A head after a UTF-16 mark that is no UTF-16 is shown as nothing rather than as the
    // guess a whole file would fall back to.
    if (startsWithUtf16Mark(head))
        return decodeUtf16WithMark(head);
    return decodeFile(head).text;
}

char16_t NoteTextDecoder::windows1252Character(quint8 byte)
{
    return (byte >= 0x80 && byte < 0xA0) ? windows1252High[byte - 0x80] : char16_t(byte);
}

int NoteTextDecoder::utf8SequenceLength(QByteArrayView bytes)
{
    if (bytes.isEmpty())
        return 0;
    const auto *in = reinterpret_cast<const quint8 *>(bytes.data());
    if (in[0] < 0x80)
        return 1;
    char16_t units[2];
    char16_t *out = units;
    return decodeSequence(in, in + bytes.size(), out);
}

std::optional<QString> NoteTextDecoder::decodeUtf8WithStrayBytes(QByteArrayView bytes)
{
    QString text;
    text.reserve(bytes.size());
    HugePages::advise(text.data(), text.capacity() * qsizetype(sizeof(char16_t)));
    bool sawMultiByte = false;
    const auto *in = reinterpret_cast<const quint8 *>(bytes.data());
    const quint8 *const end = in + bytes.size();
    while (in < end) {
        if (*in < 0x80) {
            text.append(QChar(char16_t(*in++)));
            continue;
        }
        char16_t units[2];
        char16_t *out = units;
        const int length = decodeSequence(in, end, out);
        if (length == 0) {
            text.append(QChar(windows1252Character(*in++)));
            continue;
        }
        sawMultiByte = true;
        text.append(reinterpret_cast<const QChar *>(units), out - units);
        in += length;
    }
    if (!sawMultiByte)
        return std::nullopt;
    return text;
}

std::optional<QString> NoteTextDecoder::decodeUtf16WithMark(QByteArrayView bytes)
{
    if (bytes.size() < 2)
        return std::nullopt;
    const auto first = quint8(bytes[0]);
    const auto second = quint8(bytes[1]);
    bool littleEndian;
    if (first == 0xFF && second == 0xFE)
        littleEndian = true;
    else if (first == 0xFE && second == 0xFF)
        littleEndian = false;
    else
        return std::nullopt;
    if (bytes.size() % 2 != 0)
        return std::nullopt;

    const qsizetype units = (bytes.size() - 2) / 2;
    QString text = uninitializedText(units);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    const auto *in = reinterpret_cast<const quint8 *>(bytes.data()) + 2;
    for (qsizetype i = 0; i < units; ++i) {
        const quint8 a = in[2 * i];
        const quint8 b = in[2 * i + 1];
        out[i] = littleEndian ? char16_t(a | (b << 8)) : char16_t((a << 8) | b);
    }
    // A surrogate must come in a high-low pair; anything else is not UTF-16.
    for (qsizetype i = 0; i < units; ++i) {
        const char16_t unit = out[i];
        if (QChar::isHighSurrogate(unit)) {
            if (i + 1 >= units || !QChar::isLowSurrogate(out[i + 1]))
                return std::nullopt;
            ++i;
        } else if (QChar::isLowSurrogate(unit)) {
            return std::nullopt;
        }
    }
    return text;
}

std::optional<QString> NoteTextDecoder::decodeStrictUtf8(QByteArrayView bytes)
{
    return strictUtf8Text(bytes, AsciiRuns::sixteenAtATime);
}

std::optional<QString> NoteTextDecoder::decodeStrictUtf8OneByteAtATime(QByteArrayView bytes)
{
    return strictUtf8Text(bytes, AsciiRuns::oneByteAtATime);
}

bool NoteTextDecoder::narrowLatin1Utf8(QByteArray &bytes)
{
    const auto *begin = reinterpret_cast<const quint8 *>(std::as_const(bytes).constData());
    const quint8 *const end = begin + bytes.size();
    // Checked whole before anything is written, so that other bytes stay as they were.
    const quint8 *const firstPair = nextNonAscii(begin, end);
    for (const quint8 *at = firstPair; at < end; at = nextNonAscii(at + 2, end)) {
        if (!isLatin1Pair(at, end))
            return false;
    }
    if (firstPair == end)
        return true;
    const qsizetype asciiStart = firstPair - begin;
    // A shared array is copied here: the pointers are taken again.
    auto *const data = reinterpret_cast<quint8 *>(bytes.data());
    const quint8 *const stop = data + bytes.size();
    quint8 *out = data + asciiStart;
    const quint8 *at = out;
    while (at < stop) {
        if (*at >= 0x80) {
            *out++ = quint8(((at[0] & 0x03) << 6) | (at[1] & 0x3F));
            at += 2;
            continue;
        }
        const quint8 *const run = nextNonAscii(at, stop);
        std::memmove(out, at, size_t(run - at));
        out += run - at;
        at = run;
    }
    bytes.truncate(out - data);
    return true;
}

qsizetype NoteTextDecoder::asciiLength(QByteArrayView bytes)
{
    const auto *begin = reinterpret_cast<const quint8 *>(bytes.data());
    return nextNonAscii(begin, begin + bytes.size()) - begin;
}

QString NoteTextDecoder::decodeWindows1252(QByteArrayView bytes)
{
    QString text = uninitializedText(bytes.size());
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    const auto *in = reinterpret_cast<const quint8 *>(bytes.data());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const quint8 byte = in[i];
        out[i] = windows1252Character(byte);
    }
    return text;
}
