// What one change to one note costs the model and the sidebar in the generated folder of 10,000
// notes (sorted by modification date, every text read, the sidebar on screen): the autosave of a
// keystroke in a small note, from the write through the folder event of that very write, the
// note's move to the top of its folder and the sidebar brought up to date and repainted; and a
// line added to one note by another program, from the folder event through the refresh of that
// folder to the new text on screen. The write alone, to a file outside the watched folder, is
// the yardstick the autosave is compared with. Counters split each iteration into its steps.
// Configure the benchmarks with -DQUILLORY_BUILD_APP=ON to get these.
#if __has_include("Views/Sidebar/SidebarView.h")
#include "NotesFolderGenerator.h"
#include "PaintMeter.h"
#include "Model/AppSettings.h"
#include "Model/NotesStore.h"
#include "QuilloryCore/Files/NoteFileStore.h"
#include "Views/Sidebar/SidebarListModel.h"
#include "Views/Sidebar/SidebarListView.h"
#include "Views/Sidebar/SidebarView.h"
#include "tests/support/FakePlatform.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

struct ChangedFolder
{
    ChangedFolder()
        : settings(home.path() + QStringLiteral("/settings.ini"))
    {
        const QString notes = home.path() + QStringLiteral("/Notes");
        NotesFolderGenerator().write(notes);
        settings.setNotesDirectory(notes);
        settings.setSortOrder(NoteSortOrder::modified);
        store = std::make_unique<NotesStore>(&settings, &platform);
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 300'000
               && !std::all_of(store->notes().cbegin(), store->notes().cend(),
                               [](const NoteItem *note) { return note->isLoaded(); })) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        view = std::make_unique<SidebarView>(store.get(), &settings);
        view->resize(260, 800);
        view->show();
        settle();
        // A small note far down the list, so that its save moves it to the top of its folder.
        for (auto note = store->notes().crbegin(); note != store->notes().crend(); ++note) {
            if ((*note)->textLength() < 1000) {
                small = *note;
                break;
            }
        }
    }

    // The folder events, the delayed refresh they may have scheduled, the sidebar's update and
    // its repaint.
    void settle()
    {
        QCoreApplication::processEvents();
        platform.advance(NotesStore::refreshDelay);
        view->model()->applyPendingChanges();
        QCoreApplication::processEvents();
    }

    QTemporaryDir home;
    FakePlatform platform;
    AppSettings settings;
    std::unique_ptr<NotesStore> store;
    std::unique_ptr<SidebarView> view;
    NoteItem *small = nullptr;
};

ChangedFolder &folder()
{
    static ChangedFolder instance;
    return instance;
}

double millisecondsSince(QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// The write alone: the same text, the same encoding, to a file of a folder nobody watches.
void BM_WriteSmallNote(benchmark::State &state)
{
    ChangedFolder &f = folder();
    QTemporaryDir scratch;
    const NoteFileStore files(scratch.path());
    const QString url = scratch.path() + QStringLiteral("/Nota.md");
    const QString text = f.small->textForSave();
    for (auto _ : state) {
        if (!files.write(text, url, f.small->fileVersion().encoding))
            state.SkipWithError("the write failed");
    }
}
BENCHMARK(BM_WriteSmallNote)->Unit(benchmark::kMillisecond);

// Each iteration: one character typed at the end of a note (not timed), then its autosave and
// everything it sets off. Argument 0: the selected note, the first row on screen, which stays
// where it is; 1: two small notes of one folder in turn, so that each save moves a row to the
// top of the folder. The counter gives the list's repainted area per save, in rows.
void BM_AutosaveOfSmallNote(benchmark::State &state)
{
    ChangedFolder &f = folder();
    QList<NoteItem *> notes;
    if (state.range(0) == 0) {
        notes.append(f.store->selectedItem());
    } else {
        for (NoteItem *candidate : f.store->notesInFolder(f.small->folder())) {
            if (candidate->textLength() < 1000 && notes.size() < 2)
                notes.append(candidate);
        }
    }
    PaintMeter meter;
    SidebarListView *list = f.view->list();
    list->viewport()->installEventFilter(&meter);
    double save = 0, events = 0, sidebar = 0;
    qint64 turn = 0;
    qint64 painted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        NoteItem *note = notes.at(turn++ % notes.size());
        QTextCursor cursor(note->document()->textDocument());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringLiteral("x"));
        QCoreApplication::processEvents();
        const qint64 paintedBefore = meter.paintedPixels;
        state.ResumeTiming();
        QElapsedTimer step;
        step.start();
        f.store->save(note);
        save += millisecondsSince(step);
        step.restart();
        f.view->model()->applyPendingChanges();
        sidebar += millisecondsSince(step);
        step.restart();
        QCoreApplication::processEvents();
        f.platform.advance(NotesStore::refreshDelay);
        QCoreApplication::processEvents();
        events += millisecondsSince(step);
        state.PauseTiming();
        painted += meter.paintedPixels - paintedBefore;
        if (note->isDirty() || f.store->notesInFolder(note->folder()).constFirst() != note) {
            // Reported, not aborted on: the loop may not resume timing after an error.
            state.SkipWithError("the note was not saved, or not moved to the top");
            break;
        }
        state.ResumeTiming();
    }
    list->viewport()->removeEventFilter(&meter);
    const double n = double(state.iterations());
    const qint64 rowArea = qint64(list->viewport()->width()) * list->visualRect(f.view->model()->index(1)).height();
    state.counters["save_ms"] = save / n;
    state.counters["sidebar_rows_ms"] = sidebar / n;
    state.counters["folder_event_and_paint_ms"] = events / n;
    state.counters["list_rows_repainted"] = double(painted) / double(rowArea) / n;
}
BENCHMARK(BM_AutosaveOfSmallNote)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(50);

// Each iteration: another program adds a line to a note (not timed); the folder event, the
// refresh of its folder and the sidebar's update follow.
void BM_OutsideChangeToOneNote(benchmark::State &state)
{
    ChangedFolder &f = folder();
    NoteItem *note = f.store->notes().at(f.store->notes().size() / 2);
    int line = 0;
    double events = 0, refresh = 0, sidebar = 0, paint = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QByteArray added = QByteArray("riga aggiunta da fuori ") + QByteArray::number(++line) + '\n';
        QFile file(note->url());
        if (!file.open(QIODevice::Append) || file.write(added) != added.size())
            state.SkipWithError("the outside write failed");
        file.close();
        state.ResumeTiming();
        QElapsedTimer step;
        step.start();
        QCoreApplication::processEvents();
        events += millisecondsSince(step);
        step.restart();
        f.platform.advance(NotesStore::refreshDelay);
        refresh += millisecondsSince(step);
        step.restart();
        f.view->model()->applyPendingChanges();
        sidebar += millisecondsSince(step);
        step.restart();
        QCoreApplication::processEvents();
        paint += millisecondsSince(step);
        state.PauseTiming();
        if (!note->plainText().endsWith(QString::fromUtf8(added)))
            state.SkipWithError("the outside change was not taken");
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["folder_event_ms"] = events / n;
    state.counters["refresh_ms"] = refresh / n;
    state.counters["sidebar_rows_ms"] = sidebar / n;
    state.counters["paint_ms"] = paint / n;
}
BENCHMARK(BM_OutsideChangeToOneNote)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace
#endif
