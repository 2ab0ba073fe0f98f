// What the sidebar costs on a notes folder of 10,000 notes in 50 folders: building its rows,
// following the sections after one note's dates changed (the grouping and the row difference,
// each O(notes)), one note's snippet changing (its row only), and a keystroke's changes to a
// note (nothing for the sidebar to do). The widget library is built with the application only:
// configure the benchmarks with -DQUILLORY_BUILD_APP=ON to get these.
#if __has_include("Views/Sidebar/SidebarListModel.h")
#include "Model/AppSettings.h"
#include "Model/DesktopPlatform.h"
#include "Model/NotesStore.h"
#include "QuilloryCore/Files/NoteSortOrder.h"
#include "Views/Sidebar/SidebarListModel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int folderCount = 50;
constexpr int notesPerFolder = 200;

// One notes model over a generated folder, shared by the benchmarks of this file.
struct SidebarBenchModel
{
    SidebarBenchModel()
    {
        const QString notes = home.path() + QStringLiteral("/notes");
        for (int folder = 0; folder < folderCount; ++folder) {
            const QString directory = notes + QStringLiteral("/Cartella %1").arg(folder);
            QDir().mkpath(directory);
            for (int note = 0; note < notesPerFolder; ++note) {
                QFile file(directory + QStringLiteral("/Nota %1.md").arg(note));
                if (file.open(QIODevice::WriteOnly))
                    file.write("# Nota\n\nUna riga di testo.\n");
            }
        }
        settings = std::make_unique<AppSettings>(home.path() + QStringLiteral("/settings.ini"));
        settings->setNotesDirectory(notes);
        store = std::make_unique<NotesStore>(settings.get(), &platform);
    }

    QTemporaryDir home;
    DesktopPlatform platform;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<NotesStore> store;
};

SidebarBenchModel &benchModel()
{
    static SidebarBenchModel model;
    return model;
}

void BM_SidebarRowsBuild(benchmark::State &state)
{
    SidebarBenchModel &bench = benchModel();
    for (auto _ : state) {
        SidebarListModel rows(bench.store.get(), bench.settings.get());
        benchmark::DoNotOptimize(rows.rowCount());
    }
    state.counters["rows"] = double(folderCount * (notesPerFolder + 1));
}
BENCHMARK(BM_SidebarRowsBuild)->Unit(benchmark::kMillisecond);

// A saved note gets a new modification date: the model groups anew and the list applies the
// (empty) difference.
void BM_SidebarOneNoteDatesChanged(benchmark::State &state)
{
    SidebarBenchModel &bench = benchModel();
    SidebarListModel rows(bench.store.get(), bench.settings.get());
    NoteItem *note = bench.store->notes().at(bench.store->notes().size() / 2);
    const QDateTime modified = note->modified();
    int step = 0;
    for (auto _ : state) {
        note->setModified(modified.addSecs(++step % 2));
        rows.applyPendingChanges();
    }
}
BENCHMARK(BM_SidebarOneNoteDatesChanged)->Unit(benchmark::kMillisecond);

// The model's part of the above alone: grouping the notes into sections again.
void BM_SidebarOneNoteDatesChangedSectionsOnly(benchmark::State &state)
{
    SidebarBenchModel &bench = benchModel();
    NoteItem *note = bench.store->notes().at(bench.store->notes().size() / 2);
    const QDateTime modified = note->modified();
    int step = 0;
    for (auto _ : state) {
        note->setModified(modified.addSecs(++step % 2));
        benchmark::DoNotOptimize(bench.store->sidebarSections().size());
    }
}
BENCHMARK(BM_SidebarOneNoteDatesChangedSectionsOnly)->Unit(benchmark::kMillisecond);

// A new sort order moves every row: one layout change over 10,050 rows.
void BM_SidebarSortOrderChanged(benchmark::State &state)
{
    SidebarBenchModel &bench = benchModel();
    SidebarListModel rows(bench.store.get(), bench.settings.get());
    const NoteSortOrder original = bench.settings->sortOrder();
    int step = 0;
    for (auto _ : state) {
        bench.settings->setSortOrder(++step % 2 ? NoteSortOrder::title : NoteSortOrder::modified);
        bench.store->resort();
        rows.applyPendingChanges();
    }
    bench.settings->setSortOrder(original);
    bench.store->resort();
}
BENCHMARK(BM_SidebarSortOrderChanged)->Unit(benchmark::kMillisecond);

// A search whose results lie one per folder is cleared: every other row comes back, in a run
// between each two results.
void BM_SidebarSearchCleared(benchmark::State &state)
{
    SidebarBenchModel &bench = benchModel();
    SidebarListModel rows(bench.store.get(), bench.settings.get());
    for (auto _ : state) {
        state.PauseTiming();
        bench.store->setSearchQuery(QStringLiteral("Nota 137"));
        rows.applyPendingChanges();
        state.ResumeTiming();
        bench.store->setSearchQuery(QString());
        rows.applyPendingChanges();
    }
}
BENCHMARK(BM_SidebarSearchCleared)->Unit(benchmark::kMillisecond);

// 140 notes of one folder move to another ("Sposta in"), and back: their files are renamed, the
// notes sorted again and their rows moved.
void BM_SidebarMoveManyNotes(benchmark::State &state)
{
    SidebarBenchModel &bench = benchModel();
    SidebarListModel rows(bench.store.get(), bench.settings.get());
    const QString from = QStringLiteral("Cartella 1");
    const QString to = QStringLiteral("Cartella 2");
    const QList<NoteItem *> moved = bench.store->notesInFolder(from).mid(0, 140);
    for (auto _ : state) {
        bench.store->move(moved, to);
        rows.applyPendingChanges();
        bench.store->move(moved, from);
        rows.applyPendingChanges();
    }
}
BENCHMARK(BM_SidebarMoveManyNotes)->Unit(benchmark::kMillisecond);

// The snippet of a note on screen changes: its texts are made again, its row alone repainted.
void BM_SidebarOneNoteSnippetChanged(benchmark::State &state)
{
    SidebarBenchModel &bench = benchModel();
    SidebarListModel rows(bench.store.get(), bench.settings.get());
    NoteItem *note = bench.store->notes().at(bench.store->notes().size() / 2);
    const int row = rows.rowOfNote(note->id());
    benchmark::DoNotOptimize(rows.texts(row));
    int step = 0;
    for (auto _ : state) {
        note->setSnippet(++step % 2 ? QStringLiteral("Una riga") : QStringLiteral("Un'altra riga"));
        benchmark::DoNotOptimize(rows.texts(row).snippet.size());
    }
    if (rows.hasPendingChanges())
        state.SkipWithError("a snippet changed the sections");
}
BENCHMARK(BM_SidebarOneNoteSnippetChanged)->Unit(benchmark::kMicrosecond);

void BM_SidebarKeystroke(benchmark::State &state)
{
    SidebarBenchModel &bench = benchModel();
    SidebarListModel rows(bench.store.get(), bench.settings.get());
    NoteItem *note = bench.store->notes().at(bench.store->notes().size() / 2);
    benchmark::DoNotOptimize(rows.texts(rows.rowOfNote(note->id())));
    qsizetype count = 1000;
    for (auto _ : state) {
        note->setCharacterCount(++count);
        note->setDirty(count % 2);
    }
    if (rows.hasPendingChanges())
        state.SkipWithError("a keystroke changed the sections");
}
BENCHMARK(BM_SidebarKeystroke)->Unit(benchmark::kMicrosecond);

} // namespace

#endif
