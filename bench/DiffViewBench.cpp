// Time to first rows of a comparison: from the two notes' texts to the first rows painted in
// the comparison's list, as the detail pane does it (the comparison, the column counts for the
// row heights, the folded display list, one paint of the visible rows), on the texts of
// TextDiffBench's 50,000-line case.
#if __has_include(<QApplication>) && __has_include("Views/Diff/DiffRowsView.h")
#include "DiffBenchTexts.h"
#include "QuilloryCore/Diff/DiffDisplayItem.h"
#include "Views/Diff/ComparedTexts.h"
#include "Views/Diff/DiffRowsView.h"
#include "ThreadCpuTime.h"

#include <QApplication>
#include <QRandomGenerator>
#include <QScrollBar>

#include <benchmark/benchmark.h>

namespace {

void BM_DiffViewFirstRows(benchmark::State &state, const DiffBenchTexts::Pair &(*pair)())
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        state.SkipWithError("needs a QApplication");
        return;
    }
    const QString &oldText = pair().oldText;
    const QString &newText = pair().newText;
    DiffRowsView view;
    view.resize(900, 600);
    view.show();
    QApplication::processEvents();
    for (auto _ : state) {
        const auto texts = ComparedTexts::compute(oldText, newText);
        view.setContent(texts, DiffDisplayItem::entries(texts->result().rows(), 3, {}));
        view.viewport()->repaint();
        benchmark::DoNotOptimize(texts.get());
    }
}
BENCHMARK_CAPTURE(BM_DiffViewFirstRows, lines50k, &DiffBenchTexts::fiftyThousandLines)->Unit(benchmark::kMillisecond);

// A line of random right-to-left words with digit groups, and the same line with three characters
// changed in the middle, as one row of the comparison. Each step scrolls by the wheel's three lines
// and paints, side by side (0) and unified (1); the counters are the longest paint's
// main-thread CPU and that of the paint after a jump to the line's end, in ms.
void BM_DiffViewScrollRightToLeftLine(benchmark::State &state)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        state.SkipWithError("needs a QApplication");
        return;
    }
    static const QStringList words = {QStringLiteral("שלום"), QStringLiteral("עולם"), QStringLiteral("مرحبا"),
                                      QStringLiteral("بالعالم"), QStringLiteral("123"), QStringLiteral("4567"),
                                      QStringLiteral("ספר"), QStringLiteral("كتاب"), QStringLiteral("2026")};
    QRandomGenerator random(27);
    QString oldText;
    while (oldText.size() < 60'000)
        oldText += words[random.bounded(words.size())] + QLatin1Char(' ');
    QString newText = oldText;
    newText.replace(newText.size() / 2, 3, QStringLiteral("XYZ"));
    const auto texts = ComparedTexts::compute(oldText, newText);
    DiffRowsView view;
    view.setAnimated(false);
    view.setMode(state.range(0) == 0 ? DiffRowsView::Mode::sideBySide : DiffRowsView::Mode::unified);
    view.resize(900, 600);
    view.setContent(texts, DiffDisplayItem::entries(texts->result().rows(), 3, {}));
    view.show();
    QApplication::processEvents();
    QScrollBar *bar = view.verticalScrollBar();
    const int step = bar->singleStep();
    qint64 longest = 0;
    for (auto _ : state) {
        for (int value = 0; value <= bar->maximum(); value += step) {
            bar->setValue(value);
            const qint64 start = threadCpuNs();
            view.viewport()->repaint();
            longest = std::max(longest, threadCpuNs() - start);
        }
        bar->setValue(0);
        view.viewport()->repaint();
    }
    state.counters["longest_paint_ms"] = double(longest) / 1e6;
    // A jump from the top to the line's end, as a drag of the scroll bar does it.
    view.setContent(texts, DiffDisplayItem::entries(texts->result().rows(), 3, {}));
    view.viewport()->repaint();
    bar->setValue(bar->maximum());
    const qint64 start = threadCpuNs();
    view.viewport()->repaint();
    state.counters["jump_to_end_ms"] = double(threadCpuNs() - start) / 1e6;
}
BENCHMARK(BM_DiffViewScrollRightToLeftLine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
#endif
