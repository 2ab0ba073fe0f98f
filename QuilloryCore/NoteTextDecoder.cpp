#include "NoteTextDecoder.h"

#include <QStringDecoder>
#include <array>

namespace {

// Windows-1252 differs from Latin-1 only in 0x80-0x9F. The five bytes the code page leaves
// undefined map to the C1 control of the same value, as the platform's converters do.
constexpr std::array<char16_t, 32> windows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, //
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, //
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, //
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, //
};

} // namespace

QString NoteTextDecoder::decode(QByteArrayView bytes)
{
    if (std::optional<QString> text = decodeUtf16WithMark(bytes))
        return *std::move(text);
    if (std::optional<QString> text = decodeStrictUtf8(bytes)) {
        if (text->startsWith(QChar(0xFEFF)))
            text->remove(0, 1);
        return *std::move(text);
    }
    return decodeWindows1252(bytes);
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
    QString text(units, Qt::Uninitialized);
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
    // Stateless: a sequence cut off at the end is an error, not something to wait for.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString NoteTextDecoder::decodeWindows1252(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    const auto *in = reinterpret_cast<const quint8 *>(bytes.data());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const quint8 byte = in[i];
        out[i] = (byte >= 0x80 && byte < 0xA0) ? windows1252High[byte - 0x80] : char16_t(byte);
    }
    return text;
}
