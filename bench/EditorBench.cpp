// The editor with a 32 MiB note, as the user feels it: a keystroke until the text view has
// painted it, switching between a large and a small note, and the first display of the large
// note (reading its file included). The pane is shown offscreen; painting is forced with
// repaint() so that each iteration includes it. Built only with the widget library (the
// application's build); without it this file is empty.
#if __has_include(<QApplication>) && __has_include("Views/Detail/DetailView.h")
#include "QuietBenchPlatform.h"
#include "Model/AppSettings.h"
#include "Model/DesktopPlatform.h"
#include "Model/NotesStore.h"
#include "QuilloryCore/Search/TextSearch.h"
#include "Views/Detail/DetailView.h"
#include "Views/Detail/Find/FindController.h"
#include "Views/Detail/ZoomableTextView.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QPlainTextDocumentLayout>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

QByteArray largeNote()
{
    QByteArray text;
    text.reserve(33'554'432);
    for (int i = 0; text.size() < 33'554'432 - 128; ++i)
        text += "Una riga di appunti, abbastanza lunga da somigliare a un testo " + QByteArray::number(i) + '\n';
    return text;
}

// A notes folder with the large note and a small one, its model and a shown detail pane.
struct EditorScene
{
    EditorScene()
    {
        const QString notes = home.path() + QStringLiteral("/notes");
        QDir().mkpath(notes);
        QFile big(notes + QStringLiteral("/Grande.txt"));
        big.open(QIODevice::WriteOnly);
        big.write(largeNote());
        big.close();
        QFile small(notes + QStringLiteral("/Piccola.txt"));
        small.open(QIODevice::WriteOnly);
        small.write("Una nota breve.\n");
        small.close();
        settings = std::make_unique<AppSettings>(home.path() + QStringLiteral("/settings.ini"));
        settings->setNotesDirectory(notes);
    }

    void open()
    {
        view.reset();
        store = std::make_unique<NotesStore>(settings.get(), &platform);
        view = std::make_unique<DetailView>(store.get(), settings.get());
        view->resize(900, 640);
        view->show();
        QApplication::processEvents();
    }

    NoteItem *note(const QString &title) const
    {
        for (NoteItem *item : store->notes()) {
            if (item->title() == title)
                return item;
        }
        return nullptr;
    }

    // Selects a note and waits until its whole text is in its document (a long text arrives a
    // slice per event-loop turn): what follows measures the editor, not the arrival.
    void select(const QString &title)
    {
        store->setSelectedID(note(title)->id());
        paint();
        while (!note(title)->builtDocument()->isComplete())
            QApplication::processEvents();
        paint();
    }

    void paint()
    {
        QApplication::processEvents();
        view->currentTextView()->viewport()->repaint();
    }

    QTemporaryDir home;
    QuietBenchPlatform platform;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<NotesStore> store;
    std::unique_ptr<DetailView> view;
};

bool canShowWidgets(benchmark::State &state)
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        return true;
    state.SkipWithError("needs a QApplication");
    return false;
}

EditorScene &scene()
{
    static EditorScene *shared = [] {
        auto *made = new EditorScene;
        made->open();
        return made;
    }();
    return *shared;
}

} // namespace

static void BM_EditorKeystroke32MiB(benchmark::State &state)
{
    if (!canShowWidgets(state))
        return;
    EditorScene &editor = scene();
    editor.select(QStringLiteral("Grande"));
    QPlainTextEdit *text = editor.view->currentTextView();
    // In the middle of the note, on screen.
    QTextCursor cursor = text->textCursor();
    cursor.setPosition(int(editor.note(QStringLiteral("Grande"))->characterCount() / 2));
    text->setTextCursor(cursor);
    text->centerCursor();
    editor.paint();
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(text, &press);
        editor.paint();
        // The letter goes again, unmeasured: typed over and over into one line, the line would
        // grow with the iterations and wrap onto more and more rows, each shaped again on every
        // paint, so the figure would depend on how many iterations the library chose.
        state.PauseTiming();
        QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QApplication::sendEvent(text, &erase);
        editor.paint();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_EditorKeystroke32MiB)->Unit(benchmark::kMicrosecond);

static void BM_EditorSwitchNotes32MiB(benchmark::State &state)
{
    if (!canShowWidgets(state))
        return;
    EditorScene &editor = scene();
    // Both views built once, as after the first visits.
    editor.select(QStringLiteral("Grande"));
    editor.select(QStringLiteral("Piccola"));
    for (auto _ : state) {
        editor.select(QStringLiteral("Grande"));
        editor.select(QStringLiteral("Piccola"));
    }
    state.counters["switches"] = benchmark::Counter(double(state.iterations()) * 2);
}
BENCHMARK(BM_EditorSwitchNotes32MiB)->Unit(benchmark::kMicrosecond);

// Until the whole text is in its document, reading the file included; the first screen shows
// long before (BM_LargeNoteFirstDisplay32MiB).
static void BM_EditorFirstShow32MiB(benchmark::State &state)
{
    if (!canShowWidgets(state))
        return;
    EditorScene &editor = scene();
    for (auto _ : state) {
        state.PauseTiming();
        editor.open();
        editor.select(QStringLiteral("Piccola"));
        state.ResumeTiming();
        editor.select(QStringLiteral("Grande"));
    }
}
BENCHMARK(BM_EditorFirstShow32MiB)->Unit(benchmark::kMillisecond)->Iterations(3);

// Counting a literal query in the open 32 MiB note from the find bar (a word it lacks, so the
// whole text is searched), against the search engine alone on the same text.
static void BM_FindCount32MiB(benchmark::State &state)
{
    if (!canShowWidgets(state))
        return;
    EditorScene &editor = scene();
    editor.select(QStringLiteral("Grande"));
    FindController find(editor.store.get(), [&editor] { return editor.view->currentTextView(); });
    find.show(false);
    bool other = false;
    for (auto _ : state) {
        // A different query each time, as while typing in the find field.
        find.setQuery(other ? QStringLiteral("zanzara") : QStringLiteral("zanzare"));
        other = !other;
    }
    state.counters["matches"] = double(find.matchCount());
}
BENCHMARK(BM_FindCount32MiB)->Unit(benchmark::kMillisecond);

static void BM_FindEngineCount32MiB(benchmark::State &state)
{
    if (!canShowWidgets(state))
        return;
    EditorScene &editor = scene();
    editor.select(QStringLiteral("Grande"));
    const QString text = static_cast<ZoomableTextView *>(editor.view->currentTextView())->text();
    qsizetype found = 0;
    for (auto _ : state) {
        auto search = TextSearch::make(QStringLiteral("zanzara"), SearchOptions{});
        found = search->matches(text, TextSearch::defaultLimit).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["matches"] = double(found);
}
BENCHMARK(BM_FindEngineCount32MiB)->Unit(benchmark::kMillisecond);

#endif
