// The line comparison on the inputs users feel: two versions of a 32 MiB note a few hundred
// edits apart, two unrelated 32 MiB notes, and 20,000 unrelated lines, once made of distinct
// lines and once drawn from a small pool of lines both sides share (the worst case for a
// shortest-script search: long texts at a large distance with every line matching somewhere).
//
// With QUILLORY_BENCH_DUMP_DIR set, each benchmark writes its two texts there as
// NAME.old.txt and NAME.new.txt, to compare with `diff --minimal` on the same files.
#include "DiffBenchTexts.h"
#include "QuilloryCore/Diff/TextDiff.h"

#include <benchmark/benchmark.h>

namespace {

using namespace DiffBenchTexts;

void runComparison(benchmark::State &state, const Pair &pair)
{
    DiffStats stats;
    for (auto _ : state) {
        const TextDiffResult result = TextDiff::compare(pair.oldText, pair.newText);
        stats = result.stats();
        benchmark::DoNotOptimize(result.rows().data());
    }
    state.SetBytesProcessed(state.iterations() * (pair.oldText.size() + pair.newText.size()));
    state.counters["added"] = double(stats.added());
    state.counters["removed"] = double(stats.removed());
    state.counters["changed"] = double(stats.changed());
    // Lines the script removes plus lines it adds, as `diff` counts its "<" and ">" lines.
    state.counters["lines"] = double(stats.added() + stats.removed() + 2 * stats.changed());
}

void BM_DiffNote32MiBScatteredEdits(benchmark::State &state)
{
    static const Pair pair = [] {
        const QStringList lines = noteLines(1, noteBytes);
        return makePair("note32-edits", lines, withScatteredEdits(lines, 2));
    }();
    runComparison(state, pair);
}
BENCHMARK(BM_DiffNote32MiBScatteredEdits)->Unit(benchmark::kMillisecond);

void BM_DiffLines50kOnePercentEdits(benchmark::State &state)
{
    runComparison(state, fiftyThousandLines());
}
BENCHMARK(BM_DiffLines50kOnePercentEdits)->Unit(benchmark::kMillisecond);

void BM_DiffNote32MiBUnrelated(benchmark::State &state)
{
    static const Pair pair = makePair("note32-unrelated", noteLines(3, noteBytes), noteLines(4, noteBytes));
    runComparison(state, pair);
}
BENCHMARK(BM_DiffNote32MiBUnrelated)->Unit(benchmark::kMillisecond);

void BM_DiffUnrelatedDistinctLines(benchmark::State &state)
{
    const qsizetype count = state.range(0);
    const auto lines = [count](quint32 seed) {
        QRandomGenerator random(seed);
        QStringList result;
        for (qsizetype i = 0; i < count; ++i)
            result.append(proseLine(random));
        return result;
    };
    const QByteArray name = "lines-distinct-" + QByteArray::number(count);
    const Pair pair = makePair(name.constData(), lines(5), lines(6));
    runComparison(state, pair);
}
BENCHMARK(BM_DiffUnrelatedDistinctLines)->Arg(20000)->Unit(benchmark::kMillisecond);

void BM_DiffUnrelatedSharedPoolLines(benchmark::State &state)
{
    QRandomGenerator random(7);
    QStringList pool;
    for (int i = 0; i < 200; ++i)
        pool.append(proseLine(random));
    const qsizetype count = state.range(0);
    const QByteArray name = "lines-pooled-" + QByteArray::number(count);
    const Pair pair = makePair(name.constData(), pooledLines(8, count, pool), pooledLines(9, count, pool));
    runComparison(state, pair);
}
BENCHMARK(BM_DiffUnrelatedSharedPoolLines)->Arg(5000)->Arg(20000)->Arg(80000)->Unit(benchmark::kMillisecond);

} // namespace
