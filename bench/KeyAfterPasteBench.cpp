// The first key after a paste of a long text copied within the program, before the save after it:
// the note keeps track of the pasted text to save it without reading it back, and the key's edit
// must not copy it. Arg 0 is the paste's size in bytes, arg 1 where the key goes: 0 after the
// paste, 1 inside it, 2 Backspace at its end, 3 a selection over its end typed over. The time is
// the main thread's CPU for the key alone, the editor's own layout hearing of it.
#include "Model/ContinuationBlocks.h"
#include "Model/NoteDocument.h"
#include "Model/NoteText.h"
#include "Model/NoteTextPatch.h"
#include "QuietBenchPlatform.h"
#include "ThreadCpuTime.h"

#include <QTextCursor>
#include <QTextDocument>
#include <benchmark/benchmark.h>

namespace {

// One line of JSON, as minified files are.
QString oneLine(qsizetype size)
{
    return QStringLiteral("{\"id\":7,\"nome\":\"voce\",\"attiva\":true},").repeated(size / 36 + 1).first(size);
}

} // namespace

static void BM_KeyAfterPaste(benchmark::State &state)
{
    // Held elsewhere too, as the clipboard's copy holds it.
    const QString clipboard = oneLine(state.range(0));
    const int where = int(state.range(1));
    QuietBenchPlatform platform;
    for (auto _ : state) {
        state.PauseTiming();
        NoteDocument document(QStringLiteral("piccola nota\n"), NoteDocument::LineEnding::lf,
                              [&platform](QTextDocument *d) { return platform.makePlainTextLayout(d); });
        // As a note read from its file: saves, and the tracking of edits, start from its text.
        NoteTextPatch saved = document.takeSaveSnapshot();
        const quint64 snapshot = document.changeCount();
        document.adoptSavedText(saved.takeText(), snapshot);
        QTextCursor cursor(document.textDocument());
        cursor.movePosition(QTextCursor::End);
        ContinuationBlocks::insertPasted(cursor, clipboard);
        if (where == 1)
            cursor.movePosition(QTextCursor::PreviousCharacter, QTextCursor::MoveAnchor, 3);
        if (where == 3) {
            cursor.movePosition(QTextCursor::PreviousCharacter, QTextCursor::MoveAnchor, 3);
            cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        }
        const qint64 start = threadCpuNs();
        if (where == 2)
            cursor.deletePreviousChar();
        else
            cursor.insertText(QStringLiteral("x"));
        const qint64 spent = threadCpuNs() - start;
        state.SetIterationTime(double(spent) / 1e9);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_KeyAfterPaste)
    ->ArgsProduct({{5'000'000, 33'554'432}, {0, 1, 2, 3}})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);
