// The main thread's share of comparing two 32 MiB notes whose documents are built. "unedited": the
// kept texts are current and are handed over as they are; "edited": a keystroke in each made them
// stale, so both documents are read out first. Reported: the time until the result arrives, the
// request itself, letting go of the result, and the longest turn of the event loop meanwhile
// (what the window waits for), in wall time and in the main thread's processor time.
// BM_EditedNoteReadAtOnce is the reading the comparison did before, all in one turn.
#if __has_include(<QApplication>) && __has_include("Views/Diff/DiffComputation.h")
#include "Model/NoteItem.h"
#include "QuilloryCore/Support/BackgroundPool.h"
#include "Views/Diff/ComparedTexts.h"
#include "Views/Diff/DiffComputation.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTextCursor>
#include <QTextDocument>
#include <QThreadPool>

#include <benchmark/benchmark.h>
#include <ctime>

namespace {

// The main thread's own processor time: on a loaded machine a turn's wall time also counts the
// time the thread waited for a processor.
double threadMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e3 + now.tv_nsec / 1e6;
}

// About 32 MiB in lines of about 45 characters; the second text changes every 1,000th line.
QString largeText(bool edited)
{
    QString text;
    text.reserve(32 * 1024 * 1024 + 64);
    const QString line = QStringLiteral("riga di una nota molto lunga, numero %1\n");
    const QString changed = QStringLiteral("riga cambiata della nota, numero %1\n");
    for (int i = 0; text.size() < 32 * 1024 * 1024; ++i)
        text += (edited && i % 1000 == 500 ? changed : line).arg(i);
    return text;
}

std::unique_ptr<NoteItem> loadedNote(const QString &name, const QString &text, bool edited)
{
    NoteFileInfo info;
    info.url = name;
    auto note = std::make_unique<NoteItem>(info);
    note->setText(NoteText::fromFileText(text));
    NoteDocument *document = note->document();
    if (edited) {
        QTextCursor cursor(document->textDocument());
        cursor.insertText(QStringLiteral("x"));
    }
    return note;
}

bool hasApplication(benchmark::State &state)
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        return true;
    state.SkipWithError("needs a QApplication");
    return false;
}

void BM_DiffComputationMainThread(benchmark::State &state, bool edited)
{
    if (!hasApplication(state))
        return;
    const auto oldNote = loadedNote(QStringLiteral("/tmp/a.txt"), largeText(false), edited);
    const auto newNote = loadedNote(QStringLiteral("/tmp/b.txt"), largeText(true), edited);
    double requestMs = 0;
    double longestTurnMs = 0;
    double longestTurnCpuMs = 0;
    int turnsOver8Ms = 0;
    double releaseMs = 0;
    for (auto _ : state) {
        auto computation = std::make_unique<DiffComputation>();
        bool done = false;
        QObject::connect(computation.get(), &DiffComputation::finished, [&done] { done = true; });
        const auto measure = [&](const auto &work) {
            QElapsedTimer wall;
            wall.start();
            const double cpu = threadMilliseconds();
            work();
            const double cpuMs = threadMilliseconds() - cpu;
            longestTurnCpuMs = std::max(longestTurnCpuMs, cpuMs);
            turnsOver8Ms += cpuMs > 8;
            const double ms = wall.nsecsElapsed() / 1e6;
            longestTurnMs = std::max(longestTurnMs, ms);
            return ms;
        };
        requestMs = std::max(requestMs, measure([&] { computation->request(oldNote.get(), newNote.get()); }));
        while (!done)
            measure([] { QCoreApplication::processEvents(); });
        benchmark::DoNotOptimize(computation->result());
        // Letting go of the result, as a new pair or closing the comparison does.
        releaseMs = std::max(releaseMs, measure([&] { computation.reset(); }));
    }
    BackgroundPool::instance()->waitForDone();
    state.counters["request_ms"] = requestMs;
    state.counters["release_ms"] = releaseMs;
    state.counters["longest_turn_ms"] = longestTurnMs;
    state.counters["longest_turn_cpu_ms"] = longestTurnCpuMs;
    state.counters["turns_over_8ms_cpu"] = turnsOver8Ms;
}
BENCHMARK_CAPTURE(BM_DiffComputationMainThread, unedited, false)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK_CAPTURE(BM_DiffComputationMainThread, edited, true)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_EditedNoteReadAtOnce(benchmark::State &state)
{
    const auto note = loadedNote(QStringLiteral("/tmp/a.txt"), largeText(false), true);
    for (auto _ : state)
        benchmark::DoNotOptimize(note->plainText());
}
BENCHMARK(BM_EditedNoteReadAtOnce)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
#endif
