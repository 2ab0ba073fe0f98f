// "Replace all" over a note of about 1 MB with about 40,000 matches (or one line of 10 MB with about
// 700,000, a table of 100,000 rows, long lines with Windows line ends), then undo and redo of it,
// through the notes model, the detail view and the find bar's controller as the application wires
// them. Counters: replace_cpu_ms, undo_cpu_ms, redo_cpu_ms (the main thread's CPU for each, until
// the find bar shows its matches again), longest_turn_cpu_ms (the most CPU one turn of the event
// loop took in all three), replace_longest_turn_cpu_ms (in the replacement alone) and edits (how
// many changes of its content the document reported for the replacement). Built only with the
// widget library.
#if __has_include(<QApplication>) && __has_include("Views/Detail/ZoomableTextView.h")
#include "LongLineEditor.h"
#include "ThreadCpuTime.h"
#include "Views/Detail/ZoomableTextView.h"

#include <QApplication>
#include <QTextDocument>
#include <benchmark/benchmark.h>
#include <functional>

namespace {

enum class ReplaceAllNote { longLine, shortLines, emojiLine, lineOfMegabytes, tableRows, crlfLongLines };

// The note's content and what is replaced in it.
struct ReplaceAllCase
{
    QByteArray content;
    QString query;
    QString replacement;
    QString fileName = QStringLiteral("Enorme.json");
};

ReplaceAllCase replaceAllCase(ReplaceAllNote kind)
{
    constexpr int matches = 40'000;
    ReplaceAllCase c;
    switch (kind) {
    case ReplaceAllNote::longLine:
        // One line of 1,000,000 bytes: 25 bytes per record.
        for (int i = 0; i < matches; ++i)
            c.content += "{\"k\":" + QByteArray::number(10000 + i % 90000) + ",\"v\":\"ab\",\"n\":1},";
        c.content.resize(1'000'000, ' ');
        c.query = QStringLiteral("ab");
        c.replacement = QStringLiteral("xyz");
        break;
    case ReplaceAllNote::shortLines:
        for (int i = 0; i < matches; ++i)
            c.content += "riga ab numero " + QByteArray::number(100000 + i) + "\n";
        c.query = QStringLiteral("ab");
        c.replacement = QStringLiteral("x");
        break;
    case ReplaceAllNote::emojiLine:
        // About 1 MB of emoji on one line, every sixth the one replaced.
        for (int i = 0; i < matches; ++i)
            c.content += "\xF0\x9F\x98\x80\xF0\x9F\x98\x83\xF0\x9F\x8E\x89\xF0\x9F\x98\x80\xF0\x9F\x98\x83\xF0\x9F\x98\x80";
        c.query = QString::fromUtf8("\xF0\x9F\x8E\x89");
        c.replacement = QString::fromUtf8("\xE2\x9C\xA8\xE2\x9C\xA8");
        break;
    case ReplaceAllNote::lineOfMegabytes:
        // One line of 10 MB of records, searched and listed on the worker: about 700,000 matches.
        for (int i = 0; c.content.size() < 10'000'000; ++i)
            c.content += "{\"id\":" + QByteArray::number(i) + ",\"nome\":\"voce numero " + QByteArray::number(i)
                         + "\",\"attiva\":true},";
        c.query = QStringLiteral("e");
        c.replacement = QStringLiteral("Q");
        break;
    case ReplaceAllNote::tableRows:
        // A table of 100,000 rows, coloured as such: about 225,000 matches.
        c.content = "id,nome,citta,importo\n";
        for (int i = 0; i < 100'000; ++i)
            c.content += QByteArray::number(i) + ",nome " + QByteArray::number(i) + ",citta " + QByteArray::number(i % 97)
                         + "," + QByteArray::number(i * 3) + "." + QByteArray::number(10 + i % 90) + "\n";
        c.query = QStringLiteral("1");
        c.replacement = QStringLiteral("Q");
        c.fileName = QStringLiteral("Enorme.csv");
        break;
    case ReplaceAllNote::crlfLongLines:
        // 20 lines of about 100,000 characters with Windows line ends: about 640,000 matches.
        for (int k = 0; k < 20; ++k)
            c.content += "riga " + QByteArray::number(k) + " " + QByteArray("parola,altra ").repeated(8000) + "\r\n";
        c.query = QStringLiteral("a");
        c.replacement = QStringLiteral("Q");
        c.fileName = QStringLiteral("Enorme.txt");
        break;
    }
    return c;
}

} // namespace

static void BM_ReplaceAllManyMatches(benchmark::State &state)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        state.SkipWithError("needs a QApplication");
        return;
    }
    const ReplaceAllCase c = replaceAllCase(ReplaceAllNote(state.range(0)));
    LongLineFolder folder(c.content, state.range(1) != 0, c.fileName);
    double replaceMs = 0, undoMs = 0, redoMs = 0, longestMs = 0, replaceLongestMs = 0, edits = 0;
    for (auto _ : state) {
        state.PauseTiming();
        LongLineEditor editor(folder);
        FindController &find = editor.find;
        NoteItem *big = editor.openLongNote();
        qint64 ignored = 0, ignoredLongest = 0;
        runEventLoopUntil([big] { return hasArrived(big); }, ignored, ignoredLongest);
        auto *view = qobject_cast<ZoomableTextView *>(editor.view.currentTextView());
        find.show(true);
        find.setQuery(c.query);
        find.setReplacement(c.replacement);
        runEventLoopUntil([&find] { return !find.results().isEmpty(); }, ignored, ignoredLongest);
        int changes = 0;
        const QMetaObject::Connection counting = QObject::connect(
                view->document(), &QTextDocument::contentsChange, [&changes] { ++changes; });
        state.ResumeTiming();

        // Each step: the call, then the turns until the bar shows the matches of the new text.
        const auto measure = [&](const std::function<void()> &action, bool matchesAfter) {
            qint64 total = 0, longest = 0;
            const qint64 before = threadCpuNs();
            action();
            total = threadCpuNs() - before;
            longest = total;
            runEventLoopUntil([&] { return !find.isSearchPending() && find.results().isEmpty() != matchesAfter; }, total,
                     longest);
            longestMs = std::max(longestMs, longest / 1e6);
            return std::pair(total / 1e6, longest / 1e6);
        };
        const auto [replaceTotal, replaceLongest] = measure([&find] { find.replaceAll(); }, false);
        replaceMs += replaceTotal;
        replaceLongestMs = std::max(replaceLongestMs, replaceLongest);
        QObject::disconnect(counting);
        edits += changes;
        undoMs += measure([view] { view->undo(); }, true).first;
        redoMs += measure([view] { view->redo(); }, false).first;
    }
    const double n = double(state.iterations());
    state.counters["replace_cpu_ms"] = replaceMs / n;
    state.counters["undo_cpu_ms"] = undoMs / n;
    state.counters["redo_cpu_ms"] = redoMs / n;
    state.counters["longest_turn_cpu_ms"] = longestMs;
    state.counters["replace_longest_turn_cpu_ms"] = replaceLongestMs;
    state.counters["edits"] = edits / n;
}
// Args: the note (0 one long line of records, 1 short lines, 2 one line of emoji, 3 one line of 10 MB,
// 4 a table of 100,000 rows, 5 long lines with Windows line ends), and whether lines wrap.
BENCHMARK(BM_ReplaceAllManyMatches)
        ->ArgsProduct({{0, 1, 2, 3}, {0}})
        ->Args({4, 0})
        ->Args({4, 1})
        ->Args({5, 0})
        ->Args({5, 1})
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2);
#endif
