// Any two texts compare without fault, and the comparison is sound: the rows give back both
// texts line by line, the counts match the rows, every run list rebuilds its line, the display
// list covers every row once, and (for inputs small enough for the quadratic table) the script
// is a shortest one. The input is two texts split at the first NUL byte; the first byte chooses
// UTF-8 or raw UTF-16, so that lone surrogates and odd code units reach the engine too.
#include "QuilloryCore/Diff/DiffDisplayItem.h"
#include "QuilloryCore/Diff/TextDiff.h"

#include <unicode/unorm2.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

QString decode(const uint8_t *data, size_t size, bool utf16)
{
    if (utf16)
        return QString::fromUtf16(reinterpret_cast<const char16_t *>(data), qsizetype(size / 2));
    return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
}

QString decomposed(const QString &text)
{
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2 *nfd = unorm2_getNFDInstance(&status);
    QString result(text.size() * 4 + 8, Qt::Uninitialized);
    const int32_t length = unorm2_normalize(nfd, reinterpret_cast<const UChar *>(text.utf16()), int32_t(text.size()),
                                            reinterpret_cast<UChar *>(result.data()), int32_t(result.size()), &status);
    check(U_SUCCESS(status));
    result.truncate(length);
    return result;
}

qsizetype editDistance(const QStringList &from, const QStringList &to)
{
    QStringList a, b;
    for (const QString &line : from)
        a.append(decomposed(line));
    for (const QString &line : to)
        b.append(decomposed(line));
    std::vector<qsizetype> next(size_t(b.size() + 1), 0), current(size_t(b.size() + 1), 0);
    for (qsizetype i = a.size() - 1; i >= 0; --i) {
        for (qsizetype j = b.size() - 1; j >= 0; --j)
            current[j] = a[i] == b[j] ? next[j + 1] + 1 : std::max(next[j], current[j + 1]);
        std::swap(current, next);
    }
    return a.size() + b.size() - 2 * next[0];
}

void checkSegments(const DiffSide &side, const QString &line, bool mayBeSplit)
{
    QString rebuilt;
    for (const DiffSegment &segment : side.segments())
        rebuilt += segment.text();
    check(rebuilt == line);
    if (!mayBeSplit)
        check(side.segments().size() == 1 && !side.segments().front().isChanged());
    for (qsizetype i = 1; i < side.segments().size(); ++i)
        check(side.segments()[i].isChanged() != side.segments()[i - 1].isChanged());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const bool utf16 = (data[0] & 1) != 0;
    const uint8_t *payload = data + 1;
    const size_t payloadSize = size - 1;
    const uint8_t *separator = static_cast<const uint8_t *>(std::memchr(payload, 0, payloadSize));
    const size_t oldSize = separator ? size_t(separator - payload) : payloadSize;
    const QString oldText = decode(payload, oldSize, utf16);
    const QString newText = separator ? decode(separator + 1, payloadSize - oldSize - 1, utf16) : QString();

    const QStringList oldLines = TextDiff::lines(oldText);
    const QStringList newLines = TextDiff::lines(newText);
    const TextDiffResult result = TextDiff::compare(oldText, newText);

    qsizetype oldCount = 0, newCount = 0, added = 0, removed = 0, changed = 0;
    for (qsizetype id = 0; id < result.rows().size(); ++id) {
        const DiffRow &row = result.rows()[id];
        check(row.id() == id);
        check(row.oldSide().has_value() == (row.kind() != DiffRow::Kind::added));
        check(row.newSide().has_value() == (row.kind() != DiffRow::Kind::removed));
        const bool isChanged = row.kind() == DiffRow::Kind::changed;
        if (row.oldSide()) {
            check(row.oldSide()->number() == ++oldCount);
            checkSegments(*row.oldSide(), oldLines[oldCount - 1], isChanged);
        }
        if (row.newSide()) {
            check(row.newSide()->number() == ++newCount);
            checkSegments(*row.newSide(), newLines[newCount - 1], isChanged);
        }
        added += row.kind() == DiffRow::Kind::added;
        removed += row.kind() == DiffRow::Kind::removed;
        changed += isChanged;
    }
    check(oldCount == oldLines.size() && newCount == newLines.size());
    check(result.stats() == DiffStats(added, removed, changed));
    // Bounded so that the quadratic check does not slow the run down.
    if (oldLines.size() * newLines.size() <= 40000)
        check(added + removed + 2 * changed == editDistance(oldLines, newLines));

    for (const QString &line : oldLines)
        check(TextDiff::tokens(line).join(QString()) == line);

    qsizetype nextRow = 0;
    for (const DiffDisplayItem &item : DiffDisplayItem::items(result.rows(), 3, {})) {
        if (item.row()) {
            check(item.row()->id() == nextRow++);
        } else {
            check(item.collapsedID() == nextRow && item.count() >= 4);
            nextRow += item.count();
        }
    }
    check(nextRow == result.rows().size());
    return 0;
}
