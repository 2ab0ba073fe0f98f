// A 32 MiB note, the largest the store reads: loading its text into a document, reloading it,
// reading it back for a save, and one keystroke in the middle of it.
#include "Model/NoteDocument.h"
#include "ThreadCpuTime.h"

#include <QCoreApplication>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <benchmark/benchmark.h>

namespace {

// About 32 MiB of UTF-8 in lines of 64 characters, CRLF line ends, with the characters the
// plain-text export would alter.
QString largeFileText()
{
    const QString line = QStringLiteral("Una riga di appunti con caff\u00E8,\u00A0spazi e \u2028 separatori %1\r\n");
    QString text;
    text.reserve(33'554'432);
    for (int i = 0; text.size() < 33'554'432 - 128; ++i)
        text += line.arg(i, 8, 10, QLatin1Char('0'));
    return text;
}

const QString &fileText()
{
    static const QString text = largeFileText();
    return text;
}

} // namespace

static void BM_NoteDocumentLoad32MiB(benchmark::State &state)
{
    const QString &text = fileText();
    for (auto _ : state) {
        NoteDocument document(text);
        benchmark::DoNotOptimize(document.length());
    }
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_NoteDocumentLoad32MiB)->Unit(benchmark::kMillisecond);

// A reload from disk: the time the call holds its caller (the turn that takes the new text), and
// in longest_turn_ms the main thread's CPU in the longest turn after it until the text is all in.
static void BM_NoteDocumentReplaceAll32MiB(benchmark::State &state)
{
    const QString &text = fileText();
    NoteDocument document(text);
    qint64 longestTurn = 0;
    for (auto _ : state) {
        document.replaceAll(text);
        state.PauseTiming();
        while (!document.isComplete()) {
            const qint64 start = threadCpuNs();
            QCoreApplication::processEvents();
            longestTurn = std::max(longestTurn, threadCpuNs() - start);
        }
        state.ResumeTiming();
    }
    state.counters["longest_turn_ms"] = double(longestTurn) / 1e6;
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_NoteDocumentReplaceAll32MiB)->Unit(benchmark::kMillisecond);

// Arg 0 reads the text as the document holds it, arg 1 as it is saved (CRLF put back).
static void BM_NoteDocumentReadBack32MiB(benchmark::State &state)
{
    const NoteDocument document(fileText());
    const bool forSave = state.range(0) == 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(forSave ? document.textForSave() : document.text());
    state.SetBytesProcessed(state.iterations() * fileText().size() * 2);
}
BENCHMARK(BM_NoteDocumentReadBack32MiB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

static void BM_NoteDocumentKeystroke32MiB(benchmark::State &state)
{
    NoteDocument document(fileText());
    QTextCursor cursor(document.textDocument());
    const int middle = int(document.length() / 2);
    for (auto _ : state) {
        cursor.setPosition(middle);
        cursor.insertText(QStringLiteral("x"));
        benchmark::DoNotOptimize(document.length());
    }
}
BENCHMARK(BM_NoteDocumentKeystroke32MiB)->Unit(benchmark::kMicrosecond);
