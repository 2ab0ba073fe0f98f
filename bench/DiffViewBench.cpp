// Time to first rows of a comparison: from the two notes' texts to the first rows painted in
// the comparison's list, as the detail pane does it (the comparison, the column counts for the
// row heights, the folded display list, one paint of the visible rows), on the texts of
// TextDiffBench's 50,000-line case.
#if __has_include(<QApplication>) && __has_include("Views/Diff/DiffRowsView.h")
#include "DiffBenchTexts.h"
#include "QuilloryCore/Diff/DiffDisplayItem.h"
#include "Views/Diff/ComparedTexts.h"
#include "Views/Diff/DiffRowsView.h"

#include <QApplication>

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

} // namespace
#endif
