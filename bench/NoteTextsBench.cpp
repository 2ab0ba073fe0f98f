// What the sidebar costs on a folder of 10,000 notes: sorting them, and building every row's
// snippet, short date and date-group heading.
#include "QuilloryCore/Files/NoteSortOrder.h"
#include "QuilloryCore/Text/NoteDateGroup.h"
#include "QuilloryCore/Text/NoteDateText.h"
#include "QuilloryCore/Text/NoteSnippet.h"

#include <QRandomGenerator>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

// Every generated list holds this many entries: sort keys, snippet texts and dates alike.
constexpr int noteCount = 10'000;

// A fixed current time, handed to the date texts as "now", so their output and the date offsets
// below come out the same on every run.
const QDateTime benchNow(QDate(2025, 3, 12), QTime(10, 0), QTimeZone::utc());

QList<NoteSortKey> noteKeys()
{
    // A fixed seed gives the same titles and dates on every run, so sort timings stay comparable.
    QRandomGenerator random(42);
    const QStringList words = {u"Spesa"_qs, u"Idee"_qs, u"Riunione"_qs, u"àncora"_qs, u"Lettera"_qs, u"zaino"_qs};
    QList<NoteSortKey> keys;
    for (int i = 0; i < noteCount; ++i) {
        // Six words and a number below 2000 give 12,000 possible titles for 10,000 draws, so some
        // titles repeat and the sort sees equal ones.
        const QString title = words.at(random.bounded(words.size())) + u' ' + QString::number(random.bounded(2000));
        // Many equal creation dates, so the title tie-break runs too.
        const QDateTime created = benchNow.addSecs(-3600 * random.bounded(500));
        // Whole hours from 0 to 499 give 500 distinct creation dates, about 20 notes each; the
        // modification date lies 0 to 99,999 seconds after creation.
        keys.append({title, created, created.addSecs(random.bounded(100'000))});
    }
    return keys;
}

void sortNotes(benchmark::State &state, NoteSortOrder order)
{
    // The keys are built once, before the loop, so only the sort itself is timed.
    const QList<NoteSortKey> keys = noteKeys();
    for (auto _ : state)
        benchmark::DoNotOptimize(order.sorted(keys, [](const NoteSortKey &key) { return key; }));
}

void BM_SortByTitle(benchmark::State &state)
{
    sortNotes(state, NoteSortOrder::title);
}
BENCHMARK(BM_SortByTitle)->Unit(benchmark::kMillisecond);

void BM_SortByCreated(benchmark::State &state)
{
    sortNotes(state, NoteSortOrder::created);
}
BENCHMARK(BM_SortByCreated)->Unit(benchmark::kMillisecond);

// The same title sort through the pairwise comparison, for comparison with collation keys.
void BM_SortByTitlePairwise(benchmark::State &state)
{
    const QList<NoteSortKey> keys = noteKeys();
    const NoteSortOrder order = NoteSortOrder::title;
    // The collator is made once, outside the loop, so the timing covers comparisons and not
    // collator setup.
    const QCollator collator = NoteSortOrder::titleCollator();
    for (auto _ : state) {
        // std::stable_sort works in place, so each iteration sorts a fresh copy; without it, every
        // later round would sort input that is already in order. The copy is inside the timed
        // loop.
        QList<NoteSortKey> sorted = keys;
        std::stable_sort(sorted.begin(), sorted.end(), [&](const NoteSortKey &a, const NoteSortKey &b) {
            return order.areInIncreasingOrder(a, b, collator);
        });
        benchmark::DoNotOptimize(sorted);
    }
}
BENCHMARK(BM_SortByTitlePairwise)->Unit(benchmark::kMillisecond);

void BM_Snippets(benchmark::State &state)
{
    QStringList texts;
    for (int i = 0; i < noteCount; ++i) {
        // Each text begins with two blank lines, then a heading longer than the limit of 100 given
        // below, then 2000 characters of filler.
        texts.append(u"\n\n## Appunti della riunione numero "_qs + QString::number(i)
                     + u" con un titolo abbastanza lungo da superare il limite di cento caratteri della riga\n"_qs
                     + QString(2000, u'x'));
    }
    for (auto _ : state) {
        for (const QString &text : texts)
            benchmark::DoNotOptimize(NoteSnippet::make(text, 100));
    }
}
BENCHMARK(BM_Snippets)->Unit(benchmark::kMillisecond);

// A 32 MiB note whose first 4000 characters are blank lines, then one huge line.
void BM_SnippetOfHugeNote(benchmark::State &state)
{
    // 16 × 1024 × 1024 UTF-16 characters take 32 MiB, and the 3990 newlines before them come
    // first.
    const QString text = QString(3990, u'\n') + QString(16 * 1024 * 1024, u'e');
    for (auto _ : state)
        benchmark::DoNotOptimize(NoteSnippet::make(text, 100));
}
BENCHMARK(BM_SnippetOfHugeNote)->Unit(benchmark::kMicrosecond);

QList<QDateTime> noteDates()
{
    QRandomGenerator random(7);
    QList<QDateTime> dates;
    // Offsets up to 400 days before benchNow, so the dates span more than a year.
    for (int i = 0; i < noteCount; ++i)
        dates.append(benchNow.addSecs(-qint64(random.bounded(400 * 86'400))));
    return dates;
}

// One text per note date, as the sidebar builds its rows or its date groups.
template<typename DateText>
void textPerDate(benchmark::State &state, DateText dateText)
{
    const QList<QDateTime> dates = noteDates();
    // Zone and locale are built once, before the loop, so only the text building is timed.
    const QTimeZone rome("Europe/Rome");
    const QLocale italian(QLocale::Italian, QLocale::Italy);
    for (auto _ : state) {
        for (const QDateTime &date : dates)
            benchmark::DoNotOptimize(dateText(date, benchNow, rome, italian));
    }
}

void BM_ShortDates(benchmark::State &state)
{
    // shortText decays to a function pointer, which textPerDate calls with the date, now, zone and
    // locale.
    textPerDate(state, NoteDateText::shortText);
}
BENCHMARK(BM_ShortDates)->Unit(benchmark::kMillisecond);

void BM_DateGroups(benchmark::State &state)
{
    textPerDate(state, NoteDateGroup::title);
}
BENCHMARK(BM_DateGroups)->Unit(benchmark::kMillisecond);

} // namespace
