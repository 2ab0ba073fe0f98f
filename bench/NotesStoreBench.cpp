// What the user feels of the notes model on a large folder: loading it (to the sidebar's
// sections), reading every text in the background, a refresh that finds nothing new, a
// keystroke in a 32 MiB note with its save, the saves of many short notes, and a search over
// every loaded text.

#include "Model/AppSettings.h"
#include "Model/NotesStore.h"
#include "ThreadCpuTime.h"
#include "tests/support/FakePlatform.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>
#include <benchmark/benchmark.h>

using namespace std::chrono_literals;

namespace {

// 10,000 notes of a few hundred bytes in 50 folders, made once per run.
const QString &largeFolder()
{
    static QTemporaryDir dir;
    static const QString path = [] {
        const QString notes = dir.path() + QStringLiteral("/Notes");
        for (int folder = 0; folder < 50; ++folder) {
            const QString folderPath = notes + QStringLiteral("/Cartella %1").arg(folder);
            QDir().mkpath(folderPath);
            for (int note = 0; note < 200; ++note) {
                QFile file(folderPath + QStringLiteral("/Nota %1.md").arg(note));
                file.open(QIODevice::WriteOnly);
                file.write(QStringLiteral("# Nota %1 della cartella %2\n\nUna riga di testo con la parola zanzara %3.\n")
                               .arg(note)
                               .arg(folder)
                               .arg(note * folder)
                               .repeated(4)
                               .toUtf8());
            }
        }
        return notes;
    }();
    return path;
}

struct Model
{
    explicit Model(const QString &notes)
        : settings(dir.path() + QStringLiteral("/settings.ini"))
    {
        settings.setNotesDirectory(notes);
        settings.setSortOrder(NoteSortOrder::modified);
        store = std::make_unique<NotesStore>(&settings, &platform);
    }
    bool waitForAllTexts()
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 120'000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            bool all = true;
            for (const NoteItem *note : store->notes())
                all = all && note->document();
            if (all)
                return true;
        }
        return false;
    }

    QTemporaryDir dir;
    FakePlatform platform;
    AppSettings settings;
    std::unique_ptr<NotesStore> store;
};

void BM_LoadFolderToSections(benchmark::State &state)
{
    const QString &notes = largeFolder();
    for (auto _ : state) {
        Model model(notes);
        benchmark::DoNotOptimize(model.store->visibleNotes().size());
        state.PauseTiming();
        model.store.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadFolderToSections)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PreloadAllTexts(benchmark::State &state)
{
    const QString &notes = largeFolder();
    for (auto _ : state) {
        Model model(notes);
        if (!model.waitForAllTexts())
            state.SkipWithError("texts did not arrive");
    }
}
BENCHMARK(BM_PreloadAllTexts)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RefreshWithNothingChanged(benchmark::State &state)
{
    Model model(largeFolder());
    for (auto _ : state)
        model.store->refreshFromDisk();
}
BENCHMARK(BM_RefreshWithNothingChanged)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_SidebarSearchOverAllTexts(benchmark::State &state)
{
    Model model(largeFolder());
    model.waitForAllTexts();
    int round = 0;
    for (auto _ : state) {
        // A new query each time, as typing gives.
        model.store->setSearchQuery(QStringLiteral("zanzara %1").arg(round++ % 7 + 1));
        benchmark::DoNotOptimize(model.store->sidebarSections().size());
    }
}
BENCHMARK(BM_SidebarSearchOverAllTexts)->Unit(benchmark::kMillisecond)->Iterations(10);

// 500 short notes, each with a key typed at its end, saved: 0, each by its autosave (the window's
// thread spends its counter `window_ms`), until every file is written; 1, all at once as at quit.
void BM_SaveManyShortNotes(benchmark::State &state)
{
    const bool quitting = state.range(0) == 1;
    double windowMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString notes = dir.path() + QStringLiteral("/Notes");
        QDir().mkpath(notes);
        for (int i = 0; i < 500; ++i) {
            QFile file(notes + QStringLiteral("/Nota %1.md").arg(i));
            file.open(QIODevice::WriteOnly);
            file.write(QByteArray("# Nota breve\n\nUna riga di testo, e un'altra.\n").repeated(4));
        }
        Model model(notes);
        model.waitForAllTexts();
        for (NoteItem *note : model.store->notes()) {
            QTextCursor cursor(note->document()->textDocument());
            cursor.movePosition(QTextCursor::End);
            cursor.insertText(QStringLiteral("x"));
        }
        state.ResumeTiming();
        const qint64 cpuBefore = threadCpuNs();
        if (quitting) {
            model.store->saveAllBeforeQuit();
        } else {
            model.platform.advance(500ms);
            const auto anyDirty = [&model] {
                return std::any_of(model.store->notes().cbegin(), model.store->notes().cend(),
                                   [](const NoteItem *note) { return note->isDirty(); });
            };
            while (anyDirty())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        windowMs += double(threadCpuNs() - cpuBefore) / 1e6;
        state.PauseTiming();
        if (std::any_of(model.store->notes().cbegin(), model.store->notes().cend(),
                        [](const NoteItem *note) { return note->isDirty(); }))
            state.SkipWithError("not saved");
        model.store.reset();
        state.ResumeTiming();
    }
    state.counters["window_ms"] = benchmark::Counter(windowMs / double(state.iterations()));
}
BENCHMARK(BM_SaveManyShortNotes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// A folder holding one note of 32 MiB, in a temporary folder or in the given one (where the file
// is written only when it is missing, so that the same file can be copied with cp).
struct LargeNote
{
    LargeNote()
        : LargeNote(QString())
    {
    }
    // firstLine opens the file (a letter beyond Latin-1 there keeps the whole text in UTF-16);
    // lineEnd ends every line after it.
    explicit LargeNote(const QString &folder, const QByteArray &firstLine = {}, const QByteArray &lineEnd = "\n")
    {
        const QString path = folder.isEmpty() ? notes.path() + QStringLiteral("/Notes") : folder;
        QDir().mkpath(path);
        QFile file(path + QStringLiteral("/Grande.txt"));
        if (!file.exists()) {
            file.open(QIODevice::WriteOnly);
            file.write(firstLine);
            const QByteArray line = QByteArray("Una riga di testo abbastanza lunga per una nota grande, 0123456789.") + lineEnd;
            while (file.size() + line.size() <= 32 * 1024 * 1024)
                file.write(line);
            file.close();
        }
        model = std::make_unique<Model>(path);
        // Its text is read in the background and put in its document by slices.
        model->waitForAllTexts();
        model->store->selectedItem()->document()->complete();
    }
    QTemporaryDir notes;
    std::unique_ptr<Model> model;
};

void BM_Keystroke32MiB(benchmark::State &state)
{
    LargeNote large;
    NoteItem *note = large.model->store->selectedItem();
    QTextCursor cursor(note->document()->textDocument());
    cursor.setPosition(note->document()->length() / 2);
    for (auto _ : state)
        cursor.insertText(QStringLiteral("x"));
}
BENCHMARK(BM_Keystroke32MiB)->Unit(benchmark::kMicrosecond);

// A keystroke and the autosave it brings: 0, what the window spends (the save writes on a
// thread of its own); 1, until the file is written.
void BM_KeystrokeAndSave32MiB(benchmark::State &state)
{
    LargeNote large;
    NoteItem *note = large.model->store->selectedItem();
    QTextCursor cursor(note->document()->textDocument());
    cursor.setPosition(note->document()->length() / 2);
    const bool untilWritten = state.range(0) == 1;
    for (auto _ : state) {
        cursor.insertText(QStringLiteral("x"));
        large.model->platform.advance(500ms);
        if (!untilWritten)
            state.PauseTiming();
        large.model->store->finishSavesInFlight();
        if (!untilWritten)
            state.ResumeTiming();
        if (note->isDirty())
            state.SkipWithError("not saved");
    }
}
BENCHMARK(BM_KeystrokeAndSave32MiB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

// Keys at both ends of the note and the autosave they bring: what the window spends, the save
// writing on a thread of its own.
void BM_KeysAtBothEndsAndSave32MiB(benchmark::State &state)
{
    LargeNote large;
    NoteItem *note = large.model->store->selectedItem();
    QTextCursor cursor(note->document()->textDocument());
    for (auto _ : state) {
        cursor.movePosition(QTextCursor::Start);
        cursor.insertText(QStringLiteral("x"));
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringLiteral("y"));
        large.model->platform.advance(500ms);
        state.PauseTiming();
        large.model->store->finishSavesInFlight();
        state.ResumeTiming();
        if (note->isDirty())
            state.SkipWithError("not saved");
    }
}
BENCHMARK(BM_KeysAtBothEndsAndSave32MiB)->Unit(benchmark::kMillisecond)->Iterations(5);

// The CPU of the whole process (every thread) for the autosave of a 32 MiB note, from the pause
// in typing until the file is written; the keystroke itself is left out. The note stays in
// QUILLORY_BENCH_NOTES (default: <temp>/quillory-bench-notes) under "autosave", so that the same
// file can be copied with cp (bench/throughput.sh). A letter is typed and erased in turn, so
// the file keeps its size.
void autosave32MiB(benchmark::State &state, const QString &folder, const QByteArray &firstLine,
                   const QByteArray &lineEnd = "\n")
{
    const QString root = qEnvironmentVariable("QUILLORY_BENCH_NOTES",
                                              QDir::tempPath() + QStringLiteral("/quillory-bench-notes"));
    LargeNote large(root + u'/' + folder, firstLine, lineEnd);
    NoteItem *note = large.model->store->selectedItem();
    QTextCursor cursor(note->document()->textDocument());
    cursor.setPosition(note->document()->length() / 2);
    bool typed = false;
    for (auto _ : state) {
        state.PauseTiming();
        if (typed)
            cursor.deletePreviousChar();
        else
            cursor.insertText(QStringLiteral("x"));
        typed = !typed;
        state.ResumeTiming();
        large.model->platform.advance(500ms);
        large.model->store->finishSavesInFlight();
        if (note->isDirty())
            state.SkipWithError("not saved");
    }
}

void BM_Autosave32MiBCPU(benchmark::State &state)
{
    autosave32MiB(state, QStringLiteral("autosave"), {});
}
BENCHMARK(BM_Autosave32MiBCPU)->Unit(benchmark::kMillisecond)->Iterations(10)->MeasureProcessCPUTime();

// The same with one emoji in the first line: the text is kept and saved from UTF-16.
void BM_Autosave32MiBWideCPU(benchmark::State &state)
{
    autosave32MiB(state, QStringLiteral("autosave-wide"), QByteArray("Una nota con un'emoji \xF0\x9F\x98\x80\n"));
}
BENCHMARK(BM_Autosave32MiBWideCPU)->Unit(benchmark::kMillisecond)->Iterations(10)->MeasureProcessCPUTime();

// The same two with CRLF line ends, as a note made on Windows has them: the save puts them in as
// it writes.
void BM_Autosave32MiBCrlfCPU(benchmark::State &state)
{
    autosave32MiB(state, QStringLiteral("autosave-crlf"), QByteArray("Una nota di Windows\r\n"), "\r\n");
}
BENCHMARK(BM_Autosave32MiBCrlfCPU)->Unit(benchmark::kMillisecond)->Iterations(10)->MeasureProcessCPUTime();

void BM_Autosave32MiBWideCrlfCPU(benchmark::State &state)
{
    autosave32MiB(state, QStringLiteral("autosave-wide-crlf"), QByteArray("Una nota con un'emoji \xF0\x9F\x98\x80\r\n"),
                  "\r\n");
}
BENCHMARK(BM_Autosave32MiBWideCrlfCPU)->Unit(benchmark::kMillisecond)->Iterations(10)->MeasureProcessCPUTime();

} // namespace
