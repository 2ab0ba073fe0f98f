// Any text gives a table, with the detected delimiter or one taken from the input; no row is a
// lone empty field and the column count covers every row.
#include "QuilloryCore/CSV/CSVParser.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void checkTable(const CSVTable &table)
{
    for (const QStringList &row : table.rows) {
        if (row.isEmpty() || (row.size() == 1 && row.front().isEmpty()) || row.size() > table.columnCount())
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const CSVTable detected = CSVParser::parse(text);
    checkTable(detected);
    bool isCandidate = false;
    for (char32_t candidate : CSVParser::candidateDelimiters)
        isCandidate = isCandidate || candidate == detected.delimiter;
    if (!isCandidate)
        std::abort();
    // The first scalar of the text as the delimiter, so that odd ones (quotes, line breaks,
    // characters outside the basic plane) are tried too.
    if (!text.isEmpty()) {
        const char32_t first = text.toUcs4().front();
        checkTable(CSVParser::parse(QStringView(text).mid(1), first));
    }
    return 0;
}
