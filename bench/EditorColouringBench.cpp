// Syntax colouring and find in the editor, as the user feels them: a keystroke in a coloured
// note of about 1 MB against the same note uncoloured, and with the recolouring that the pause
// after typing starts (its main-thread part: the copy, and painting the worker's tokens);
// re-searching a literal query after a keystroke; and the memory that warming ten such notes
// adds. Built only with the widget library; without it this file is empty.
#if __has_include(<QApplication>) && __has_include("Views/Detail/DetailView.h")
#include "Model/AppSettings.h"
#include "Model/NotesStore.h"
#include "QuilloryCore/Support/BackgroundPool.h"
#include "Views/Detail/DetailView.h"
#include "Views/Detail/EditorCoordinator.h"
#include "Views/Detail/EditorView.h"
#include "Views/Detail/Find/FindController.h"
#include "Views/Detail/ZoomableTextView.h"
#include "tests/support/FakePlatform.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextDocumentLayout>
#include <QTemporaryDir>
#include <QDeadlineTimer>
#include <QKeyEvent>
#include <QThreadPool>
#include <benchmark/benchmark.h>
#include <fstream>
#include <memory>

using namespace std::chrono_literals;

namespace {

// Just under the 1,000,000 characters beyond which colouring is off.
QByteArray cssNote()
{
    QByteArray text;
    for (int i = 0; text.size() < 990'000; ++i)
        text += ".riga" + QByteArray::number(i) + " { color: #a0b0c0; margin: 0 auto; /* nota */ }\n";
    return text;
}

struct ColouringScene
{
    // The same note as Stile.css and Stile.txt, and as many more .css notes as asked.
    explicit ColouringScene(int extraNotes = 0)
    {
        const QString notes = home.path() + QStringLiteral("/notes");
        QDir().mkpath(notes);
        const QByteArray text = cssNote();
        for (const char *name : {"/Stile.css", "/Stile.txt"}) {
            QFile file(notes + QLatin1String(name));
            file.open(QIODevice::WriteOnly);
            file.write(text);
        }
        for (int i = 0; i < extraNotes; ++i) {
            QFile file(notes + QStringLiteral("/Altro%1.css").arg(i));
            file.open(QIODevice::WriteOnly);
            file.write(text);
        }
        settings = std::make_unique<AppSettings>(home.path() + QStringLiteral("/settings.ini"));
        settings->setNotesDirectory(notes);
        store = std::make_unique<NotesStore>(settings.get(), &platform);
        view = std::make_unique<DetailView>(store.get(), settings.get());
        find = std::make_unique<FindController>(store.get(), [this] { return view->currentTextView(); });
        view->setFindController(find.get());
        view->resize(900, 640);
        view->show();
        QApplication::processEvents();
    }

    ~ColouringScene()
    {
        view.reset();
        find.reset();
    }

    void select(const QString &fileName)
    {
        for (NoteItem *item : store->notes()) {
            if (item->url().endsWith(fileName))
                store->setSelectedID(item->id());
        }
        settle();
    }

    void settle()
    {
        BackgroundPool::instance()->waitForDone();
        QApplication::processEvents();
        view->currentTextView()->viewport()->repaint();
    }

    QTemporaryDir home;
    FakePlatform platform;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<NotesStore> store;
    std::unique_ptr<FindController> find;
    std::unique_ptr<DetailView> view;
};

void typeA(QWidget *text)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(text, &press);
}

bool canShowWidgets(benchmark::State &state)
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        return true;
    state.SkipWithError("needs a QApplication");
    return false;
}

// One keystroke in the middle of the note and its repaint, then the recolouring after the
// pause, timed or not; the worker's own time is left out (it runs beside the main thread).
void keystrokes(benchmark::State &state, const QString &fileName, bool timesRecolouring)
{
    if (!canShowWidgets(state))
        return;
    ColouringScene scene;
    scene.select(fileName);
    QPlainTextEdit *text = scene.view->currentTextView();
    QTextCursor cursor = text->textCursor();
    cursor.setPosition(text->document()->characterCount() / 2);
    text->setTextCursor(cursor);
    text->centerCursor();
    scene.settle();
    for (auto _ : state) {
        typeA(text);
        text->viewport()->repaint();
        if (!timesRecolouring)
            state.PauseTiming();
        scene.platform.advance(120ms);
        if (timesRecolouring)
            state.PauseTiming();
        BackgroundPool::instance()->waitForDone();
        if (timesRecolouring)
            state.ResumeTiming();
        QApplication::processEvents();
        text->viewport()->repaint();
        if (!timesRecolouring)
            state.ResumeTiming();
    }
}

long residentKiB()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0;
    long resident = 0;
    statm >> size >> resident;
    return resident * 4;
}

} // namespace

static void BM_KeystrokeColoured1MB(benchmark::State &state)
{
    keystrokes(state, QStringLiteral("Stile.css"), false);
}
BENCHMARK(BM_KeystrokeColoured1MB)->Unit(benchmark::kMillisecond);

static void BM_KeystrokeUncoloured1MB(benchmark::State &state)
{
    keystrokes(state, QStringLiteral("Stile.txt"), false);
}
BENCHMARK(BM_KeystrokeUncoloured1MB)->Unit(benchmark::kMillisecond);

// The same keystroke with the main-thread part of the recolouring that follows the pause.
static void BM_KeystrokeAndRecolourColoured1MB(benchmark::State &state)
{
    keystrokes(state, QStringLiteral("Stile.css"), true);
}
BENCHMARK(BM_KeystrokeAndRecolourColoured1MB)->Unit(benchmark::kMillisecond);

static void BM_ResearchAfterKeystroke1MB(benchmark::State &state)
{
    if (!canShowWidgets(state))
        return;
    ColouringScene scene;
    scene.select(QStringLiteral("Stile.txt"));
    scene.find->show(false);
    scene.find->setQuery(QStringLiteral("margin"));
    QPlainTextEdit *text = scene.view->currentTextView();
    for (auto _ : state) {
        // The keystroke searches again through the editor's change handling.
        typeA(text);
    }
    state.counters["matches"] = double(scene.find->matchCount());
}
BENCHMARK(BM_ResearchAfterKeystroke1MB)->Unit(benchmark::kMillisecond);

// The resident memory that warming ten loaded 1 MB notes adds (counter "warmKiB"), none of
// them shown.
static void BM_WarmUpMemoryTenNotes1MB(benchmark::State &state)
{
    if (!canShowWidgets(state))
        return;
    for (auto _ : state) {
        ColouringScene scene(8);
        const auto allLoaded = [&scene] {
            for (const NoteItem *item : scene.store->notes()) {
                if (!item->isLoaded())
                    return false;
            }
            return true;
        };
        for (QDeadlineTimer deadline(20000); !allLoaded() && !deadline.hasExpired();)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        QApplication::processEvents();
        const long before = residentKiB();
        scene.platform.advance(2s);
        for (int i = 0; i < 12; ++i)
            scene.platform.advance(400ms);
        QApplication::processEvents();
        qsizetype warmed = 0;
        for (const NoteItem *item : scene.store->notes())
            warmed += item->builtDocument() && item->builtDocument()->editorView() ? 1 : 0;
        state.counters["warmKiB"] = double(residentKiB() - before);
        state.counters["warmed"] = double(warmed);
    }
}
BENCHMARK(BM_WarmUpMemoryTenNotes1MB)->Unit(benchmark::kMillisecond)->Iterations(1);

#endif
