/*
 * Times the Markdown parser on generated notes of about 1 Mi and 32 Mi UTF-16 units and on seven
 * hostile inputs, and times the heading slugs on 10,000 headings. Each input is built once, before
 * the timed loop, so only parsing or slugging is measured. The shared parse() helper reports
 * throughput as bytes of UTF-16 text.
 */
#include "QuilloryCore/Markdown/MarkdownLinks.h"
#include "QuilloryCore/Markdown/MarkdownParser.h"

#include <benchmark/benchmark.h>

#include <QStringList>

namespace {

// Note-like Markdown of about `size` UTF-16 units: headings, prose with inline marks, nested
// bullet, numbered and task lists, tables, fenced code and quotes, from a fixed seed.
QString generatedMarkdown(qsizetype size)
{
    // A linear congruential generator from a fixed seed, so every run parses the very same text.
    quint32 seed = 12345;
    auto next = [&seed](quint32 bound) {
        seed = seed * 1664525u + 1013904223u;
        // Dropping the low 8 bits skips this kind of generator's low bits, which repeat with short
        // periods.
        return (seed >> 8) % bound;
    };
    const QStringList words = {u"note"_qs,   u"quillory"_qs, u"testo"_qs,  u"*enfasi*"_qs, u"`codice`"_qs,
                               u"città"_qs,  u"[link](altra.md#sezione)"_qs, u"perché"_qs, u"**forte**"_qs,
                               u"lista"_qs,  u"tabella"_qs,  u"Markdown"_qs, u"anteprima"_qs, u"e"_qs, u"il"_qs};
    auto sentence = [&](int count) {
        QString text;
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                text += u' ';
            text += words[next(words.size())];
        }
        return text;
    };
    QString text;
    text.reserve(size + 4096);
    int section = 0;
    // The size is checked only between sections, so the text can overshoot the target by up to one
    // section.
    while (text.size() < size) {
        text += u"## Sezione "_qs + QString::number(++section) + u"\n\n"_qs;
        for (int p = 0; p < 3; ++p) {
            for (int line = 0; line < 4; ++line)
                text += sentence(10 + int(next(6))) + u'\n';
            text += u'\n';
        }
        for (int item = 0; item < 6; ++item) {
            // Items 2 and 5 are checked tasks; odd items (1, 3, 5) each get a nested numbered list
            // of two entries.
            text += (item % 3 == 2 ? u"- [x] "_qs : u"- "_qs) + sentence(6) + u'\n';
            if (item % 2)
                text += u"  1. "_qs + sentence(4) + u"\n  2. "_qs + sentence(4) + u'\n';
        }
        // A three-column table whose delimiter row sets left, right and centre alignment.
        text += u"\n| Nome | Valore | Nota |\n|:--|--:|:-:|\n"_qs;
        for (int row = 0; row < 8; ++row)
            text += u"| "_qs + sentence(2) + u" | "_qs + QString::number(next(10000)) + u" | "_qs + sentence(3) + u" |\n"_qs;
        text += u"\n```js\nfunction f(x) {\n    return x * 2; // doppio\n}\n```\n\n> "_qs + sentence(12)
                + u"\n> "_qs + sentence(8) + u"\n\n"_qs;
    }
    return text;
}

void parse(benchmark::State &state, const QString &text)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(MarkdownParser::parse(text));
    // Bytes are UTF-16 units times sizeof(QChar), 2 bytes each: a 1 << 20 note counts as 2 MiB per
    // iteration.
    state.SetBytesProcessed(state.iterations() * text.size() * qsizetype(sizeof(QChar)));
}

void BM_MarkdownParseNote(benchmark::State &state)
{
    parse(state, generatedMarkdown(state.range(0)));
}
BENCHMARK(BM_MarkdownParseNote)->Arg(1 << 20)->Arg(32 << 20)->Unit(benchmark::kMillisecond);

// Hostile shapes: nesting past the bound on one line and on many, blank lines, one long line,
// an unclosed fence, lazy lines inside the deepest item, markers carrying combining marks.
void BM_MarkdownParseHostile(benchmark::State &state)
{
    QString text;
    switch (state.range(0)) {
    case 0:
        text = QString(100'000, u'>');
        break;
    case 1:
        text = (QString(150, u'>') + u" x\n"_qs).repeated(100'000);
        break;
    case 2:
        text = QString(1'000'000, u'\n');
        break;
    case 3:
        text = (u"parola "_qs).repeated(150'000);
        break;
    case 4:
        text = u"```\n"_qs + (u"codice | x\n"_qs).repeated(100'000);
        break;
    case 5:
        text = (u"- "_qs).repeated(150) + u"x\n"_qs + (u"y\n"_qs).repeated(100'000);
        break;
    case 6:
        text = (u"-\u0301 x\n>\u0301 y\n"_qs).repeated(50'000);
        break;
    }
    parse(state, text);
}
BENCHMARK(BM_MarkdownParseHostile)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

void BM_MarkdownHeadingSlugs(benchmark::State &state)
{
    QStringList headings;
    for (int i = 0; i < 10'000; ++i)
        headings.append(u"Sezione "_qs + QString::number(i % 100) + u": [vedi](altra.md) perché?"_qs);
    for (auto _ : state)
        benchmark::DoNotOptimize(MarkdownLinks::uniqueSlugs(headings));
}
BENCHMARK(BM_MarkdownHeadingSlugs)->Unit(benchmark::kMillisecond);

} // namespace
