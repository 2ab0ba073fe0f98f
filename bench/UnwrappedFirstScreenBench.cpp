// The first screen of a note of one long line with lines unwrapped, and the screen after a zoom
// step: each shows a screenful of rows of thousands of characters whose shapes nobody has made
// yet (a new font throws every row's away). Through the notes model and the detail view, as in the
// application. Counters: first_screen_turn_cpu_ms (the most CPU of the main thread in one
// event-loop turn from selecting the note until its text is in and the screen settled),
// zoom_turn_cpu_ms (the most in one turn from a zoom step until the screen settled again).
// Built only with the widget library.
#if __has_include(<QApplication>) && __has_include("Views/Detail/ZoomableTextView.h")
#include "LongLineEditor.h"
#include "ThreadCpuTime.h"

#include <QApplication>
#include <benchmark/benchmark.h>

namespace {

// A line of emoji and flags, each a surrogate pair or two and shaped through a fallback font.
QByteArray emojiLine(qsizetype bytes)
{
    const QByteArray piece = QStringLiteral("\U0001F1EE\U0001F1F9\U0001F44D\U0001F3FD x ").toUtf8();
    QByteArray line;
    line.reserve(bytes + piece.size());
    while (line.size() < bytes)
        line += piece;
    return line;
}

// A line of tab-separated fields of a few lengths: each tab goes to the next of the row's stops,
// which Qt works out from the widths of everything before it.
QByteArray tabbedLine(qsizetype bytes)
{
    QByteArray line;
    line.reserve(bytes + 64);
    for (int field = 0; line.size() < bytes; ++field)
        line += (field % 3 == 2 ? QByteArray("descrizione del campo ") : QByteArray("c")) + QByteArray::number(field) + '\t';
    return line;
}

// Runs the event loop until done() and then until a run of quiet turns, keeping the most CPU one
// turn took.
qint64 longestTurnUntilSettled(const std::function<bool()> &done)
{
    qint64 total = 0, longest = 0;
    runEventLoopUntil(done, total, longest);
    int quiet = 0;
    runEventLoopUntil([&] { return ++quiet > 40; }, total, longest);
    return longest;
}

} // namespace

// Arg 0: the line's length in bytes; arg 1: minified JSON (0), emoji (1) or tab-separated fields (2).
static void BM_UnwrappedLongLineFirstScreen(benchmark::State &state)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        state.SkipWithError("needs a QApplication");
        return;
    }
    const qsizetype bytes = state.range(0);
    LongLineFolder folder = state.range(1) == 1   ? LongLineFolder(emojiLine(bytes), false)
                            : state.range(1) == 2 ? LongLineFolder(tabbedLine(bytes), false, QStringLiteral("Enorme.tsv"))
                                                  : LongLineFolder(bytes, false);
    const double size = folder.settings.fontSize();
    double firstScreen = 0, zoom = 0;
    for (auto _ : state) {
        folder.settings.setFontSize(size);
        LongLineEditor editor(folder);
        NoteItem *big = editor.openLongNote();
        firstScreen = std::max(firstScreen, longestTurnUntilSettled([big] { return hasArrived(big); }) / 1e6);
        folder.settings.setFontSize(size + 1);
        zoom = std::max(zoom, longestTurnUntilSettled([] { return true; }) / 1e6);
    }
    folder.settings.setFontSize(size);
    state.counters["first_screen_turn_cpu_ms"] = firstScreen;
    state.counters["zoom_turn_cpu_ms"] = zoom;
}
BENCHMARK(BM_UnwrappedLongLineFirstScreen)
        ->Args({5'000'000, 0})
        ->Args({1'000'000, 1})
        ->Args({1'700'000, 2})
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
#endif
