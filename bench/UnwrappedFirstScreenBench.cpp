// The first screen of a note of one long line with lines unwrapped, and the screen after a zoom
// step: each shows a screenful of rows of thousands of characters whose shapes nobody has made
// yet (a new font throws every row's away). Through the notes model and the detail view, as in the
// application. Counters: first_screen_turn_cpu_ms (the most CPU of the main thread in one
// event-loop turn from selecting the note until its text is in and the screen settled),
// zoom_turn_cpu_ms (the most in one turn from a zoom step until the screen settled again),
// ctrl_end_turn_cpu_ms and end_key_turn_cpu_ms (the most in one turn after Ctrl+End, and after
// Home, End and a letter typed there).
// Built only with the widget library.
#if __has_include(<QApplication>) && __has_include("Views/Detail/ZoomableTextView.h")
#include "LongLineEditor.h"
#include "ThreadCpuTime.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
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

// About size bytes of Arabic and Hebrew sentences with Latin words and digits among them.
QByteArray rightToLeftLine(qsizetype bytes)
{
    const QByteArray sentence = QStringLiteral("\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 "
                                               "\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD abc 123 ").toUtf8();
    QByteArray line;
    line.reserve(bytes + sentence.size());
    while (line.size() < bytes)
        line += sentence;
    return line;
}

// About size bytes of Hebrew and Arabic words and groups of digits picked at random, no Latin:
// every group of digits is a left-to-right run of its own amid right-to-left words.
QByteArray rightToLeftWords(qsizetype bytes)
{
    const QStringList words = {QStringLiteral("\u05E9\u05DC\u05D5\u05DD"), QStringLiteral("\u05E2\u05D5\u05DC\u05DD"),
                               QStringLiteral("\u0645\u0631\u062D\u0628\u0627"),
                               QStringLiteral("\u0628\u0627\u0644\u0639\u0627\u0644\u0645"), QStringLiteral("123"),
                               QStringLiteral("4567"), QStringLiteral("\u05E1\u05E4\u05E8"),
                               QStringLiteral("\u0643\u062A\u0627\u0628"), QStringLiteral("2026")};
    QByteArray line;
    line.reserve(bytes + 32);
    // A fixed generator: the same line in every run.
    quint32 state = 27;
    while (line.size() < bytes) {
        state = state * 1664525u + 1013904223u;
        line += (words[int((state >> 16) % quint32(words.size()))] + u' ').toUtf8();
    }
    return line;
}

void press(QWidget *view, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString &text = {})
{
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(view, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
    QApplication::sendEvent(view, &up);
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

// Arg 0: the line's length in bytes; arg 1: minified JSON (0), emoji (1), tab-separated fields (2)
// right to left sentences with Latin words (3), right-to-left words and digits at random (4), or
// nested brackets (5).
static void BM_UnwrappedLongLineFirstScreen(benchmark::State &state)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        state.SkipWithError("needs a QApplication");
        return;
    }
    const qsizetype bytes = state.range(0);
    LongLineFolder folder = state.range(1) == 1   ? LongLineFolder(emojiLine(bytes), false)
                            : state.range(1) == 2 ? LongLineFolder(tabbedLine(bytes), false, QStringLiteral("Enorme.tsv"))
                            : state.range(1) == 3 ? LongLineFolder(rightToLeftLine(bytes), false)
                            : state.range(1) == 4 ? LongLineFolder(rightToLeftWords(bytes), false)
                            : state.range(1) == 5 ? LongLineFolder(QByteArray(bytes / 2, '[') + '1' + QByteArray(bytes / 2, ']'), false)
                                                  : LongLineFolder(bytes, false);
    const double size = folder.settings.fontSize();
    double firstScreen = 0, zoom = 0, ctrlEnd = 0, endKey = 0;
    for (auto _ : state) {
        folder.settings.setFontSize(size);
        LongLineEditor editor(folder);
        NoteItem *big = editor.openLongNote();
        firstScreen = std::max(firstScreen, longestTurnUntilSettled([big] { return hasArrived(big); }) / 1e6);
        folder.settings.setFontSize(size + 1);
        zoom = std::max(zoom, longestTurnUntilSettled([] { return true; }) / 1e6);
        QPlainTextEdit *text = editor.view.currentTextView();
        press(text, Qt::Key_End, Qt::ControlModifier);
        ctrlEnd = std::max(ctrlEnd, longestTurnUntilSettled([] { return true; }) / 1e6);
        press(text, Qt::Key_Home);
        longestTurnUntilSettled([] { return true; });
        press(text, Qt::Key_End);
        press(text, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        endKey = std::max(endKey, longestTurnUntilSettled([] { return true; }) / 1e6);
    }
    folder.settings.setFontSize(size);
    state.counters["first_screen_turn_cpu_ms"] = firstScreen;
    state.counters["zoom_turn_cpu_ms"] = zoom;
    state.counters["ctrl_end_turn_cpu_ms"] = ctrlEnd;
    state.counters["end_key_turn_cpu_ms"] = endKey;
}
BENCHMARK(BM_UnwrappedLongLineFirstScreen)
        ->Args({5'000'000, 0})
        ->Args({1'000'000, 1})
        ->Args({1'700'000, 2})
        ->Args({1'000'000, 3})
        ->Args({1'000'000, 4})
        ->Args({200'000, 5})
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
#endif
