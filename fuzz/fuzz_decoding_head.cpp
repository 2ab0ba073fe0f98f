// The first lines of a file, decoded from its first bytes alone, begin the text of the whole
// file, whatever the bytes and wherever the first bytes end (the first input byte picks where);
// only a file announced as UTF-16 that is malformed further on decodes otherwise as a whole.
#include "QuilloryCore/Text/NoteTextDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArrayView bytes(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    const qsizetype firstBytes = bytes.size() * data[0] / 255;
    const std::optional<QString> head = NoteTextDecoder::decodeHead(bytes.first(firstBytes));
    if (!head)
        return 0;
    const qsizetype end = NoteTextDecoder::headEnd(bytes.first(firstBytes));
    if (end <= 0 || end > firstBytes || head->size() > end)
        std::abort();
    const bool utf16 = bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF");
    if (utf16 && !NoteTextDecoder::decodeUtf16WithMark(bytes))
        return 0;
    if (!NoteTextDecoder::decode(bytes).startsWith(*head))
        std::abort();
    return 0;
}
