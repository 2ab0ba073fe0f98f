// A key typed into a note of 300,000 short lines (20 MB), as the user feels it: the main thread's
// CPU from the key's press until the view has painted it. The key goes into the first line, a
// line in the middle, or the widest line (the one line a few characters longer than the rest),
// with lines wrapped or not, and either right after the note is shown or once every line has been
// laid out (as after scrolling through the whole note). Keys alternate between a letter and Backspace, so that the line
// grows and shrinks back and the text stays the same from one run to the next. Built only with
// the widget library.
#if __has_include(<QApplication>) && __has_include("Views/Detail/ZoomableTextView.h")
#include "ThreadCpuTime.h"
#include "Model/NoteDocument.h"
#include "Views/Detail/NoteDocumentLayout.h"
#include "Views/Detail/ZoomableTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QKeyEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <benchmark/benchmark.h>
#include <array>
#include <memory>

namespace {

constexpr int lineCount = 300'000;
constexpr int widestLine = 200'000;

const QString &manyLines()
{
    static const QString text = [] {
        QString built;
        built.reserve(lineCount * 72);
        for (int i = 0; i < lineCount; ++i) {
            built += QStringLiteral("Una riga di appunti, abbastanza lunga da somigliare a un testo %1").arg(i, 6, 10, QLatin1Char('0'));
            if (i == widestLine)
                built += QStringLiteral(" e più lunga");
            built += QLatin1Char('\n');
        }
        return built;
    }();
    return text;
}

void press(ZoomableTextView &view, int key, const QString &text)
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(&view, &event);
}

} // namespace

// Arg 0: lines wrapped (1) or not (0); arg 1: the line typed into: 0 the first, 1 one in the
// middle, 2 the widest; arg 2: every line laid out before (1) or only those shown (0). The time
// is the main thread's CPU per key.
static void typeInManyLines(benchmark::State &state)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        state.SkipWithError("needs a QApplication");
        return;
    }
    const bool wrap = state.range(0) != 0;
    const int line = std::array{0, lineCount / 2 - 7, widestLine}[state.range(1)];
    NoteDocument document(manyLines(), NoteDocument::LineEnding::lf,
                          [](QTextDocument *document) { return new NoteDocumentLayout(document); });
    ZoomableTextView view(document.textDocument());
    view.applyWrap(wrap);
    view.resize(900, 640);
    view.show();
    QApplication::processEvents();
    if (state.range(2) != 0) {
        QAbstractTextDocumentLayout *layout = document.textDocument()->documentLayout();
        for (QTextBlock block = document.textDocument()->begin(); block.isValid(); block = block.next())
            (void)layout->blockBoundingRect(block);
        QApplication::processEvents();
    }
    QTextCursor cursor(document.textDocument()->findBlockByNumber(line));
    cursor.movePosition(QTextCursor::EndOfBlock);
    view.setTextCursor(cursor);
    view.ensureCursorVisible();
    QApplication::processEvents();
    // One key of each kind first: the layout of the rows now on screen is not the key's.
    press(view, Qt::Key_X, QStringLiteral("x"));
    press(view, Qt::Key_Backspace, QString());
    view.viewport()->repaint();
    QApplication::processEvents();

    bool letter = true;
    for (auto _ : state) {
        const qint64 start = threadCpuNs();
        if (letter)
            press(view, Qt::Key_X, QStringLiteral("x"));
        else
            press(view, Qt::Key_Backspace, QString());
        view.viewport()->repaint();
        QApplication::processEvents();
        state.SetIterationTime((threadCpuNs() - start) / 1e9);
        letter = !letter;
    }
}
BENCHMARK(typeInManyLines)
        ->ArgsProduct({{0, 1}, {0, 1, 2}, {0, 1}})
        ->ArgNames({"wrap", "line", "all_laid_out"})
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond)
        ->Iterations(40);

#endif
