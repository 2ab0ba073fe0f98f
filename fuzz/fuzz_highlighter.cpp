// Any text, language and range: tokens stay sorted, disjoint, non-empty and inside the range,
// and a window is tokenised exactly as the same text on its own unless an open script or
// style element may reach into it.
#include "QuilloryCore/Syntax/SyntaxHighlighter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {
template<typename T>
T take(const uint8_t *&data, size_t &size)
{
    T value{};
    const size_t n = size < sizeof(T) ? size : sizeof(T);
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
}

void check(bool condition)
{
    if (!condition)
        std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const uint8_t selector = take<uint8_t>(data, size);
    const auto language = static_cast<SyntaxLanguage>(selector % 5);
    const int64_t rawLocation = take<int64_t>(data, size);
    const int64_t rawLength = take<int64_t>(data, size);
    // Raw UTF-16, so lone surrogates occur.
    const QString text(reinterpret_cast<const QChar *>(data), qsizetype(size / 2));

    std::optional<TextRange> range;
    switch ((selector / 5) % 4) {
    case 0:
        break;  // the whole text
    case 1:
        range = TextRange{rawLocation, rawLength};  // anything, overflowing sums included
        break;
    default: {
        // A range inside the text, mostly usable.
        const qsizetype n = text.size() + 1;
        const qsizetype location = qsizetype(uint64_t(rawLocation) % uint64_t(n));
        range = TextRange{location, qsizetype(uint64_t(rawLength) % uint64_t(n - location + 1))};
        break;
    }
    }

    const QList<SyntaxToken> tokens = SyntaxHighlighter::tokens(text, language, range);
    const TextRange window = range.value_or(TextRange{0, text.size()});
    qsizetype previousEnd = window.location;
    for (const SyntaxToken &token : tokens) {
        check(token.range.length >= 1);
        check(token.range.location >= previousEnd);
        previousEnd = token.range.end();
    }
    if (!tokens.isEmpty())
        check(previousEnd <= window.end());

    const bool mayHaveOpenBlock = language == SyntaxLanguage::html || language == SyntaxLanguage::php;
    if (range && !tokens.isEmpty() && !mayHaveOpenBlock) {
        const QString own = text.sliced(window.location, window.length);
        const QList<SyntaxToken> ownTokens = SyntaxHighlighter::tokens(own, language);
        check(ownTokens.size() == tokens.size());
        for (qsizetype i = 0; i < tokens.size(); ++i) {
            check(ownTokens[i].kind == tokens[i].kind);
            check(ownTokens[i].range.location + window.location == tokens[i].range.location);
            check(ownTokens[i].range.length == tokens[i].range.length);
        }
    }
    return 0;
}
