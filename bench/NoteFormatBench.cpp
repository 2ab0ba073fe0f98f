/*
 * Times mapping a mixed-case extension to a note format, one fixed extension every iteration.
 */
#include "QuilloryCore/Files/NoteFormat.h"

#include <benchmark/benchmark.h>

static void BM_FormatFromExtension(benchmark::State &state)
{
    const QString extension = QStringLiteral("MarkDown");
    for (auto _ : state)
        benchmark::DoNotOptimize(NoteFormat::fromFileExtension(extension));
}
BENCHMARK(BM_FormatFromExtension);
