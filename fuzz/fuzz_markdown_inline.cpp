// Any text reads into inline runs without fault: no run is empty, neighbours differ in style or
// link, and nothing is shown that was not written (the runs never hold more than the text).
#include "QuilloryCore/Markdown/MarkdownInlineParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte picks the reading: UTF-8, or raw UTF-16 units (lone surrogates and all).
    const char *bytes = reinterpret_cast<const char *>(data + 1);
    const qsizetype length = qsizetype(size - 1);
    QString text;
    if (data[0] & 1) {
        text.resize(length / 2);
        std::memcpy(text.data(), bytes, std::size_t(text.size()) * sizeof(QChar));
    } else {
        text = QString::fromUtf8(bytes, length);
    }

    const QList<MarkdownInlineRun> runs = MarkdownInlineParser::parse(text);
    qsizetype shown = 0;
    for (qsizetype i = 0; i < runs.size(); ++i) {
        require(!runs.at(i).text.isEmpty());
        if (i > 0)
            require(runs.at(i).style != runs.at(i - 1).style || runs.at(i).link != runs.at(i - 1).link);
        shown += runs.at(i).text.size();
    }
    require(shown <= text.size());
    require(runs == MarkdownInlineParser::parse(text));
    return 0;
}
