// What users feel of the note file store: loading a notes folder of 10,000 notes in 50 folders
// (listing, then reading every note) and opening and saving one note of the largest size read.
// The generated folders stay in QUILLORY_BENCH_NOTES (default: <temp>/quillory-bench-notes) so
// that the same files can be timed with find and cat.
#include "QuilloryCore/Files/NoteFileStore.h"
#if __has_include("NotesStore.h")
#include "Model/NoteText.h"
#include "Model/NotesStore.h"
#include "QuilloryCore/Text/NoteSnippet.h"
#endif

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <benchmark/benchmark.h>

namespace {

constexpr int folderCount = 50;
constexpr int notesPerFolder = 200;

QString benchRoot()
{
    return qEnvironmentVariable("QUILLORY_BENCH_NOTES", QDir::tempPath() + QStringLiteral("/quillory-bench-notes"));
}

QByteArray noteBody(int index)
{
    QByteArray body = "# Nota " + QByteArray::number(index) + "\n\n";
    while (body.size() < 1500)
        body += "Perché la città è più bella di sera? Un elenco di cose da fare, con caffè. ";
    return body;
}

// 10,000 notes: 50 folders of 200 notes each.
const QString &manyNotesFolder()
{
    static const QString path = [] {
        const QString root = benchRoot() + QStringLiteral("/many");
        if (!QFileInfo::exists(root + QStringLiteral("/.complete"))) {
            QDir(root).removeRecursively();
            for (int folder = 0; folder < folderCount; ++folder) {
                const QString directory = root + QStringLiteral("/Cartella %1").arg(folder);
                QDir().mkpath(directory);
                for (int note = 0; note < notesPerFolder; ++note) {
                    QFile file(directory + QStringLiteral("/Nota %1.md").arg(note));
                    if (file.open(QIODevice::WriteOnly))
                        file.write(noteBody(folder * notesPerFolder + note));
                }
            }
            QFile(root + QStringLiteral("/.complete")).open(QIODevice::WriteOnly);
        }
        return root;
    }();
    return path;
}

QString largeText()
{
    QByteArray line = "Una riga di testo con qualche lettera accentata: è, à, ù; e un numero: 1234567890.\n";
    QByteArray bytes;
    bytes.reserve(NoteFileStore::maxReadableBytes);
    while (bytes.size() + line.size() <= NoteFileStore::maxReadableBytes)
        bytes += line;
    bytes += QByteArray(NoteFileStore::maxReadableBytes - bytes.size(), 'x');
    return QString::fromUtf8(bytes);
}

// One note of exactly the largest readable size.
const QString &largeNote()
{
    static const QString path = [] {
        const QString root = benchRoot() + QStringLiteral("/large");
        const QString file = root + QStringLiteral("/Grande.md");
        if (QFileInfo(file).size() != NoteFileStore::maxReadableBytes) {
            QDir().mkpath(root);
            QFile out(file);
            if (out.open(QIODevice::WriteOnly))
                out.write(largeText().toUtf8());
        }
        return file;
    }();
    return path;
}

void BM_ListNotes(benchmark::State &state)
{
    const NoteFileStore store(manyNotesFolder());
    for (auto _ : state) {
        const auto notes = store.listNotes();
        if (!notes || notes->size() != folderCount * notesPerFolder)
            state.SkipWithError("listing failed");
        benchmark::DoNotOptimize(notes);
    }
}
BENCHMARK(BM_ListNotes)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ListAndReadAllNotes(benchmark::State &state)
{
    const NoteFileStore store(manyNotesFolder());
    for (auto _ : state) {
        const auto notes = store.listNotes();
        qint64 characters = 0;
        for (const NoteFileInfo &note : *notes)
            characters += store.read(note.url)->size();
        benchmark::DoNotOptimize(characters);
    }
}
BENCHMARK(BM_ListAndReadAllNotes)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReadLargestNote(benchmark::State &state)
{
    const NoteFileStore store(QFileInfo(largeNote()).path());
    for (auto _ : state) {
        const auto text = store.read(largeNote());
        if (!text)
            state.SkipWithError("read failed");
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(state.iterations() * NoteFileStore::maxReadableBytes);
}
BENCHMARK(BM_ReadLargestNote)->Unit(benchmark::kMillisecond)->UseRealTime();

#if __has_include("NotesStore.h")
// What the reading thread does for a note of the largest size shown before it was read: its
// first lines as soon as read, then the whole text read, decoded and made the note's kept text
// with its snippet. Counter: head_ms, until the first lines are ready.
void BM_ReadLargestNoteForDisplay(benchmark::State &state)
{
    const NoteFileStore store(QFileInfo(largeNote()).path());
    double head = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        auto contents = store.readContents(largeNote(), [&](const QString &headText, const NoteFileStamp &) {
            benchmark::DoNotOptimize(NoteText::fromFileText(headText));
            head += clock.nsecsElapsed() / 1e6;
        });
        if (!contents) {
            state.SkipWithError("read failed");
            break;
        }
        const QString snippet = NoteSnippet::make(contents->text, NotesStore::snippetLimit);
        const NoteText text = NoteText::fromFileText(std::move(contents->text));
        benchmark::DoNotOptimize(snippet);
        benchmark::DoNotOptimize(text);
    }
    state.counters["head_ms"] = head / double(state.iterations());
    state.SetBytesProcessed(state.iterations() * NoteFileStore::maxReadableBytes);
}
BENCHMARK(BM_ReadLargestNoteForDisplay)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

void BM_WriteLargestNote(benchmark::State &state)
{
    const NoteFileStore store(QFileInfo(largeNote()).path());
    const QString text = largeText();
    const QString target = QFileInfo(largeNote()).path() + QStringLiteral("/Scritta.md");
    for (auto _ : state) {
        const auto written = store.write(text, target);
        if (!written)
            state.SkipWithError("write failed");
        benchmark::DoNotOptimize(written);
    }
    state.SetBytesProcessed(state.iterations() * NoteFileStore::maxReadableBytes);
}
BENCHMARK(BM_WriteLargestNote)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
