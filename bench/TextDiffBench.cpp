// The line comparison on the inputs users feel: two versions of a 32 MiB note a few hundred
// edits apart, two unrelated 32 MiB notes, and 20,000 unrelated lines, once made of distinct
// lines and once drawn from a small pool of lines both sides share (the worst case for a
// shortest-script search: long texts at a large distance with every line matching somewhere).
//
// With QUILLORY_BENCH_DUMP_DIR set, each benchmark writes its two texts there as
// NAME.old.txt and NAME.new.txt, to compare with `diff --minimal` on the same files.
#include "TextDiff.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>

#include <benchmark/benchmark.h>

namespace {

constexpr qsizetype noteBytes = 32 * 1024 * 1024 - 4096;

QString word(QRandomGenerator &random)
{
    static const char *const syllables[] = {"ca", "re", "lo", "mi", "ta", "no", "si", "ve",
                                            "pu", "gra", "den", "tor", "fe", "li", "sco", "ba"};
    QString result;
    for (int i = 0, count = 1 + int(random.bounded(4)); i < count; ++i)
        result += QLatin1String(syllables[random.bounded(16)]);
    return result;
}

QString proseLine(QRandomGenerator &random)
{
    QString line = word(random);
    for (qsizetype length = 30 + random.bounded(60); line.size() < length;)
        line += QLatin1Char(' ') + word(random);
    return line;
}

// A note as people write them: paragraphs of prose separated by empty lines, now and then a
// rule or a to-do line that recurs throughout the note.
QStringList noteLines(quint32 seed, qsizetype bytes)
{
    QRandomGenerator random(seed);
    QStringList lines;
    qsizetype size = 0;
    while (size < bytes) {
        const int kind = int(random.bounded(20));
        const auto append = [&](QString line) {
            size += line.size() + 1;
            lines.append(std::move(line));
        };
        if (kind == 0)
            append(QStringLiteral("---"));
        else if (kind == 1)
            append(QStringLiteral("- [ ] da controllare"));
        for (int i = 0, count = 2 + int(random.bounded(5)); i < count; ++i)
            append(proseLine(random));
        append(QString());
    }
    return lines;
}

// One line in a thousand edited: a word changed, the line deleted, or a new line after it.
QStringList withScatteredEdits(const QStringList &lines, quint32 seed)
{
    QRandomGenerator random(seed);
    QStringList edited;
    edited.reserve(lines.size());
    for (const QString &line : lines) {
        if (random.bounded(1000) != 0) {
            edited.append(line);
            continue;
        }
        switch (random.bounded(3)) {
        case 0:
            edited.append(word(random) + QLatin1Char(' ') + line);
            break;
        case 1:
            break;
        default:
            edited.append(line);
            edited.append(proseLine(random));
        }
    }
    return edited;
}

QStringList pooledLines(quint32 seed, qsizetype count, const QStringList &pool)
{
    QRandomGenerator random(seed);
    QStringList lines;
    for (qsizetype i = 0; i < count; ++i)
        lines.append(pool[random.bounded(int(pool.size()))]);
    return lines;
}

struct Pair
{
    QString oldText;
    QString newText;
};

Pair makePair(const char *name, const QStringList &oldLines, const QStringList &newLines)
{
    Pair pair{oldLines.join(u'\n') + u'\n', newLines.join(u'\n') + u'\n'};
    const QString dumpDirectory = qEnvironmentVariable("QUILLORY_BENCH_DUMP_DIR");
    if (!dumpDirectory.isEmpty()) {
        QDir().mkpath(dumpDirectory);
        for (const auto &[suffix, text] : {std::pair{".old.txt", &pair.oldText}, std::pair{".new.txt", &pair.newText}}) {
            QFile file(dumpDirectory + QLatin1Char('/') + QLatin1String(name) + QLatin1String(suffix));
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                file.write(text->toUtf8());
        }
    }
    return pair;
}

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
