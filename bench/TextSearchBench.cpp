// Find on a 32 MiB note, the largest the store opens. The note is also written to
// $TMPDIR/quillory-search-bench.txt so that the same searches can be timed with grep:
//   grep -c -F zanzara FILE; grep -c -i -w zanzara FILE; grep -c -E '^\w+' FILE
#include "QuilloryCore/Search/TextSearch.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <benchmark/benchmark.h>

namespace {

const QString &largeNote()
{
    static const QString note = [] {
        static const char *const words[] = {
            "lorem", "ipsum", "dolor", "sit", "amet", "nota", "cartella", "riunione", "progetto", "scadenza",
            "idea", "lista", "della", "spesa", "pane", "latte", "caffè", "città", "perché", "già",
            "Zanzare", "zanzariera", "appunti", "domani", "oggi", "settimana", "lavoro", "casa", "libro", "fine",
        };
        QRandomGenerator random(20240501);
        QString text;
        constexpr qsizetype size = 32 * 1024 * 1024;
        text.reserve(size + 100);
        qsizetype line = 0;
        while (text.size() < size) {
            const int count = 4 + int(random.bounded(8));
            if (line % 4 == 3)
                text.append(u"  - ");
            for (int i = 0; i < count; ++i) {
                if (i)
                    text.append(u' ');
                // About one line in 2,000 holds the rare word, in varying case.
                if (random.bounded(2000 * count) == 0)
                    text.append(random.bounded(2) ? u"Zanzara" : u"zanzara");
                else
                    text.append(QLatin1StringView(words[random.bounded(int(std::size(words)))]));
            }
            text.append(u'\n');
            ++line;
        }
        QFile file(QDir::temp().filePath(QStringLiteral("quillory-search-bench.txt")));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(text.toUtf8());
        return text;
    }();
    return note;
}

void runSearch(benchmark::State &state, const QString &query, const SearchOptions &options, qsizetype limit)
{
    const QString &note = largeNote();
    qsizetype found = 0;
    for (auto _ : state) {
        auto search = TextSearch::make(query, options);
        found = search->matches(note, limit).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["matches"] = double(found);
    state.SetBytesProcessed(state.iterations() * note.size() * 2);
}

} // namespace

static void BM_SearchLiteral32MiB(benchmark::State &state)
{
    runSearch(state, QStringLiteral("zanzara"), {true, false, false}, TextSearch::defaultLimit);
}
BENCHMARK(BM_SearchLiteral32MiB)->Unit(benchmark::kMillisecond);

static void BM_SearchCaseInsensitiveWholeWord32MiB(benchmark::State &state)
{
    runSearch(state, QStringLiteral("zanzara"), {false, true, false}, TextSearch::defaultLimit);
}
BENCHMARK(BM_SearchCaseInsensitiveWholeWord32MiB)->Unit(benchmark::kMillisecond);

// What find does: the first 10,000 line-initial words.
static void BM_SearchLineStartWord32MiB(benchmark::State &state)
{
    runSearch(state, QStringLiteral("^\\w+"), {true, false, true}, TextSearch::defaultLimit);
}
BENCHMARK(BM_SearchLineStartWord32MiB)->Unit(benchmark::kMillisecond);

// The same pattern over the whole note without the match limit, as grep scans it.
static void BM_SearchLineStartWordUnlimited32MiB(benchmark::State &state)
{
    runSearch(state, QStringLiteral("^\\w+"), {true, false, true}, std::numeric_limits<qsizetype>::max());
}
BENCHMARK(BM_SearchLineStartWordUnlimited32MiB)->Unit(benchmark::kMillisecond);

// The longest a listing can take: a catastrophically backtracking pattern runs until the work
// limit stops it.
static void BM_SearchRunawayPatternStops(benchmark::State &state)
{
    const QString text = QString(64, u'a');
    auto search = TextSearch::make(QStringLiteral("(a+)+b"), {true, false, true});
    bool interrupted = false;
    for (auto _ : state)
        benchmark::DoNotOptimize(search->matches(text, TextSearch::defaultLimit, &interrupted).size());
    state.counters["interrupted"] = interrupted ? 1 : 0;
}
BENCHMARK(BM_SearchRunawayPatternStops)->Unit(benchmark::kMillisecond)->Iterations(2);
