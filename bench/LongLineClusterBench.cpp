// A character typed at a cut of a one-line note of 5 MB that joins the one before it, so that the
// cut moves: a combining mark after an "e" (one cut moves), and a flag's half typed into a line of
// flags (every flag after it pairs anew: the cuts move as far as the editor follows them). The
// keystroke until the view has painted, as in the other keystroke benchmarks; undone unmeasured.
// Built only with the widget library.
#if __has_include(<QApplication>) && __has_include("Views/Detail/ZoomableTextView.h")
#include "Model/NoteDocument.h"
#include "Views/Detail/ZoomableTextView.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextDocumentLayout>
#include <QTextBlock>
#include <benchmark/benchmark.h>
#include <memory>

// Arg 0: a mark after an "e" that ends every block; 1: a regional indicator in a line of flags.
static void BM_LongLineKeystrokeJoiningAcrossACut(benchmark::State &state)
{
    const bool flags = state.range(0) == 1;
    QString line;
    line.reserve(5'000'000 + 4096);
    const QString piece = flags ? QStringLiteral("🇮🇹") : QString(4095, u'x') + u'e';
    while (line.size() < 5'000'000)
        line += piece;
    const QString typed = flags ? QStringLiteral("🇮") : QStringLiteral("\u0301");
    auto document = std::make_unique<NoteDocument>(line, NoteDocument::LineEnding::lf,
                                                   [](QTextDocument *d) { return new QPlainTextDocumentLayout(d); });
    ZoomableTextView view(document->textDocument());
    view.resize(900, 640);
    view.show();
    QApplication::processEvents();
    // At the start of a block in the middle of the line, on screen.
    const int cut = document->textDocument()->findBlock(int(line.size() / 2)).position();
    for (auto _ : state) {
        state.PauseTiming();
        QTextCursor cursor = view.textCursor();
        cursor.setPosition(cut);
        view.setTextCursor(cursor);
        view.centerCursor();
        QApplication::processEvents();
        state.ResumeTiming();
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, typed);
        QApplication::sendEvent(&view, &press);
        QApplication::processEvents();
        view.viewport()->repaint();
        state.PauseTiming();
        document->textDocument()->undo();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LongLineKeystrokeJoiningAcrossACut)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
#endif
