// What the application shell costs where a user would feel it: the key monitor on a key press
// that no rule of it takes (every keystroke typed into a note pays this), rebuilding the "Sposta
// in" and "Cartella" submenus with 200 folders (each time the Nota menu's submenus open), and
// the tray menu with its recent notes over 10,000 notes (each time the tray item is clicked).
// Needs the widget library: configure with -DQUILLORY_BUILD_APP=ON.
#if __has_include("Keyboard/KeyboardController.h")
#include "App/MenuBarExtra.h"
#include "App/QuilloryCommands.h"
#include "Keyboard/KeyboardController.h"
#include "Model/AppSettings.h"
#include "Model/DesktopPlatform.h"
#include "Model/NotesStore.h"
#include "Views/AppActions.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// A notes folder with notesPerFolder notes in each of folders folders.
struct ShellBenchModel
{
    ShellBenchModel(int folders, int notesPerFolder)
    {
        const QString notes = home.path() + QStringLiteral("/notes");
        for (int folder = 0; folder < folders; ++folder) {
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

// A letter typed into the editor of the main window: the monitor builds the shortcut, reads
// the state and lets the key through.
void BM_KeyMonitorUnhandledKey(benchmark::State &state)
{
    ShellBenchModel bench(1, 10);
    AppActions actions;
    KeyboardController keyboard(bench.store.get(), bench.settings.get(), &actions);
    QWidget window;
    auto *editor = new QWidget(&window);
    actions.mainWindow = &window;
    QObject *monitor = &keyboard;
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        benchmark::DoNotOptimize(monitor->eventFilter(editor, &press));
    }
}
BENCHMARK(BM_KeyMonitorUnhandledKey)->Unit(benchmark::kMicrosecond);

// Opening "Sposta in" and "Cartella" in the Nota menu with 200 folders.
void BM_FolderSubmenusRebuild200Folders(benchmark::State &state)
{
    ShellBenchModel bench(200, 1);
    AppActions actions;
    KeyboardController keyboard(bench.store.get(), bench.settings.get(), &actions);
    QuilloryCommands commands(bench.store.get(), bench.settings.get(), &keyboard);
    QMenuBar bar;
    commands.install(&bar);
    bench.store->setSelectedID(bench.store->notes().at(100)->id());
    QMenu *moveTo = commands.menu(QStringLiteral("moveToMenu"));
    QMenu *folder = commands.menu(QStringLiteral("folderMenu"));
    for (auto _ : state) {
        Q_EMIT moveTo->aboutToShow();
        Q_EMIT folder->aboutToShow();
        benchmark::DoNotOptimize(moveTo->actions().size() + folder->actions().size());
    }
    state.counters["entries"] = double(moveTo->actions().size() + folder->actions().size());
}
BENCHMARK(BM_FolderSubmenusRebuild200Folders)->Unit(benchmark::kMillisecond);

// Opening the tray menu over 10,000 notes: the eight newest and the fixed entries.
void BM_TrayMenuRecentNotes10000(benchmark::State &state)
{
    ShellBenchModel bench(50, 200);
    AppActions actions;
    MenuBarExtra extra(bench.store.get(), bench.settings.get(), &actions, nullptr);
    for (auto _ : state) {
        extra.rebuildMenu();
        benchmark::DoNotOptimize(extra.menu()->actions().size());
    }
    state.counters["notes"] = double(bench.store->notes().size());
}
BENCHMARK(BM_TrayMenuRecentNotes10000)->Unit(benchmark::kMillisecond);

} // namespace
#endif
