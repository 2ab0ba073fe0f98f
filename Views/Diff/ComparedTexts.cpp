/*
 * Builds an immutable comparison of two texts. compute runs TextDiff, then measures the drawn
 * columns of each row's two sides, lists the rows that differ and folds the display list once, all
 * on the calling worker. Cancellation is checked after the diff and every 65,536 rows; a cancelled
 * run returns null. The shared pointer carries release as its deleter, so the last owner on the
 * main thread hands the freeing to the background pool.
 */
#include "ComparedTexts.h"

#include "QuilloryCore/Diff/TextDiff.h"
#include "QuilloryCore/Support/BackgroundPool.h"

#include <QCoreApplication>
#include <QThread>
#include <QThreadPool>

#include <algorithm>

namespace {

// Code units in these ranges count as two columns. Any code unit not listed here, and not
// zero-width, counts as one.
bool isWide(char16_t c)
{
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3)
        || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60)
        || (c >= 0xFFE0 && c <= 0xFFE6);
}

// A comparison of two large notes holds millions of small blocks, and freeing them takes the
// better part of a second: when the last owner lets go on the main thread (a new pair, a swap,
// closing), the freeing goes to the pool instead of stalling the window.
void release(ComparedTexts *texts)
{
    const QCoreApplication *application = QCoreApplication::instance();
    QThreadPool *pool = BackgroundPool::instance();
    // The pool is used only when an application, a pool and the main thread are all present. On
    // any other thread, such as a worker dropping its result, the object is deleted right away.
    if (application && pool && QThread::currentThread() == application->thread())
        pool->start([texts] { delete texts; });
    else
        delete texts;
}

bool isZeroWidth(char16_t c)
{
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0xDC00 && c <= 0xDFFF) || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F);
}

// Measures only the part of the line that paintLine will draw, which is at most drawnLineLimit
// characters, and adds one column for the ellipsis. For example, segments of 6,000 and 6,000
// characters measure the first in full and the second cut to 4,000; the length then reaches
// 10,000, so the result is the total plus 1.
quint32 sideColumns(const std::optional<DiffSide> &side)
{
    if (!side)
        return 0;
    qsizetype length = 0;
    quint32 total = 0;
    for (const DiffSegment &segment : side->segments()) {
        const QStringView text = QStringView(segment.text()).first(
            std::min(segment.text().size(), ComparedTexts::drawnLineLimit - length));
        total += ComparedTexts::columns(text);
        length += text.size();
        if (length >= ComparedTexts::drawnLineLimit)
            return total + 1; // the ellipsis
    }
    return total;
}

} // namespace

ComparedTexts::ComparedTexts(TextDiffResult result)
    : m_result(std::move(result))
{
}

quint32 ComparedTexts::columns(QStringView text)
{
    quint32 total = 0;
    for (QChar qc : text) {
        const char16_t c = qc.unicode();
        // Below U+0300 is a fast path: a tab counts four columns and any other code unit counts
        // one. For example, "a\tb" takes 6 columns.
        if (c < 0x300)
            total += c == u'\t' ? 4 : 1;
        else if (isZeroWidth(c))
            continue;
        else
            total += isWide(c) ? 2 : 1;
    }
    return total;
}

std::shared_ptr<const ComparedTexts> ComparedTexts::compute(const QString &oldText, const QString &newText,
                                                            const std::atomic_bool *cancelled)
{
    TextDiffResult result = TextDiff::compare(oldText, newText, cancelled);
    // The diff may stop early when cancelled, and its partial result must not be measured or
    // delivered.
    if (cancelled && cancelled->load(std::memory_order_relaxed))
        return nullptr;
    std::shared_ptr<ComparedTexts> texts(new ComparedTexts(std::move(result)), release);
    const QList<DiffRow> &rows = texts->m_result.rows();
    texts->m_oldColumns.resize(size_t(rows.size()));
    texts->m_newColumns.resize(size_t(rows.size()));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const DiffRow &row = rows[i];
        texts->m_oldColumns[size_t(i)] = sideColumns(row.oldSide());
        texts->m_newColumns[size_t(i)] = sideColumns(row.newSide());
        if (row.kind() != DiffRow::Kind::unchanged)
            texts->m_changedRows.push_back(i);
        // i & 0xFFFF is 0 once every 65,536 rows (i = 0 included), which keeps the atomic loads
        // rare on comparisons of millions of rows.
        if (cancelled && (i & 0xFFFF) == 0 && cancelled->load(std::memory_order_relaxed))
            return nullptr;
    }
    texts->m_foldedEntries = DiffDisplayItem::entries(rows, foldingContext, {});
    return texts;
}
