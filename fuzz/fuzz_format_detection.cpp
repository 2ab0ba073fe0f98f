// Any text gets one of the four formats or none, and the same answer twice.
#include "QuilloryCore/Text/FormatDetector.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto format = FormatDetector::detect(text);
    if (format && *format != NoteFormat::php && *format != NoteFormat::html && *format != NoteFormat::json
        && *format != NoteFormat::csv) {
        std::abort();
    }
    if (FormatDetector::detect(text) != format)
        std::abort();
    return 0;
}
