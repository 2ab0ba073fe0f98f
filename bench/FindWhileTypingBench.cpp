// Keys typed into a note of one long line (minified JSON) with the find bar open on a word the
// line holds many times, the text all there: each key goes in through the editor, the event loop
// runs once, and the next key follows at once, as when a key is held; then the loop runs until
// the highlights are back. Through the notes model and the detail view, as in the application.
// Counters: per_key_cpu_ms (the main thread's CPU per key, its turn of the event loop included),
// longest_turn_cpu_ms (the most CPU in one turn until the matches are shown again),
// open_turn_cpu_ms (with the bar open: the most CPU in one turn from opening the bar and typing
// the query, the first search of the note, until its matches are shown). Built only with the
// widget library.
#if __has_include(<QApplication>) && __has_include("Views/Detail/ZoomableTextView.h")
#include "LongLineEditor.h"
#include "ThreadCpuTime.h"
#include "Model/NoteDocument.h"
#include "Views/Detail/ZoomableTextView.h"

#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTextCursor>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <functional>

namespace {

// Runs the event loop until done(), giving the most CPU one turn took.
qint64 runUntil(const std::function<bool()> &done)
{
    qint64 total = 0, longest = 0;
    runEventLoopUntil(done, total, longest);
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
    LongLineFolder folder(state.range(0), false);
    constexpr int keyCount = 12;
    double perKey = 0, longestTurn = 0, openTurn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        LongLineEditor editor(folder);
        FindController &find = editor.find;
        NoteItem *big = editor.openLongNote();
        runUntil([big] { return hasArrived(big); });
        auto *text = qobject_cast<ZoomableTextView *>(editor.view.currentTextView());
        if (state.range(1) == 1) {
            const qint64 before = threadCpuNs();
            find.show(false);
            find.setQuery(QStringLiteral("attiva"));
            const qint64 opening = threadCpuNs() - before;
            const qint64 longest = std::max(opening, runUntil([&find] { return !find.results().isEmpty(); }));
            openTurn = std::max(openTurn, longest / 1e6);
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
    if (state.range(1) == 1)
        state.counters["open_turn_cpu_ms"] = openTurn;
}
BENCHMARK(BM_FindBarOpenWhileTypingInLongLine)
        ->Args({5'000'000, 0})
        ->Args({5'000'000, 1})
        ->Args({33'554'432, 0})
        ->Args({33'554'432, 1})
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2);

namespace {

// A query typed a key at a time into the find bar over a note of the one line given, then the
// next match chosen a few times (Enter), each until the view has painted. Counters:
// per_key_cpu_ms and longest_key_cpu_ms (the main thread's CPU from a key until painted),
// per_step_cpu_ms and longest_step_cpu_ms (the same for a step to the next match),
// per_blink_cpu_ms (a blink of the caret beside the current match then).
void typeQueryOverLongLine(benchmark::State &state, const QByteArray &line, bool wrapLines, const QString &query)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        state.SkipWithError("needs a QApplication");
        return;
    }
    LongLineFolder folder(line, wrapLines);
    constexpr int stepCount = 8;
    constexpr int blinkCount = 20;
    double perKey = 0, longestKey = 0, perStep = 0, longestStep = 0, perBlink = 0;
    for (auto _ : state) {
        state.PauseTiming();
        LongLineEditor editor(folder);
        FindController &find = editor.find;
        NoteItem *big = editor.openLongNote();
        auto *text = qobject_cast<ZoomableTextView *>(editor.view.currentTextView());
        runUntil([big, text] { return hasArrived(big) && text->layers()->syntaxWindow().has_value(); });
        find.show(false);
        QApplication::processEvents();
        state.ResumeTiming();

        qint64 total = 0, longest = 0;
        for (qsizetype typed = 1; typed <= query.size(); ++typed) {
            const qint64 before = threadCpuNs();
            find.setQuery(query.left(typed));
            QApplication::processEvents();
            text->viewport()->repaint();
            const qint64 spent = threadCpuNs() - before;
            // Matches found on the worker arrive a few turns later, and are painted then.
            qint64 arriving = 0, longestArriving = 0;
            runEventLoopUntil([&find] { return !find.isSearchPending(); }, arriving, longestArriving);
            const qint64 painting = threadCpuNs();
            text->viewport()->repaint();
            const qint64 painted = threadCpuNs() - painting;
            total += spent + arriving + painted;
            longest = std::max({longest, spent, longestArriving + painted});
        }
        qint64 steps = 0;
        for (int i = 0; i < stepCount; ++i) {
            const qint64 before = threadCpuNs();
            find.step(1);
            QApplication::processEvents();
            text->viewport()->repaint();
            const qint64 spent = threadCpuNs() - before;
            steps += spent;
            longestStep = std::max(longestStep, spent / 1e6);
        }
        // The caret blinking right after the current match, no longer selected (as after an arrow
        // key): the caret's rectangle repainted, as Qt's timer does.
        QTextCursor caret = text->textCursor();
        caret.clearSelection();
        text->setTextCursor(caret);
        QApplication::processEvents();
        text->viewport()->repaint();
        qint64 blinks = 0;
        for (int i = 0; i < blinkCount; ++i) {
            const qint64 before = threadCpuNs();
            text->viewport()->repaint(text->cursorRect().adjusted(-2, -2, 2, 2));
            blinks += threadCpuNs() - before;
        }
        perKey += total / 1e6 / double(query.size());
        longestKey = std::max(longestKey, longest / 1e6);
        perStep += steps / 1e6 / stepCount;
        perBlink += blinks / 1e6 / blinkCount;
    }
    state.counters["per_key_cpu_ms"] = perKey / double(state.iterations());
    state.counters["longest_key_cpu_ms"] = longestKey;
    state.counters["per_step_cpu_ms"] = perStep / double(state.iterations());
    state.counters["longest_step_cpu_ms"] = longestStep;
    state.counters["per_blink_cpu_ms"] = perBlink / double(state.iterations());
}

// About size bytes of emoji as people write them: faces, families joined by zero-width joiners,
// flags, skin tones, with a Latin letter now and then, in an order that repeats nowhere nearby.
QByteArray emojiLine(qsizetype size)
{
    static const char *const pieces[] = {"\U0001F600", "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466",
                                         "\U0001F1EB\U0001F1F7", "\u00E9", "\U0001F3F3\uFE0F\u200D\U0001F308",
                                         "x", "\U0001F1EE\U0001F1F9", "\U0001F44D\U0001F3FD"};
    QByteArray text;
    text.reserve(size + 32);
    quint32 state = 27;
    while (text.size() < size) {
        state = state * 1664525u + 1013904223u;
        text += pieces[(state >> 24) % 8];
    }
    return text;
}

// About size bytes of Arabic and Hebrew sentences with a few Latin letters and digits among them.
QByteArray rightToLeftLine(qsizetype size)
{
    const QByteArray sentence = "\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 "
                                "\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD abc 123 ";
    QByteArray text;
    text.reserve(size + sentence.size());
    while (text.size() < size)
        text += sentence;
    return text;
}

} // namespace

// Over a coloured note of one line of 900 KB (minified JSON, each record numbered). Arg 0: lines
// wrapped (1) or not (0).
static void BM_FindQueryTypedOverColouredLongLine(benchmark::State &state)
{
    typeQueryOverLongLine(state, numberedRecordsJSON(900'000), state.range(0) == 1, QStringLiteral("voce numero 1"));
}
BENCHMARK(BM_FindQueryTypedOverColouredLongLine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// Over a line of 1 MB of emoji (arg 0) or of right-to-left text (arg 1), lines unwrapped: where a
// match sits in such a row is worked out through the shapes and the order of the whole row.
static void BM_FindQueryTypedOverUnwrappedScriptLine(benchmark::State &state)
{
    if (state.range(0) == 0)
        typeQueryOverLongLine(state, emojiLine(1'000'000), false, QStringLiteral("x\u00E9"));
    else
        typeQueryOverLongLine(state, rightToLeftLine(1'000'000), false, QStringLiteral("abc 123"));
}
BENCHMARK(BM_FindQueryTypedOverUnwrappedScriptLine)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
#endif
