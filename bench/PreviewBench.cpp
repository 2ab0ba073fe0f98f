// The previews of the largest notes that can be previewed (1,000,000 characters), as the user
// feels them: from the text to the first painted screen of a Markdown page, of a JSON tree shown
// collapsed and of a CSV table; and scrolling the Markdown page one screen at a time (each
// iteration is one frame). Built only with the widget library; without it this file is empty.
#if __has_include(<QApplication>) && __has_include("Views/Preview/MarkdownPreview.h")
#include "Views/Preview/CSVPreview.h"
#include "Views/Preview/JSONPreview.h"
#include "Views/Preview/MarkdownPreview.h"

#include <QCoreApplication>
#include <QScrollBar>
#include <QTableView>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr qsizetype limit = 1'000'000;

QString markdownNote()
{
    const QString section = QStringLiteral(
            "## Capitolo %1\n\n"
            "Un paragrafo con *corsivo*, **grassetto**, `codice` e un [collegamento](altra.md#parte) "
            "che continua su una seconda riga\nper vedere come va a capo il testo lungo della pagina.\n\n"
            "- primo punto con ~~barrato~~\n- secondo punto\n  - annidato\n- [x] fatto\n\n"
            "> Una citazione di una riga.\n\n"
            "```js\nfunction f%1(a) {\n  return a * 2; // doppio\n}\n```\n\n"
            "| Nome | Valore |\n|:--|--:|\n| uno | 1 |\n| due | 2 |\n\n");
    QString text;
    for (int i = 0; text.size() < limit - 600; ++i)
        text += section.arg(i);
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

void BM_CSVPreviewFirstScreen(benchmark::State &state)
{
    const QString text = csvNote();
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
BENCHMARK(BM_CSVPreviewFirstScreen)->Unit(benchmark::kMillisecond);

} // namespace
#endif
