// Any bytes decode to a text, never longer than the bytes, and well-formed UTF-8 decodes to
// exactly its own text.
#include "NoteTextDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = NoteTextDecoder::decode(bytes);
    if (text.size() > bytes.size())
        std::abort();
    if (const auto utf8 = NoteTextDecoder::decodeStrictUtf8(bytes); utf8 && !NoteTextDecoder::decodeUtf16WithMark(bytes)) {
        // Round trip: the decoded text is the input, minus one leading byte-order mark.
        QByteArray expected = bytes.toByteArray();
        if (expected.startsWith("\xEF\xBB\xBF"))
            expected.remove(0, 3);
        if (text.toUtf8() != expected)
            std::abort();
    }
    return 0;
}
