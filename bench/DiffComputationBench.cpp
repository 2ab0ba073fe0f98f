// Main-thread time of starting a comparison of two 32 MiB notes whose documents are built:
// taking the two texts (the work itself runs on the pool and is waited for outside the timing).
// "unedited": the kept texts are current; "edited": an edit made them stale, so the documents
// are read out.
#if __has_include(<QApplication>) && __has_include("Views/Diff/DiffComputation.h")
#include "NoteItem.h"
#include "Views/Diff/DiffComputation.h"

#include <QApplication>
#include <QTextCursor>
#include <QThreadPool>

#include <benchmark/benchmark.h>

namespace {

QString largeText(char seed)
{
    QString text;
    const QString line = QStringLiteral("riga di una nota molto lunga, numero %1 %2\n");
    while (text.size() < 32 * 1024 * 1024)
        text += line.arg(text.size()).arg(QChar(u'a' + seed));
    return text;
}

std::unique_ptr<NoteItem> loadedNote(const QString &name, const QString &text, bool edited)
{
    NoteFileInfo info;
    info.url = name;
    auto note = std::make_unique<NoteItem>(info);
    note->setText(NoteText::fromFileText(text));
    NoteDocument *document = note->document();
    if (edited) {
        QTextCursor cursor(document->textDocument());
        cursor.insertText(QStringLiteral("x"));
    }
    return note;
}

void BM_DiffComputationStart(benchmark::State &state, bool edited)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        state.SkipWithError("needs a QApplication");
        return;
    }
    const auto oldNote = loadedNote(QStringLiteral("/tmp/a.txt"), largeText(0), edited);
    const auto newNote = loadedNote(QStringLiteral("/tmp/b.txt"), largeText(1), edited);
    for (auto _ : state) {
        DiffComputation computation;
        computation.request(oldNote.get(), newNote.get());
        state.PauseTiming();
        computation.cancel();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK_CAPTURE(BM_DiffComputationStart, unedited, false)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_DiffComputationStart, edited, true)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
#endif
