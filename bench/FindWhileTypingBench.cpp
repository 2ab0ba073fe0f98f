// Keys typed into a note of one long line (minified JSON) with the find bar open on a word the
// line holds many times, the text all there: each key goes in through the editor, the event loop
// runs once, and the next key follows at once, as when a key is held; then the loop runs until
// the highlights are back. Through the notes model and the detail view, as in the application.
// Counters: per_key_cpu_ms (the main thread's CPU per key, its turn of the event loop included),
// longest_turn_cpu_ms (the most CPU in one turn until the matches are shown again). Built only
// with the widget library.
#if __has_include(<QApplication>) && __has_include("Views/Detail/ZoomableTextView.h")
#include "QuietBenchPlatform.h"
#include "LargeNoteFolder.h"
#include "ThreadCpuTime.h"
#include "Model/AppSettings.h"
#include "Model/NoteDocument.h"
#include "Model/NotesStore.h"
#include "Views/Detail/DetailView.h"
#include "Views/Detail/Find/FindController.h"
#include "Views/Detail/ZoomableTextView.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <functional>

namespace {

// Runs the event loop until done(), giving the most CPU one turn took.
qint64 runUntil(const std::function<bool()> &done)
{
    qint64 lastCpu = threadCpuNs();
    qint64 longest = 0;
    QEventLoop loop;
    QTimer probe;
    probe.setInterval(0);
    QObject::connect(&probe, &QTimer::timeout, &loop, [&] {
        const qint64 now = threadCpuNs();
        longest = std::max(longest, now - lastCpu);
        lastCpu = now;
        if (done())
            loop.quit();
    });
    probe.start();
    loop.exec();
    return longest;
}

} // namespace

// Arg 0: the line's length in bytes (5 MB, 32 MiB); arg 1: the find bar open (1) or closed (0),
// the cost of the keys themselves.
static void BM_FindBarOpenWhileTypingInLongLine(benchmark::State &state)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        state.SkipWithError("needs a QApplication");
        return;
    }
    QTemporaryDir home;
    const QString notes =
            writeLargeNoteFolder(home.path(), QStringLiteral("Enorme.json"), repeatedRecordsJSON(state.range(0)));
    AppSettings settings(home.path() + QStringLiteral("/settings.ini"));
    settings.setNotesDirectory(notes);
    settings.setWrapLines(false);
    QuietBenchPlatform platform;
    constexpr int keyCount = 12;
    double perKey = 0, longestTurn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        NotesStore store(&settings, &platform);
        DetailView view(&store, &settings);
        FindController find(&store, [&view] { return view.currentTextView(); });
        view.setFindController(&find);
        view.resize(900, 640);
        view.show();
        NoteItem *big = nullptr;
        for (NoteItem *item : store.notes()) {
            store.ensureLoaded(item);
            if (item->title() == QStringLiteral("Enorme"))
                big = item;
        }
        QApplication::processEvents();
        store.setSelectedID(big->id());
        runUntil([big] {
            const NoteDocument *document = big->builtDocument();
            return document && document->isComplete() && !document->hasHeldInput();
        });
        auto *text = qobject_cast<ZoomableTextView *>(view.currentTextView());
        if (state.range(1) == 1) {
            find.show(false);
            find.setQuery(QStringLiteral("attiva"));
            runUntil([&find] { return !find.results().isEmpty(); });
        }
        text->setFocus();
        state.ResumeTiming();

        qint64 total = 0, longest = 0;
        for (int i = 0; i < keyCount; ++i) {
            const qint64 before = threadCpuNs();
            QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
            QApplication::sendEvent(text, &press);
            QApplication::processEvents();
            const qint64 spent = threadCpuNs() - before;
            total += spent;
            longest = std::max(longest, spent);
        }
        if (state.range(1) == 1)
            longest = std::max(longest, runUntil([&find] { return !find.results().isEmpty(); }));
        perKey += total / 1e6 / keyCount;
        longestTurn = std::max(longestTurn, longest / 1e6);
    }
    state.counters["per_key_cpu_ms"] = perKey / double(state.iterations());
    state.counters["longest_turn_cpu_ms"] = longestTurn;
}
BENCHMARK(BM_FindBarOpenWhileTypingInLongLine)
        ->Args({5'000'000, 0})
        ->Args({5'000'000, 1})
        ->Args({33'554'432, 0})
        ->Args({33'554'432, 1})
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2);
#endif
