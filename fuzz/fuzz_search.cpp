// A query, its options, a text and a replacement template from the input: compiling, listing
// and expanding never crash or hang, and every listing is well formed.
#include "QuilloryCore/Search/TextSearch.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// Raw UTF-16 lets lone surrogates through; UTF-8 reaches multi-byte text more easily.
QString decode(const uint8_t *data, size_t size, bool utf16)
{
    if (utf16) {
        QString text(qsizetype(size / 2), Qt::Uninitialized);
        memcpy(text.data(), data, size_t(text.size()) * 2); // the bytes may sit at an odd address
        return text;
    }
    return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
}

void require(bool condition)
{
    if (!condition)
        abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 3)
        return 0;
    const uint8_t flags = data[0];
    const SearchOptions options{bool(flags & 1), bool(flags & 2), bool(flags & 4)};
    const bool utf16 = flags & 8;
    data += 1;
    size -= 1;
    const size_t queryBytes = std::min<size_t>(data[0], size - 1);
    const size_t templateBytes = std::min<size_t>(data[1], size - 2 - std::min(queryBytes, size - 2));
    const uint8_t *rest = data + 2;
    size_t restSize = size - 2;
    const QString query = decode(rest, std::min(queryBytes, restSize), utf16);
    rest += std::min(queryBytes, restSize);
    restSize -= std::min(queryBytes, restSize);
    const QString templ = decode(rest, std::min(templateBytes, restSize), utf16);
    rest += std::min(templateBytes, restSize);
    restSize -= std::min(templateBytes, restSize);
    const QString text = decode(rest, restSize, utf16);

    auto search = TextSearch::make(query, options);
    if (!search) {
        require(query.isEmpty() ? search.error() == TextSearchError::emptyQuery : options.regex);
        return 0;
    }
    // A small work budget keeps runaway patterns quick here; the limit is what is exercised.
    const QList<TextSearchMatch> found = search->matches(text, TextSearch::defaultLimit, nullptr, 2000);
    qsizetype previousEnd = 0;
    for (const TextSearchMatch &match : found) {
        require(match.range.length > 0 && match.range.location >= previousEnd && match.range.end() <= text.size());
        require(!match.groups.isEmpty() && match.groups.first() == match.range);
        for (const TextRange &group : match.groups)
            require(group.location == TextSearchMatch::notFound || group.end() <= text.size());
        previousEnd = match.range.end();
        if (!options.regex && options.caseSensitive)
            require(QStringView(text).mid(match.range.location, match.range.length) == query);
        (void)search->replacement(match, text, templ);
    }
    return 0;
}
