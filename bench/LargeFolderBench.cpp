// The notes model on the generated folder of 10,000 varied notes (NotesFolderGenerator): the
// background reading with the longest the main thread stayed busy meanwhile and the CPU it
// costs, a new search over every text, and a keystroke that narrows the search. Compare with
// `grep -rFic` over the same folder (bench/startup.sh prints it) and `grep -rc`
// (bench/throughput.sh). The folder stays in QUILLORY_BENCH_NOTES (default:
// <temp>/quillory-bench-notes) under "generated", so that the same files can be timed with grep.

#include "NotesFolderGenerator.h"
#include "Model/AppSettings.h"
#include "Model/NotesStore.h"
#include "QuilloryCore/Files/NoteFileStore.h"
#include "tests/support/FakePlatform.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <ctime>

namespace {

const QString &generatedFolder()
{
    static const QString path = [] {
        const QString root = qEnvironmentVariable("QUILLORY_BENCH_NOTES",
                                                  QDir::tempPath() + QStringLiteral("/quillory-bench-notes"));
        const QString notes = root + QStringLiteral("/generated");
        if (!QFileInfo::exists(notes + QStringLiteral("/.complete"))) {
            QDir(notes).removeRecursively();
            if (NotesFolderGenerator().write(notes) >= 0)
                QFile(notes + QStringLiteral("/.complete")).open(QIODevice::WriteOnly);
        }
        return notes;
    }();
    return path;
}

struct LoadedModel
{
    LoadedModel()
        : settings(dir.path() + QStringLiteral("/settings.ini"))
    {
        settings.setNotesDirectory(generatedFolder());
        settings.setSortOrder(NoteSortOrder::modified);
        store = std::make_unique<NotesStore>(&settings, &platform);
    }
    // Runs the event loop until every text is in; returns the longest gap between two turns of
    // a 1 ms timer, which is how long the main thread stayed busy at most.
    qint64 waitForAllTexts()
    {
        QElapsedTimer gap;
        gap.start();
        qint64 longest = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] { longest = std::max(longest, gap.restart()); });
        tick.start(1);
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 300'000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (std::all_of(store->notes().cbegin(), store->notes().cend(), [](NoteItem *n) { return n->isLoaded(); }))
                return longest;
        }
        return -1;
    }

    QTemporaryDir dir;
    FakePlatform platform;
    AppSettings settings;
    std::unique_ptr<NotesStore> store;
};

void BM_GeneratedFolderBackgroundRead(benchmark::State &state)
{
    generatedFolder();
    for (auto _ : state) {
        LoadedModel model;
        const qint64 stall = model.waitForAllTexts();
        if (stall < 0)
            state.SkipWithError("texts did not arrive");
        state.counters["longest_main_thread_turn_ms"] = double(stall);
    }
}
BENCHMARK(BM_GeneratedFolderBackgroundRead)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The CPU of the whole process (every thread) from opening the folder until the last text is
// in: the listing, the reading thread's reads and decoding, and the main thread's taking of
// each text. The event loop sleeps until a text arrives, so waiting costs nothing.
// Counter: main_thread_ms, the main thread's own share.
void BM_GeneratedFolderReadCPU(benchmark::State &state)
{
    generatedFolder();
    const auto threadCPUms = [] {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    };
    double mainThread = 0;
    for (auto _ : state) {
        const double before = threadCPUms();
        LoadedModel model;
        QSet<const NoteItem *> unread;
        for (const NoteItem *note : model.store->notes()) {
            if (!note->isLoaded())
                unread.insert(note);
        }
        QEventLoop loop;
        QObject::connect(model.store.get(), &NotesStore::noteTextArrived, &loop, [&](NoteItem *note) {
            if (note->isLoaded() && unread.remove(note) && unread.isEmpty())
                loop.quit();
        });
        QTimer::singleShot(300'000, &loop, &QEventLoop::quit);
        if (!unread.isEmpty())
            loop.exec();
        if (!unread.isEmpty())
            state.SkipWithError("texts did not arrive");
        mainThread += threadCPUms() - before;
        state.PauseTiming();
        model.store.reset();
        state.ResumeTiming();
    }
    state.counters["main_thread_ms"] = mainThread / double(state.iterations());
}
BENCHMARK(BM_GeneratedFolderReadCPU)->Unit(benchmark::kMillisecond)->Iterations(5)->MeasureProcessCPUTime();

// Opening the folder: listing every note with its dates, sorting and grouping, up to the list
// the window's first frame shows (the background reading starts at the end).
void BM_GeneratedFolderOpen(benchmark::State &state)
{
    generatedFolder();
    for (auto _ : state) {
        LoadedModel model;
        benchmark::DoNotOptimize(model.store->visibleNotes().size());
        state.PauseTiming();
        model.store.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_GeneratedFolderOpen)->Unit(benchmark::kMillisecond)->Iterations(10);

// Only the listing with every note's dates, which the opening above waits for.
void BM_GeneratedFolderListing(benchmark::State &state)
{
    const NoteFileStore store(generatedFolder());
    for (auto _ : state)
        benchmark::DoNotOptimize(store.listNotes()->size());
}
BENCHMARK(BM_GeneratedFolderListing)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_GeneratedFolderNewSearch(benchmark::State &state)
{
    LoadedModel model;
    model.waitForAllTexts();
    const QStringList queries{QStringLiteral("zanzara"), QStringLiteral("perché"), QStringLiteral("Ελληνικά"),
                              QStringLiteral("RIUNIONE DOMANI")};
    int round = 0;
    for (auto _ : state) {
        model.store->setSearchQuery(QString());
        model.store->setSearchQuery(queries[round++ % queries.size()]);
        benchmark::DoNotOptimize(model.store->visibleNotes().size());
    }
}
BENCHMARK(BM_GeneratedFolderNewSearch)->Unit(benchmark::kMillisecond)->Iterations(8);

void BM_GeneratedFolderNarrowingKeystroke(benchmark::State &state)
{
    LoadedModel model;
    model.waitForAllTexts();
    for (auto _ : state) {
        state.PauseTiming();
        model.store->setSearchQuery(QString());
        model.store->setSearchQuery(QStringLiteral("riga"));
        benchmark::DoNotOptimize(model.store->visibleNotes().size());
        state.ResumeTiming();
        model.store->setSearchQuery(QStringLiteral("riga t"));
        benchmark::DoNotOptimize(model.store->visibleNotes().size());
    }
}
BENCHMARK(BM_GeneratedFolderNarrowingKeystroke)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
