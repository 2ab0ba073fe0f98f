// Ctrl+Z after a few letters typed in the middle of a note of one long line, through the notes
// model and the detail view as in the application: the main thread's CPU from the key until the
// view has painted. The letters are typed, and saved, unmeasured. Built only with the widget library.
#if __has_include(<QApplication>) && __has_include("Views/Detail/ZoomableTextView.h")
#include "LongLineEditor.h"
#include "ThreadCpuTime.h"
#include "Model/NoteDocument.h"
#include "Views/Detail/ZoomableTextView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTextDocument>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

QByteArray emojiLine(qsizetype bytes)
{
    QByteArray line;
    const QByteArray piece = QStringLiteral("😀👍🏽🇮🇹 ").toUtf8();
    line.reserve(bytes + piece.size());
    while (line.size() < bytes)
        line += piece;
    return line;
}

void sendKey(QWidget *to, Qt::Key key, Qt::KeyboardModifiers modifiers, const QString &text = {})
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(to, &press);
}

} // namespace

// Arg 0: a 5 MB line of minified JSON (0) or a 1 MB line of emoji and flags (1); arg 1: lines
// wrapped (1) or not (0).
static void BM_UndoInLongLine(benchmark::State &state)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        state.SkipWithError("needs a QApplication");
        return;
    }
    const bool wrap = state.range(1) == 1;
    LongLineFolder folder = state.range(0) == 0 ? LongLineFolder(5'000'000, wrap) : LongLineFolder(emojiLine(1'000'000), wrap);
    LongLineEditor editor(folder);
    NoteItem *big = editor.openLongNote();
    while (!big->builtDocument() || !big->builtDocument()->isComplete())
        QApplication::processEvents();
    auto *text = qobject_cast<ZoomableTextView *>(editor.view.currentTextView());
    QTextDocument *document = big->builtDocument()->textDocument();
    QTextCursor middle = text->textCursor();
    middle.setPosition(document->characterCount() / 2);
    if (middle.position() > 0 && document->characterAt(middle.position()).isLowSurrogate())
        middle.setPosition(middle.position() + 1);
    text->setTextCursor(middle);
    text->centerCursor();
    QApplication::processEvents();
    for (auto _ : state) {
        state.PauseTiming();
        for (const QChar c : u"abc")
            sendKey(text, Qt::Key(c.unicode()), Qt::NoModifier, QString(c));
        QApplication::processEvents();
        text->viewport()->repaint();
        state.ResumeTiming();
        const qint64 cpu = threadCpuNs();
        sendKey(text, Qt::Key_Z, Qt::ControlModifier);
        QApplication::processEvents();
        text->viewport()->repaint();
        state.SetIterationTime(double(threadCpuNs() - cpu) / 1e9);
    }
}
BENCHMARK(BM_UndoInLongLine)
        ->Args({0, 0})
        ->Args({0, 1})
        ->Args({1, 0})
        ->Args({1, 1})
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(5);

namespace {

QByteArray csvRows(int rows)
{
    QByteArray text;
    for (int row = 0; row < rows; ++row)
        text += QByteArray::number(row) + ";2026-01-01;articolo " + QByteArray::number(row % 97) + ";12,50\n";
    return text;
}

// Runs the event loop until the note's long step is done; the longest turn's wall time, in ms.
double longestTurn(NoteDocument *note)
{
    double longest = 0;
    while (note->isPasting()) {
        QElapsedTimer turn;
        turn.start();
        QApplication::processEvents();
        longest = std::max(longest, double(turn.nsecsElapsed()) / 1e6);
    }
    return longest;
}

} // namespace

// Select all, cut, undo and redo of a whole note: the longest turn of each (the first turn holds
// the command itself). Arg 0: 100,000 rows of CSV (0) or a 5 MB line of minified JSON (1).
static void BM_CutUndoRedoOfAWholeNote(benchmark::State &state)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        state.SkipWithError("needs a QApplication");
        return;
    }
    LongLineFolder folder = state.range(0) == 0 ? LongLineFolder(csvRows(100'000), true) : LongLineFolder(5'000'000, true);
    LongLineEditor editor(folder);
    NoteItem *big = editor.openLongNote();
    while (!big->builtDocument() || !big->builtDocument()->isComplete())
        QApplication::processEvents();
    auto *text = qobject_cast<ZoomableTextView *>(editor.view.currentTextView());
    NoteDocument *note = big->builtDocument();
    double cut = 0, undo = 0, redo = 0;
    for (auto _ : state) {
        const auto command = [&](const auto &run) {
            QElapsedTimer first;
            first.start();
            run();
            const double firstTurn = double(first.nsecsElapsed()) / 1e6;
            return std::max(firstTurn, longestTurn(note));
        };
        text->selectAll();
        cut = std::max(cut, command([&] { sendKey(text, Qt::Key_X, Qt::ControlModifier); }));
        undo = std::max(undo, command([&] { sendKey(text, Qt::Key_Z, Qt::ControlModifier); }));
        redo = std::max(redo, command([&] { sendKey(text, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); }));
        state.PauseTiming();
        command([&] { sendKey(text, Qt::Key_Z, Qt::ControlModifier); });
        state.ResumeTiming();
    }
    state.counters["cut_ms"] = cut;
    state.counters["undo_ms"] = undo;
    state.counters["redo_ms"] = redo;
}
BENCHMARK(BM_CutUndoRedoOfAWholeNote)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

namespace {

QByteArray shortLines(qsizetype size)
{
    const QByteArray line = "riga di testo numero uno\n";
    return line.repeated(size / line.size());
}

} // namespace

// A letter typed over the whole of a 32 MiB note, then the undo and the redo of the removal that
// letter made: the main thread's CPU of each in total, until the text is back and read for the
// next save, and the most one turn took. Arg 0: 32 MiB of short lines, wrapped (0), or a line of
// minified JSON, unwrapped, of 32 MiB (1) or 5 MB (2); 4 MiB of short lines (3), quicker to run.
static void BM_UndoRedoOfALetterOverEverything(benchmark::State &state)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        state.SkipWithError("needs a QApplication");
        return;
    }
    const qsizetype size = state.range(0) == 2 ? 5'000'000 : state.range(0) == 3 ? 4'194'304 : 33'554'432;
    LongLineFolder folder = state.range(0) == 0 || state.range(0) == 3 ? LongLineFolder(shortLines(size), true, QStringLiteral("Enorme.txt"))
                                                : LongLineFolder(size, false);
    LongLineEditor editor(folder);
    NoteItem *big = editor.openLongNote();
    while (!hasArrived(big))
        QApplication::processEvents();
    auto *text = qobject_cast<ZoomableTextView *>(editor.view.currentTextView());
    NoteDocument *note = big->builtDocument();
    qint64 undoTotal = 0, undoLongest = 0, redoTotal = 0, redoLongest = 0;
    // The command's own turn, then every turn until the step is replayed and read back for a save.
    const auto command = [&](Qt::KeyboardModifiers modifiers, qint64 &total, qint64 &longest) {
        const qint64 start = threadCpuNs();
        sendKey(text, Qt::Key_Z, modifiers);
        total += threadCpuNs() - start;
        longest = std::max(longest, threadCpuNs() - start);
        runEventLoopUntil([note] { return !note->isPasting(); }, total, longest);
        const qint64 read = threadCpuNs();
        if (note->readBackBySlices()) {
            total += threadCpuNs() - read;
            runEventLoopUntil([note] { return !note->isPasting(); }, total, longest);
        }
    };
    for (auto _ : state) {
        text->selectAll();
        sendKey(text, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
        while (note->isPasting() || note->length() != 1)
            QApplication::processEvents();
        sendKey(text, Qt::Key_Z, Qt::ControlModifier);
        QApplication::processEvents();
        command(Qt::ControlModifier, undoTotal, undoLongest);
        command(Qt::ControlModifier | Qt::ShiftModifier, redoTotal, redoLongest);
        state.SetIterationTime(double(undoTotal + redoTotal) / 1e9);
        // Back to the whole text for the next run, unmeasured.
        state.PauseTiming();
        qint64 unmeasured = 0;
        command(Qt::ControlModifier, unmeasured, unmeasured);
        state.ResumeTiming();
    }
    state.counters["undo_ms"] = double(undoTotal) / 1e6 / double(state.iterations());
    state.counters["redo_ms"] = double(redoTotal) / 1e6 / double(state.iterations());
    state.counters["undo_turn_ms"] = double(undoLongest) / 1e6;
    state.counters["redo_turn_ms"] = double(redoLongest) / 1e6;
}
BENCHMARK(BM_UndoRedoOfALetterOverEverything)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
#endif
