// The save after undo put megabytes back (all of a note cut, then undone): the text undo put
// back is known only to the editor, and is read out of it for the save. Arg 0: a 100,000-row CSV
// (0) or a 5 MB line of minified JSON (1); arg 1: read at once by the save (0), as a save or quit
// asked for meanwhile does, or a slice per turn first (1), as the autosave does. The time is the
// longest turn's main-thread CPU, from the first read to the save's snapshot taken.
#if __has_include(<QApplication>) && __has_include("Views/Detail/NoteDocumentLayout.h")
#include "Model/ContinuationBlocks.h"
#include "Model/NoteDocument.h"
#include "Model/NoteTextPatch.h"
#include "QuietBenchPlatform.h"
#include "ThreadCpuTime.h"

#include <QCoreApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

QString csvRows(int rows)
{
    QString text;
    for (int row = 0; row < rows; ++row)
        text += QStringLiteral("%1;voce %2;%3,50;attiva\n").arg(row).arg(row % 97).arg(row * 7);
    return text;
}

QString jsonLine(qsizetype size)
{
    return QStringLiteral("{\"id\":7,\"nome\":\"voce\",\"attiva\":true},").repeated(size / 36 + 1).first(size);
}

} // namespace

static void BM_SaveAfterUndoOfBigCut(benchmark::State &state)
{
    const QString text = state.range(0) == 0 ? csvRows(100'000) : jsonLine(5'000'000);
    const bool bySlices = state.range(1) == 1;
    QuietBenchPlatform platform;
    for (auto _ : state) {
        state.PauseTiming();
        NoteDocument document(text, NoteDocument::LineEnding::lf,
                              [&platform](QTextDocument *d) { return platform.makePlainTextLayout(d); });
        // As a note read from its file: saves, and the tracking of edits, start from its text.
        NoteTextPatch saved = document.takeSaveSnapshot();
        document.adoptSavedText(saved.takeText(), document.changeCount());
        {
            QTextCursor cursor(document.textDocument());
            cursor.select(QTextCursor::Document);
            const ContinuationBlocks::SelectionRemoval removal(cursor);
            cursor.removeSelectedText();
        }
        document.textDocument()->undo();
        qint64 longest = 0;
        const auto turn = [&longest](const auto &work) {
            const qint64 start = threadCpuNs();
            work();
            longest = std::max(longest, threadCpuNs() - start);
        };
        if (bySlices) {
            turn([&document] { document.readBackBySlices(); });
            while (document.isPasting())
                turn([] { QCoreApplication::processEvents(); });
        }
        turn([&document] { benchmark::DoNotOptimize(document.takeSaveSnapshot()); });
        state.SetIterationTime(double(longest) / 1e9);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SaveAfterUndoOfBigCut)
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
#endif
