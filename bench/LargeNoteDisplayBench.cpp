// The first display of a 32 MiB note as the user feels it: the time until its first screen is
// painted, until its whole text is in, and the longest the window waited between two turns of
// its event loop meanwhile. Then where the time of building its text document goes, stage by
// stage: turning the kept text into a string, inserting it into a text document with and without
// its plain-text layout (and with undo on), attaching the layout afterwards, the editor's
// setDocument and style, the first paint, and one pass of Qt's plain-text layout over every
// block. Built only with the widget library.
#if __has_include(<QApplication>) && __has_include("Views/Detail/ZoomableTextView.h")
#include "QuietBenchPlatform.h"
#include "LargeNoteFolder.h"
#include "ThreadCpuTime.h"
#include "Model/AppSettings.h"
#include "Model/DesktopPlatform.h"
#include "Model/NoteDocument.h"
#include "Model/NoteText.h"
#include "Model/NotesStore.h"
#include "Views/Detail/DetailView.h"
#include "Views/Detail/ZoomableTextView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <QPlainTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

const NoteText &largeText()
{
    static const NoteText text = [] {
        QString built;
        built.reserve(33'554'432);
        for (int i = 0; built.size() < 33'554'432 - 128; ++i)
            built += QStringLiteral("Una riga di appunti, abbastanza lunga da somigliare a un testo %1\n").arg(i);
        return NoteText::fromDocumentText(built, NoteDocument::LineEnding::lf);
    }();
    return text;
}

const QString &largeString()
{
    static const QString text = largeText().toString();
    return text;
}

// Minified JSON of exactly size bytes, on one line (spaces before the closing bracket make up the
// rest): a note of the largest size the program reads must not grow past it.
QByteArray oneLineJSON(qsizetype size)
{
    QByteArray text = "[";
    text.reserve(size);
    for (int i = 0;; ++i) {
        const QByteArray entry = (i ? "," : "") + QByteArray("{\"id\":") + QByteArray::number(i)
                + ",\"nome\":\"voce numero " + QByteArray::number(i) + "\",\"attiva\":true,\"valore\":"
                + QByteArray::number(i * 0.25) + "}";
        if (text.size() + entry.size() + 1 > size)
            break;
        text += entry;
    }
    text += QByteArray(size - text.size() - 1, ' ');
    text += ']';
    return text;
}

} // namespace

// Arg 0: the note's text was read in the background before; 1: selecting it reads its file.
// Counters: first_paint_ms (selecting the note until its first screen is painted), text_ms
// (until the first turn of the event loop with part of its text in the editor; when the text
// is still being read, the first screen is an empty editor), complete_ms (until its whole text
// is in the document), longest_turn_ms (the longest gap between two turns of the event loop
// meanwhile, the first display included) and longest_turn_cpu_ms (the most CPU the main thread
// spent in one of those gaps).
static void firstDisplay(benchmark::State &state, const QByteArray &content, const QString &fileName,
                         bool readBefore)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        state.SkipWithError("needs a QApplication");
        return;
    }
    QTemporaryDir home;
    const QString notes = writeLargeNoteFolder(home.path(), fileName, content);
    AppSettings settings(home.path() + QStringLiteral("/settings.ini"));
    settings.setNotesDirectory(notes);
    QuietBenchPlatform platform;
    double firstPaint = 0, textShown = 0, complete = 0, longestTurn = 0, longestTurnCpu = 0;
    for (auto _ : state) {
        NotesStore store(&settings, &platform);
        DetailView view(&store, &settings);
        view.resize(900, 640);
        view.show();
        NoteItem *big = nullptr;
        for (NoteItem *item : store.notes()) {
            if (readBefore || item->title() != QStringLiteral("Grande"))
                store.ensureLoaded(item);
            if (item->title() == QStringLiteral("Grande"))
                big = item;
            else
                store.setSelectedID(item->id());
        }
        QApplication::processEvents();

        QElapsedTimer clock;
        clock.start();
        const qint64 cpuStart = threadCpuNs();
        store.setSelectedID(big->id());
        view.currentTextView()->viewport()->repaint();
        const qint64 painted = clock.nsecsElapsed();
        qint64 lastTurn = painted;
        qint64 longest = painted;
        qint64 lastTurnCpu = threadCpuNs();
        qint64 longestCpu = lastTurnCpu - cpuStart;
        const auto hasText = [big] { return big->builtDocument() && !big->builtDocument()->textDocument()->isEmpty(); };
        qint64 textAt = hasText() ? painted : -1;
        QEventLoop loop;
        QTimer probe;
        probe.setInterval(0);
        QObject::connect(&probe, &QTimer::timeout, &loop, [&] {
            const qint64 now = clock.nsecsElapsed();
            longest = std::max(longest, now - lastTurn);
            lastTurn = now;
            const qint64 cpuNow = threadCpuNs();
            longestCpu = std::max(longestCpu, cpuNow - lastTurnCpu);
            lastTurnCpu = cpuNow;
            if (textAt < 0 && hasText())
                textAt = now;
            if (big->builtDocument() && big->builtDocument()->isComplete())
                loop.quit();
        });
        probe.start();
        loop.exec();
        firstPaint += painted / 1e6;
        textShown += textAt / 1e6;
        complete += clock.nsecsElapsed() / 1e6;
        longestTurn = std::max(longestTurn, longest / 1e6);
        longestTurnCpu = std::max(longestTurnCpu, longestCpu / 1e6);
        state.SetIterationTime(clock.nsecsElapsed() / 1e9);
    }
    state.counters["first_paint_ms"] = firstPaint / double(state.iterations());
    state.counters["text_ms"] = textShown / double(state.iterations());
    state.counters["complete_ms"] = complete / double(state.iterations());
    state.counters["longest_turn_ms"] = longestTurn;
    state.counters["longest_turn_cpu_ms"] = longestTurnCpu;
}

static void BM_LargeNoteFirstDisplay32MiB(benchmark::State &state)
{
    firstDisplay(state, largeString().toUtf8(), QStringLiteral("Grande.txt"), state.range(0) == 0);
}
BENCHMARK(BM_LargeNoteFirstDisplay32MiB)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

// The same for a note of one line of minified JSON; arg: its size in bytes (5 MB, 32 MiB), read
// in the background before.
static void BM_OneLineNoteFirstDisplay(benchmark::State &state)
{
    firstDisplay(state, oneLineJSON(state.range(0)), QStringLiteral("Grande.json"), true);
}
BENCHMARK(BM_OneLineNoteFirstDisplay)->Arg(5'000'000)->Arg(33'554'432)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

static void BM_LargeNoteToString(benchmark::State &state)
{
    largeText();
    for (auto _ : state)
        benchmark::DoNotOptimize(largeText().toString());
}
BENCHMARK(BM_LargeNoteToString)->Unit(benchmark::kMillisecond);

// Arg: 0 no layout, 1 the plain-text layout set before the text.
static void BM_LargeNoteSetPlainText(benchmark::State &state)
{
    for (auto _ : state) {
        auto document = std::make_unique<QTextDocument>();
        if (state.range(0) == 1)
            document->setDocumentLayout(new QPlainTextDocumentLayout(document.get()));
        document->setPlainText(largeString());
        state.PauseTiming();
        document.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LargeNoteSetPlainText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2);

// The text inserted through a cursor with undo on, no layout.
static void BM_LargeNoteInsertWithUndo(benchmark::State &state)
{
    for (auto _ : state) {
        auto document = std::make_unique<QTextDocument>();
        QTextCursor(document.get()).insertText(largeString());
        state.PauseTiming();
        document.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LargeNoteInsertWithUndo)->Unit(benchmark::kMillisecond)->Iterations(2);

static void BM_LargeNoteAttachLayout(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto document = std::make_unique<QTextDocument>();
        document->setPlainText(largeString());
        state.ResumeTiming();
        document->setDocumentLayout(new QPlainTextDocumentLayout(document.get()));
        state.PauseTiming();
        document.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LargeNoteAttachLayout)->Unit(benchmark::kMillisecond)->Iterations(2);

static void BM_LargeNoteDocumentNow(benchmark::State &state)
{
    for (auto _ : state) {
        auto document = std::make_unique<NoteDocument>(largeText().toString(), largeText().lineEnding(),
                                                       [](QTextDocument *d) { return new QPlainTextDocumentLayout(d); });
        state.PauseTiming();
        document.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LargeNoteDocumentNow)->Unit(benchmark::kMillisecond)->Iterations(2);

// Stage: 0 view construction with setDocument, 1 the style (font), 2 show and resize, 3 first paint.
static void BM_LargeNoteEditorStages(benchmark::State &state)
{
    if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        state.SkipWithError("needs a QApplication");
        return;
    }
    const int stage = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto document = std::make_unique<NoteDocument>(largeText().toString(), largeText().lineEnding(),
                                                       [](QTextDocument *d) { return new QPlainTextDocumentLayout(d); });
        std::unique_ptr<ZoomableTextView> view;
        auto run = [&](int at, auto &&step) {
            if (at == stage)
                state.ResumeTiming();
            step();
            if (at == stage)
                state.PauseTiming();
        };
        run(0, [&] { view = std::make_unique<ZoomableTextView>(document->textDocument()); });
        run(1, [&] { view->applyStyle(EditorStyle{14, EditorFontStyle::monospaced}); });
        run(2, [&] {
            view->resize(900, 640);
            view->show();
            QApplication::processEvents();
        });
        run(3, [&] { view->viewport()->repaint(); });
        view.reset();
        document.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LargeNoteEditorStages)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(2);

static void BM_LargeNoteViewOnBuiltDocument(benchmark::State &state)
{
    auto document = std::make_unique<NoteDocument>(largeText().toString(), largeText().lineEnding(),
                                                   [](QTextDocument *d) { return new QPlainTextDocumentLayout(d); });
    for (auto _ : state) {
        auto view = std::make_unique<ZoomableTextView>(document->textDocument());
        benchmark::DoNotOptimize(view.get());
    }
}
BENCHMARK(BM_LargeNoteViewOnBuiltDocument)->Unit(benchmark::kMillisecond)->Iterations(12);


// One pass over every block, as Qt's plain-text layout makes on a change of the text option
// (arg 0), of the text width (arg 1), with each block's layout already made.
static void BM_LargeNoteLayoutPass(benchmark::State &state)
{
    QTextDocument document;
    auto *layout = new QPlainTextDocumentLayout(&document);
    document.setDocumentLayout(layout);
    document.setPlainText(largeString());
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        block.layout();
    ZoomableTextView view(&document);
    view.resize(900, 640);
    view.show();
    QApplication::processEvents();
    int width = 900;
    for (auto _ : state) {
        if (state.range(0) == 0) {
            document.setDefaultTextOption(document.defaultTextOption());
        } else {
            view.resize(width += 1, 640);
            QApplication::processEvents();
        }
    }
}
BENCHMARK(BM_LargeNoteLayoutPass)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(10);
#endif

// Arg 0: built at once; 1: by slices, completed at once; 2: by slices with the view attached;
// 3: a note of one line of 5 MB of minified JSON, by slices with the view attached.
static void BM_LargeNoteKeystrokeAfterBuild(benchmark::State &state)
{
    static const NoteText oneLine = NoteText::fromFileText(QString::fromUtf8(oneLineJSON(5'000'000)));
    const NoteText &text = state.range(0) == 3 ? oneLine : largeText();
    auto document = std::make_unique<NoteDocument>(QString(), NoteDocument::LineEnding::lf,
                                                   [](QTextDocument *d) { return new QPlainTextDocumentLayout(d); });
    std::unique_ptr<ZoomableTextView> view;
    if (state.range(0) >= 2) {
        document->buildFrom(text);
        view = std::make_unique<ZoomableTextView>(document->textDocument());
        view->resize(900, 640);
        view->show();
        while (!document->isComplete())
            QApplication::processEvents();
    } else {
        document->buildFrom(largeText());
        document->complete();
        if (state.range(0) == 0)
            document->replaceText(largeString());
        view = std::make_unique<ZoomableTextView>(document->textDocument());
        view->resize(900, 640);
        view->show();
    }
    QApplication::processEvents();
    QTextCursor cursor = view->textCursor();
    cursor.setPosition(int(document->length() / 2));
    view->setTextCursor(cursor);
    view->centerCursor();
    for (auto _ : state) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
        QApplication::sendEvent(view.get(), &press);
        QApplication::processEvents();
        view->viewport()->repaint();
        // Erased again unmeasured, so that the line does not grow with the iterations.
        state.PauseTiming();
        QKeyEvent erase(QEvent::KeyPress, Qt::Key_Backspace, Qt::NoModifier);
        QApplication::sendEvent(view.get(), &erase);
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LargeNoteKeystrokeAfterBuild)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);
