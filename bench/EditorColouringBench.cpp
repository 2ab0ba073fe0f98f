// Syntax colouring and find in the editor, as the user feels them: a keystroke in a coloured
// note of about 1 MB against the same note uncoloured, and with the recolouring that the pause
// after typing starts (its main-thread part: the copy, and painting the worker's tokens);
// re-searching a literal query after a keystroke; the memory that warming ten such notes adds;
// and keys typed into a coloured note of one long line. Built only with the widget library; without it this file is empty.
#if __has_include(<QApplication>) && __has_include("Views/Detail/DetailView.h")
#include "PaintMeter.h"
#include "ThreadCpuTime.h"
#include "Model/AppSettings.h"
#include "Model/NotesStore.h"
#include "QuilloryCore/Support/BackgroundPool.h"
#include "Views/Detail/DetailView.h"
#include "Views/Detail/EditorCoordinator.h"
#include "Views/Detail/EditorView.h"
#include "Views/Detail/Find/FindController.h"
#include "Views/Detail/NoteDocumentLayout.h"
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
        : ColouringScene(cssNotes(extraNotes), true)
    {
    }

    // The notes given (file name, content).
    ColouringScene(const QList<std::pair<QString, QByteArray>> &files, bool wrapLines)
    {
        const QString notes = home.path() + QStringLiteral("/notes");
        QDir().mkpath(notes);
        for (const auto &[name, content] : files) {
            QFile file(notes + QLatin1Char('/') + name);
            file.open(QIODevice::WriteOnly);
            file.write(content);
        }
        // The editor's layout is the application's.
        platform.plainTextLayouts = [](QTextDocument *document) { return new NoteDocumentLayout(document); };
        settings = std::make_unique<AppSettings>(home.path() + QStringLiteral("/settings.ini"));
        settings->setNotesDirectory(notes);
        settings->setWrapLines(wrapLines);
        store = std::make_unique<NotesStore>(settings.get(), &platform);
        view = std::make_unique<DetailView>(store.get(), settings.get());
        find = std::make_unique<FindController>(store.get(), [this] { return view->currentTextView(); });
        view->setFindController(find.get());
        view->resize(900, 640);
        view->show();
        QApplication::processEvents();
    }

    static QList<std::pair<QString, QByteArray>> cssNotes(int extraNotes)
    {
        const QByteArray text = cssNote();
        QList<std::pair<QString, QByteArray>> files{{QStringLiteral("Stile.css"), text}, {QStringLiteral("Stile.txt"), text}};
        for (int i = 0; i < extraNotes; ++i)
            files.append({QStringLiteral("Altro%1.css").arg(i), text});
        return files;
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

    // A text that arrives in slices all in, and the colouring after it painted.
    void settleAll()
    {
        for (int i = 0; i < 200; ++i) {
            platform.advance(200ms);
            BackgroundPool::instance()->waitForDone();
            QApplication::processEvents();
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


// Records that differ in their numbers, as an export of a table reads.
QByteArray recordsJSON(qsizetype size)
{
    QByteArray text = "[";
    for (int i = 0; text.size() < size; ++i) {
        text += (i ? "," : "") + QByteArray("{\"id\":") + QByteArray::number(i) + ",\"nome\":\"voce numero "
                + QByteArray::number(i) + "\",\"attiva\":true,\"valore\":" + QByteArray::number(i / 4.0, 'f', 2) + "}";
    }
    return text + "]";
}

void press(QWidget *text, Qt::Key key, const QString &typed, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers, typed);
    QApplication::sendEvent(text, &event);
}

void typeA(QWidget *text)
{
    press(text, Qt::Key_A, QStringLiteral("a"));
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

// Arg 0: lines wrapped (1) or not (0); arg 1: the key: a letter inside a string (0), a quote there,
// which turns what follows inside out (1), Backspace (2), a digit inside a number (3).
static void BM_KeystrokeColouredLongLine(benchmark::State &state)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        state.SkipWithError("needs a QApplication");
        return;
    }
    ColouringScene scene({{QStringLiteral("Dati.json"), recordsJSON(900'000)}}, state.range(0) == 1);
    scene.select(QStringLiteral("Dati.json"));
    scene.settleAll();
    QPlainTextEdit *text = scene.view->currentTextView();
    // The middle of the line, inside "voce numero N" or after a digit of an id.
    const QString whole = text->document()->toRawText();
    const qsizetype middle = whole.size() / 2;
    const qsizetype at = state.range(1) == 3 ? whole.indexOf(u"\"id\":", middle) + 6 : whole.indexOf(u"voce", middle) + 2;
    QTextCursor cursor = text->textCursor();
    cursor.setPosition(int(at));
    text->setTextCursor(cursor);
    text->centerCursor();
    scene.settleAll();
    PaintMeter keyPaint, recolourPaint;
    double keyCpu = 0, recolourCpu = 0;
    for (auto _ : state) {
        const qint64 start = threadCpuNs();
        text->viewport()->installEventFilter(&keyPaint);
        switch (state.range(1)) {
        case 0: press(text, Qt::Key_A, QStringLiteral("a")); break;
        case 1: press(text, Qt::Key_QuoteDbl, QStringLiteral("\"")); break;
        case 2: press(text, Qt::Key_Backspace, {}); break;
        default: press(text, Qt::Key_5, QStringLiteral("5")); break;
        }
        // The paint of what the key changed, as the window would do it.
        QApplication::processEvents();
        const qint64 typed = threadCpuNs();
        text->viewport()->removeEventFilter(&keyPaint);
        text->viewport()->installEventFilter(&recolourPaint);
        // The worker's tokenising is waited for, not counted: the clock is the main thread's.
        scene.platform.advance(120ms);
        BackgroundPool::instance()->waitForDone();
        QApplication::processEvents();
        const qint64 recoloured = threadCpuNs();
        text->viewport()->removeEventFilter(&recolourPaint);
        keyCpu += (typed - start) / 1e6;
        recolourCpu += (recoloured - typed) / 1e6;
        state.PauseTiming();
        press(text, Qt::Key_Z, {}, Qt::ControlModifier);
        scene.settleAll();
        state.ResumeTiming();
    }
    state.counters["key_cpu_ms"] = keyCpu / double(state.iterations());
    state.counters["recolour_cpu_ms"] = recolourCpu / double(state.iterations());
    // The share of the view painted again, per key and per recolouring.
    const double viewArea = double(text->viewport()->width()) * text->viewport()->height() * double(state.iterations());
    state.counters["key_painted"] = double(keyPaint.paintedPixels) / viewArea;
    state.counters["recolour_painted"] = double(recolourPaint.paintedPixels) / viewArea;
}
BENCHMARK(BM_KeystrokeColouredLongLine)
        ->ArgsProduct({{1, 0}, {0, 1, 2, 3}})
        ->Unit(benchmark::kMillisecond)
        ->Iterations(8);

#endif
