// A text and a needle from the input: the case-insensitive search over one-byte and UTF-16
// texts answers exactly as QStringView::contains(needle, Qt::CaseInsensitive).
#include "QuilloryCore/Search/CaseFoldSearch.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void require(bool condition)
{
    if (!condition)
        abort();
}

QString utf16(const uint8_t *data, size_t size)
{
    QString text(qsizetype(size / 2), Qt::Uninitialized);
    memcpy(text.data(), data, size_t(text.size()) * 2); // the bytes may sit at an odd address
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    const uint8_t flags = data[0];
    const size_t needleBytes = std::min<size_t>(data[1], size - 2);
    const uint8_t *needleData = data + 2;
    const uint8_t *textData = needleData + needleBytes;
    const size_t textBytes = size - 2 - needleBytes;

    // The text: raw bytes read as Latin-1, raw UTF-16 (lone surrogates included) or UTF-8.
    const int textKind = flags & 3;
    const QByteArray bytes(reinterpret_cast<const char *>(textData), qsizetype(textBytes));
    const QString text = textKind == 0 ? QString::fromLatin1(bytes)
                         : textKind == 1 ? utf16(textData, textBytes)
                                         : QString::fromUtf8(bytes);

    // The needle: its own bytes, or a piece of the text with its case changed so that
    // matches through folding are common.
    QString needle = (flags & 4) ? utf16(needleData, needleBytes)
                                 : QString::fromUtf8(reinterpret_cast<const char *>(needleData), qsizetype(needleBytes));
    if ((flags & 8) && !text.isEmpty()) {
        const qsizetype from = qsizetype(needleBytes) % text.size();
        needle = text.sliced(from, std::min<qsizetype>(text.size() - from, 1 + (flags >> 6) * 7));
        needle = (flags & 16) ? needle.toUpper() : (flags & 32) ? needle.toCaseFolded() : needle.toLower();
    }

    const bool expected = QStringView(text).contains(needle, Qt::CaseInsensitive);
    require(CaseFoldSearch::contains(text, needle) == expected);
    if (textKind == 0)
        require(CaseFoldSearch::containsLatin1(bytes, needle) == expected);
    return 0;
}
