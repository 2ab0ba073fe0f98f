// The previews of the largest notes that can be previewed (1,000,000 characters), as the user
// feels them: from the text to the first painted screen of a Markdown page, of a JSON tree shown
// collapsed and of a CSV table; and scrolling the Markdown page one screen at a time (each
// iteration is one frame). Built only with the widget library; without it this file is empty.
#if __has_include(<QApplication>) && __has_include("Views/Preview/MarkdownPreview.h")
#include "Views/Preview/CSVPreview.h"
#include "Views/Preview/JSONPreview.h"
#include "Views/Preview/MarkdownPreview.h"
#include "Model/TextDocumentRetirement.h"
#include "tests/Views/Preview/MarkdownStressTexts.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QScrollBar>
#include <QTableView>
#include <benchmark/benchmark.h>
#include <ctime>
#include <memory>

namespace {

constexpr qsizetype limit = 1'000'000;

QString markdownNote()
{
    return MarkdownStressTexts::prose(limit - 600);
}

// A list of 19,000 short items, as long as a preview takes.
QString listNote()
{
    QString text;
    for (int i = 0; i < 19'000; ++i)
        text += QStringLiteral("- voce numero %1 con **grassetto** e `codice`\n").arg(i);
    return text;
}

QString jsonNote()
{
    QString text = QStringLiteral("[");
    for (int i = 0; text.size() < limit - 200; ++i) {
        text += QStringLiteral("{\"id\": %1, \"nome\": \"elemento %1\", \"valori\": [1, 2.5, true, null], "
                               "\"figlio\": {\"a\": \"b\"}},\n")
                        .arg(i);
    }
    text += QStringLiteral("{}]");
    return text;
}

QString csvNote()
{
    QString text = QStringLiteral("id,nome,prezzo,quantità,note\n");
    for (int i = 0; text.size() < limit - 100; ++i)
        text += QStringLiteral("%1,articolo %1,%2,%3,\"nota, con virgola\"\n").arg(i).arg(i * 0.5).arg(i % 17);
    return text;
}

template<typename Preview>
std::unique_ptr<Preview> shownPreview()
{
    auto preview = std::make_unique<Preview>();
    preview->resize(900, 700);
    preview->show();
    // Until the window is exposed, repaint() paints nothing.
    for (int i = 0; i < 20 && !preview->isVisible(); ++i)
        QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return preview;
}

void BM_MarkdownPreviewFirstScreen(benchmark::State &state)
{
    const QString text = markdownNote();
    int paints = 0;
    for (auto _ : state) {
        auto preview = shownPreview<MarkdownPreview>();
        preview->setText(text);
        preview->viewport()->repaint();
        state.PauseTiming();
        // The whole text's plan, made off the main thread, is no part of the first screen.
        while (preview->isPlanning())
            QCoreApplication::processEvents();
        paints += preview->isVisible() ? 1 : 0;
        preview.reset();
        state.ResumeTiming();
    }
    state.counters["characters"] = double(text.size());
    state.counters["visible"] = paints;
}
BENCHMARK(BM_MarkdownPreviewFirstScreen)->Unit(benchmark::kMillisecond);

void BM_MarkdownPreviewScrollFrame(benchmark::State &state)
{
    auto preview = shownPreview<MarkdownPreview>();
    preview->setText(markdownNote());
    while (preview->isPlanning())
        QCoreApplication::processEvents();
    preview->completePage();
    QScrollBar *bar = preview->verticalScrollBar();
    for (auto _ : state) {
        int next = bar->value() + bar->pageStep();
        if (next >= bar->maximum())
            next = 0;
        bar->setValue(next);
        preview->viewport()->repaint();
    }
    state.counters["scrollRange"] = bar->maximum();
}
BENCHMARK(BM_MarkdownPreviewScrollFrame)->Unit(benchmark::kMillisecond);

// Shows the preview of a text and runs the event loop until its page is complete: the longest
// single turn of the loop (the window's longest wait), the time to the first painted screen and
// the whole time, in milliseconds.
struct PreviewRun
{
    double longest = 0;
    // The same on the main thread's own processor time: on a busy machine a turn's wall time
    // also counts the time other processes held the processor.
    double longestCpu = 0;
    double firstScreen = 0;
    double total = 0;
};

double threadCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

PreviewRun runPreview(const QString &text)
{
    auto preview = shownPreview<MarkdownPreview>();
    PreviewRun run;
    QElapsedTimer clock;
    clock.start();
    QElapsedTimer turn;
    turn.start();
    double cpu = threadCpuMs();
    preview->setText(text);
    run.longest = turn.nsecsElapsed() / 1e6;
    run.longestCpu = threadCpuMs() - cpu;
    bool painted = false;
    while (!preview->isPageComplete() || !painted) {
        turn.restart();
        if (!painted && preview->plan()) {
            preview->viewport()->repaint();
            painted = true;
            run.firstScreen = clock.nsecsElapsed() / 1e6;
        }
        cpu = threadCpuMs();
        QCoreApplication::processEvents();
        run.longest = std::max(run.longest, turn.nsecsElapsed() / 1e6);
        run.longestCpu = std::max(run.longestCpu, threadCpuMs() - cpu);
        if (preview->isPlanning())
            QThread::usleep(200);
    }
    // Qt's own layout of what was written goes on in steps of its own after the last piece.
    for (int i = 0; i < 50; ++i) {
        turn.restart();
        cpu = threadCpuMs();
        QCoreApplication::processEvents();
        run.longest = std::max(run.longest, turn.nsecsElapsed() / 1e6);
        run.longestCpu = std::max(run.longestCpu, threadCpuMs() - cpu);
    }
    run.total = clock.nsecsElapsed() / 1e6;
    return run;
}

// The longest wait of the window while the preview of each hostile note is shown.
void BM_MarkdownPreviewLongestHold(benchmark::State &state)
{
    QString text;
    switch (state.range(0)) {
    case 0:
        text = MarkdownStressTexts::nestedQuotes();
        state.SetLabel("50 nested quotes");
        break;
    case 1:
        text = MarkdownStressTexts::nestedList();
        state.SetLabel("list nested 100 levels");
        break;
    case 2:
        text = MarkdownStressTexts::quotesAndDeepList();
        state.SetLabel("94 KB of 500 quotes and a 300-level list");
        break;
    case 3:
        text = MarkdownStressTexts::largeTable();
        state.SetLabel("table of 100,000 rows");
        break;
    case 4:
        text = MarkdownStressTexts::prose(limit);
        state.SetLabel("1 MB of prose");
        break;
    }
    PreviewRun worst;
    for (auto _ : state) {
        const PreviewRun run = runPreview(text);
        worst.longest = std::max(worst.longest, run.longest);
        worst.longestCpu = std::max(worst.longestCpu, run.longestCpu);
        worst.firstScreen = std::max(worst.firstScreen, run.firstScreen);
        worst.total = std::max(worst.total, run.total);
        state.SetIterationTime(run.total / 1e3);
    }
    state.counters["longest_ms"] = worst.longest;
    state.counters["longest_cpu_ms"] = worst.longestCpu;
    state.counters["first_screen_ms"] = worst.firstScreen;
    state.counters["characters"] = double(text.size());
}
BENCHMARK(BM_MarkdownPreviewLongestHold)->DenseRange(0, 4)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The whole page of the same kind of Markdown at 10 KB, 100 KB and 1 MB: written and laid out
// to its end.
void BM_MarkdownPreviewWholePage(benchmark::State &state)
{
    const QString text = MarkdownStressTexts::prose(state.range(0));
    for (auto _ : state) {
        auto preview = shownPreview<MarkdownPreview>();
        preview->setText(text);
        while (preview->isPlanning())
            QCoreApplication::processEvents();
        preview->completePage();
        benchmark::DoNotOptimize(preview->document()->size());
        state.PauseTiming();
        preview.reset();
        state.ResumeTiming();
    }
    state.counters["characters"] = double(text.size());
}
BENCHMARK(BM_MarkdownPreviewWholePage)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// Resizing the window over a complete page of 1 MB of prose, or of a list of 19,000 items, read halfway down: the longest turn of the
// event loop (in wall and in the main thread's processor time) from the resize until the page is
// laid out again.
void BM_MarkdownPreviewResize(benchmark::State &state)
{
    auto preview = shownPreview<MarkdownPreview>();
    preview->setText(state.range(0) == 0 ? markdownNote() : listNote());
    while (preview->isPlanning())
        QCoreApplication::processEvents();
    preview->completePage();
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();
    // The reader is halfway down the page: the relayout comes back to the same text.
    preview->verticalScrollBar()->setValue(preview->verticalScrollBar()->maximum() / 2);
    double longest = 0;
    double longestCpu = 0;
    int width = 700;
    for (auto _ : state) {
        width = width == 700 ? 900 : 700;
        QElapsedTimer turn;
        turn.start();
        double cpu = threadCpuMs();
        preview->resize(width, 700);
        preview->viewport()->repaint();
        longest = std::max(longest, turn.nsecsElapsed() / 1e6);
        longestCpu = std::max(longestCpu, threadCpuMs() - cpu);
        for (int i = 0; i < 50 || !preview->isPageComplete(); ++i) {
            turn.restart();
            cpu = threadCpuMs();
            QCoreApplication::processEvents();
            longest = std::max(longest, turn.nsecsElapsed() / 1e6);
            longestCpu = std::max(longestCpu, threadCpuMs() - cpu);
        }
    }
    state.counters["longest_ms"] = longest;
    state.counters["longest_cpu_ms"] = longestCpu;
}
BENCHMARK(BM_MarkdownPreviewResize)->Arg(0)->Arg(1)->Iterations(6)->Unit(benchmark::kMillisecond);

// Closing the preview of a complete long page, and the turn after a zoom step that lets the old
// page go: the main thread's processor time of that one wait. The page is freed on another
// thread, which each iteration waits for outside the count.
void BM_MarkdownPreviewLetGo(benchmark::State &state)
{
    const bool list = state.range(0) == 0;
    const bool zoom = state.range(1) == 1;
    const QString text = list ? listNote() : markdownNote();
    double longestCpu = 0;
    double totalCpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto preview = shownPreview<MarkdownPreview>();
        preview->setText(text);
        while (preview->isPlanning())
            QCoreApplication::processEvents();
        preview->completePage();
        for (int i = 0; i < 50; ++i)
            QCoreApplication::processEvents();
        if (zoom) {
            preview->setBaseSize(preview->baseSize() + 1);
            preview->completePage();
        }
        state.ResumeTiming();
        const double cpu = threadCpuMs();
        if (zoom)
            QCoreApplication::processEvents();
        else
            preview.reset();
        const double spent = threadCpuMs() - cpu;
        state.PauseTiming();
        longestCpu = std::max(longestCpu, spent);
        totalCpu += spent;
        preview.reset();
        TextDocumentRetirement::waitForRetired();
        state.ResumeTiming();
    }
    state.SetLabel(std::string(list ? "19,000 list items" : "1 MB of prose") + (zoom ? ", zoom step" : ", close"));
    state.counters["longest_cpu_ms"] = longestCpu;
    state.counters["mean_cpu_ms"] = totalCpu / double(state.iterations());
}
BENCHMARK(BM_MarkdownPreviewLetGo)->ArgsProduct({{0, 1}, {0, 1}})->Iterations(5)->Unit(benchmark::kMillisecond);

void BM_JSONPreviewCollapsedFirstScreen(benchmark::State &state)
{
    const QString text = jsonNote();
    for (auto _ : state) {
        auto preview = shownPreview<JSONPreview>();
        preview->setText(text);
        preview->repaint();
        state.PauseTiming();
        preview.reset();
        state.ResumeTiming();
    }
    state.counters["characters"] = double(text.size());
}
BENCHMARK(BM_JSONPreviewCollapsedFirstScreen)->Unit(benchmark::kMillisecond);

// Shows a CSV note and paints its first screen, each iteration in a new preview.
void showCSVFirstScreen(benchmark::State &state, const QString &text)
{
    for (auto _ : state) {
        auto preview = shownPreview<CSVPreview>();
        preview->setText(text);
        preview->tableView()->viewport()->repaint();
        state.PauseTiming();
        preview.reset();
        state.ResumeTiming();
    }
    state.counters["characters"] = double(text.size());
}

void BM_CSVPreviewFirstScreen(benchmark::State &state)
{
    showCSVFirstScreen(state, csvNote());
}
BENCHMARK(BM_CSVPreviewFirstScreen)->Unit(benchmark::kMillisecond);

// A CSV note of one header and one row of 10,000 cells each: shown and painted.
void BM_CSVPreviewWideRowFirstScreen(benchmark::State &state)
{
    QString row;
    for (int i = 0; i < 10'000; ++i)
        row += QStringLiteral("c%1,").arg(i);
    row.chop(1);
    showCSVFirstScreen(state, row + u'\n' + row + u'\n');
}
BENCHMARK(BM_CSVPreviewWideRowFirstScreen)->Unit(benchmark::kMillisecond);

// Resizing the window over the preview of a CSV note of 100,000 rows (as the sweep's tabella.csv):
// the main thread's processor time in the longest turn from the resize until the view is quiet.
void BM_CSVPreviewResize(benchmark::State &state)
{
    QString text = QStringLiteral("id,nome,citta,importo\n");
    for (int i = 0; i < 100'000; ++i)
        text += QStringLiteral("%1,nome %1,citta %2,%3.%4\n").arg(i).arg(i % 97).arg(i * 3).arg(i % 100, 2, 10, QChar(u'0'));
    auto preview = shownPreview<CSVPreview>();
    preview->setText(text);
    for (int i = 0; i < 2000 && preview->findChild<QTableView *>()->model()->rowCount() < 100'000; ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    for (int i = 0; i < 50; ++i)
        QCoreApplication::processEvents();
    double longestCpu = 0;
    int width = 900;
    for (auto _ : state) {
        width = width == 900 ? 1160 : 900;
        double cpu = threadCpuMs();
        preview->resize(width, 700);
        preview->repaint();
        longestCpu = std::max(longestCpu, threadCpuMs() - cpu);
        for (int i = 0; i < 20; ++i) {
            cpu = threadCpuMs();
            QCoreApplication::processEvents();
            longestCpu = std::max(longestCpu, threadCpuMs() - cpu);
        }
    }
    state.counters["longest_cpu_ms"] = longestCpu;
    state.counters["rows"] = preview->findChild<QTableView *>()->model()->rowCount();
}
BENCHMARK(BM_CSVPreviewResize)->Iterations(6)->Unit(benchmark::kMillisecond);

} // namespace
#endif
