// What the sidebar's own interaction adds on a notes folder of 10,000 notes in 50 folders:
// a keystroke in the search field against the same change of the model's search text made
// directly (the field must add nothing to the filter's cost), and a drag moving over the list,
// which repaints only the rows whose marker changes, against repainting the whole list.
// Configure the benchmarks with -DQUILLORY_BUILD_APP=ON to get these.
#if __has_include("Views/Sidebar/SidebarView.h")
#include "PaintMeter.h"
#include "Model/AppSettings.h"
#include "Model/DesktopPlatform.h"
#include "Model/NotesStore.h"
#include "Views/Sidebar/SearchField.h"
#include "Views/Sidebar/SidebarListModel.h"
#include "Views/Sidebar/SidebarListView.h"
#include "Views/Sidebar/SidebarView.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int folderCount = 50;
constexpr int notesPerFolder = 200;

struct SidebarUiBench
{
    SidebarUiBench()
    {
        const QString notes = home.path() + QStringLiteral("/notes");
        for (int folder = 0; folder < folderCount; ++folder) {
            const QString directory = notes + QStringLiteral("/Cartella %1").arg(folder);
            QDir().mkpath(directory);
            for (int note = 0; note < notesPerFolder; ++note) {
                QFile file(directory + QStringLiteral("/Nota %1.md").arg(folder * notesPerFolder + note));
                if (file.open(QIODevice::WriteOnly))
                    file.write("# Nota\n\nUna riga di testo.\n");
            }
        }
        settings = std::make_unique<AppSettings>(home.path() + QStringLiteral("/settings.ini"));
        settings->setNotesDirectory(notes);
        store = std::make_unique<NotesStore>(settings.get(), &platform);
        view = std::make_unique<SidebarView>(store.get(), settings.get());
        view->resize(260, 800);
        view->show();
        QCoreApplication::processEvents();
    }

    QTemporaryDir home;
    DesktopPlatform platform;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<NotesStore> store;
    std::unique_ptr<SidebarView> view;
};

SidebarUiBench &bench()
{
    static SidebarUiBench instance;
    return instance;
}

void press(QWidget *widget, Qt::Key key, const QString &text)
{
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget, &up);
}

// Each iteration: two keystrokes ("9" then Backspace) on top of the query "Nota 12", with the
// list brought up to date after each.
void BM_SidebarSearchKeystrokeThroughField(benchmark::State &state)
{
    SidebarUiBench &b = bench();
    QLineEdit *edit = b.view->searchField()->lineEdit();
    b.store->setSearchQuery(QStringLiteral("Nota 12"));
    b.view->model()->applyPendingChanges();
    for (auto _ : state) {
        press(edit, Qt::Key_9, QStringLiteral("9"));
        b.view->model()->applyPendingChanges();
        press(edit, Qt::Key_Backspace, QString());
        b.view->model()->applyPendingChanges();
    }
    b.store->setSearchQuery(QString());
    b.view->model()->applyPendingChanges();
}
BENCHMARK(BM_SidebarSearchKeystrokeThroughField)->Unit(benchmark::kMillisecond);

void BM_SidebarSearchQuerySetDirectly(benchmark::State &state)
{
    SidebarUiBench &b = bench();
    b.store->setSearchQuery(QStringLiteral("Nota 12"));
    b.view->model()->applyPendingChanges();
    for (auto _ : state) {
        b.store->setSearchQuery(QStringLiteral("Nota 129"));
        b.view->model()->applyPendingChanges();
        b.store->setSearchQuery(QStringLiteral("Nota 12"));
        b.view->model()->applyPendingChanges();
    }
    b.store->setSearchQuery(QString());
    b.view->model()->applyPendingChanges();
}
BENCHMARK(BM_SidebarSearchQuerySetDirectly)->Unit(benchmark::kMillisecond);

// A keystroke whose results lie scattered through the previous ones ("1" then "12": every title
// with a 1, then every title with a 12), so the list drops hundreds of separate runs of rows, then
// Backspace, which brings them back; the list repaints after each. Argument 0 times the keystroke,
// 1 the Backspace.
void BM_SidebarSearchKeystrokeScatteredResults(benchmark::State &state)
{
    SidebarUiBench &b = bench();
    QLineEdit *edit = b.view->searchField()->lineEdit();
    const bool timeBackspace = state.range(0) == 1;
    b.store->setSearchQuery(QStringLiteral("1"));
    b.view->model()->applyPendingChanges();
    QCoreApplication::processEvents();
    const qint64 rowsBefore = b.view->model()->rowCount();
    qint64 rowsAfter = 0;
    for (auto _ : state) {
        if (timeBackspace)
            state.PauseTiming();
        press(edit, Qt::Key_2, QStringLiteral("2"));
        b.view->model()->applyPendingChanges();
        QCoreApplication::processEvents();
        rowsAfter = b.view->model()->rowCount();
        if (timeBackspace)
            state.ResumeTiming();
        else
            state.PauseTiming();
        press(edit, Qt::Key_Backspace, QString());
        b.view->model()->applyPendingChanges();
        QCoreApplication::processEvents();
        if (!timeBackspace)
            state.ResumeTiming();
    }
    state.counters["rowsBefore"] = double(rowsBefore);
    state.counters["rowsAfter"] = double(rowsAfter);
    b.store->setSearchQuery(QString());
    b.view->model()->applyPendingChanges();
}
BENCHMARK(BM_SidebarSearchKeystrokeScatteredResults)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Each iteration: the pointer moves to the next row of a run of ten visible rows and the list
// repaints; the counter gives the painted area per move, in note rows.
void dragOver(benchmark::State &state, bool wholeList)
{
    SidebarUiBench &b = bench();
    SidebarListView *list = b.view->list();
    SidebarListModel *rows = b.view->model();
    PaintMeter meter;
    list->viewport()->installEventFilter(&meter);
    QCoreApplication::processEvents();
    meter.paintedPixels = 0;
    int step = 0;
    for (auto _ : state) {
        const int row = 1 + step++ % 10;
        const QRect rect = list->visualRect(rows->index(row));
        list->setDropTarget(list->dropTargetAt(rect.topLeft() + QPoint(20, step % 2 ? 5 : rect.height() - 5)));
        if (wholeList)
            list->viewport()->update();
        QCoreApplication::processEvents();
    }
    list->setDropTarget({});
    list->viewport()->removeEventFilter(&meter);
    const qint64 rowArea = qint64(list->viewport()->width()) * list->visualRect(rows->index(1)).height();
    state.counters["rowsRepaintedPerMove"] = double(meter.paintedPixels) / double(rowArea) / double(step);
    state.counters["listRows"] = rows->rowCount();
}

void BM_SidebarDragOverRows(benchmark::State &state)
{
    dragOver(state, false);
}
BENCHMARK(BM_SidebarDragOverRows)->Unit(benchmark::kMicrosecond);

void BM_SidebarDragOverRowsRepaintingTheList(benchmark::State &state)
{
    dragOver(state, true);
}
BENCHMARK(BM_SidebarDragOverRowsRepaintingTheList)->Unit(benchmark::kMicrosecond);

} // namespace
#endif
