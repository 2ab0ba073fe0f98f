// Any bytes decode to a text, never longer than the bytes, and well-formed UTF-8 decodes to
// exactly its own text. Strict UTF-8 decoding gives the same answer sixteen bytes at a time as
// one byte at a time, and accepts exactly what Qt's strict decoder accepts, as that text.
// Narrowing in place succeeds for exactly the bytes that decode as UTF-8 to Latin-1 text, and
// gives that text; other bytes it leaves alone. The other way, the same bytes taken as UTF-16
// units, lone surrogates and all, are written as UTF-8 exactly as one conversion by Qt writes
// them once every lone surrogate is U+FFFD.
#include "QuilloryCore/Text/NoteTextDecoder.h"
#include "QuilloryCore/Text/NoteTextEncoder.h"

#include <QList>
#include <QStringDecoder>
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const NoteTextDecoder::Result decoded = NoteTextDecoder::decodeFile(bytes);
    const QString &text = decoded.text;
    if (text.size() > bytes.size())
        std::abort();
    const std::optional<QString> strictUtf8 = NoteTextDecoder::decodeStrictUtf8(bytes);
    if (NoteTextDecoder::decodeStrictUtf8OneByteAtATime(bytes) != strictUtf8)
        std::abort();
    QStringDecoder qtStrict(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString qtText = qtStrict.decode(bytes);
    if (qtStrict.hasError() == strictUtf8.has_value() || (strictUtf8 && *strictUtf8 != qtText))
        std::abort();
    if (strictUtf8 && !NoteTextDecoder::decodeUtf16WithMark(bytes)) {
        // Round trip: the decoded text is the input, minus one leading byte-order mark.
        QByteArray expected = bytes.toByteArray();
        if (expected.startsWith("\xEF\xBB\xBF"))
            expected.remove(0, 3);
        if (text.toUtf8() != expected)
            std::abort();
    }
    const bool latin1Utf8 = decoded.encoding.kind == NoteTextEncoding::Kind::utf8
            && std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() <= 0xFF; });
    QByteArray narrowed = bytes.toByteArray();
    if (NoteTextDecoder::narrowLatin1Utf8(narrowed) != latin1Utf8)
        std::abort();
    if (latin1Utf8 ? QString::fromLatin1(narrowed) != text : narrowed != bytes)
        std::abort();

    QString units(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(units.data(), data, size / 2 * 2);
    // Not at the start: a leading U+FEFF is written with a byte-order mark before it.
    units.prepend(u'#');
    // Qt's own UTF-32 replaces every lone surrogate with U+FFFD.
    const QList<uint> points = units.toUcs4();
    const QString sound = QString::fromUcs4(reinterpret_cast<const char32_t *>(points.constData()), points.size());
    if (NoteTextEncoder::encode(units, {}).bytes != sound.toUtf8())
        std::abort();
    return 0;
}
