// The pure readers on what users paste and keep: JSON documents, delimited tables and the
// format guess on a pasted text, at 1 MB and at the 32 MiB note limit.
#include "QuilloryCore/CSV/CSVParser.h"
#include "QuilloryCore/JSON/JSONFormatter.h"
#include "QuilloryCore/JSON/JSONParser.h"
#include "QuilloryCore/Text/FormatDetector.h"

#include <benchmark/benchmark.h>

#include <map>

namespace {

// Sizes count QString characters, not bytes: one decimal megabyte, and the binary 32 MiB limit of
// 33,554,432 characters.
constexpr qsizetype megabyte = 1'000'000;
constexpr qsizetype noteLimit = 32 * 1024 * 1024;

// The benchmarks pass these values as integer arguments and convert them back with
// Shape(state.range(0)).
enum class Shape { records, numbers, escapedStrings, csv, prose };

// Repeats numbered items until the text reaches size characters; JSON shapes are closed as an
// array. Built once per (shape, size) and kept: generation is not what is measured.
const QString &sample(Shape shape, qsizetype size)
{
    // A built sample stays here for the whole run. std::map never moves its nodes, so the returned
    // reference stays valid as other samples are added.
    static std::map<std::pair<Shape, qsizetype>, QString> cache;
    QString &text = cache[{shape, size}];
    // An empty entry means the sample has not been built yet; every shape appends at least one
    // item, so a built sample is never empty.
    if (!text.isEmpty())
        return text;
    const bool isJSON = shape == Shape::records || shape == Shape::numbers || shape == Shape::escapedStrings;
    // The loop stops only after the size is passed, so it can overshoot by up to one item, plus
    // the closing bracket.
    text.reserve(size + 256);
    if (isJSON)
        text += u'[';
    // The size is checked before each item, so the text ends with the first item that reaches it.
    // A 1,000,000-character sample therefore ends a little past the size, never short of it.
    for (qsizetype i = 0; text.size() < size; ++i) {
        // The separator goes before every item but the first, so the JSON array has no trailing
        // comma.
        if (isJSON && i > 0)
            text += u',';
        const QString n = QString::number(i);
        switch (shape) {
        case Shape::records:
            text += u"\n  {\"id\": "_qs + n + u", \"nome\": \"Voce "_qs + n
                + u"\", \"tag\": [\"casa\", \"lavoro\"], \"attivo\": true, \"punteggio\": -12.50E+3, \"nota\": null}"_qs;
            break;
        case Shape::numbers:
            // Each item holds three numbers; for i = 12 it is 12.25e-3,12,-0.12.
            text += n + u".25e-3,"_qs + n + u",-0."_qs + n;
            break;
        case Shape::escapedStrings:
            // The JSON escapes, including an escaped surrogate pair, sit beside raw non-ASCII
            // characters, so the parser must both decode escapes and copy plain text.
            text += u"\"caff\\u00e8 \\\"citato\\\" \\\\ riga\\nnuova\\t😀 città "_qs + n + u" \\uD83D\\uDE00 è così\""_qs;
            break;
        case Shape::csv:
            // Each record has a quoted comma, doubled quotes and a quoted CRLF inside a field, and
            // ends with CRLF.
            text += n + u",\"Rossi, Mario\",\"dice \"\"ciao\"\"\",12.5,\"due\r\nrighe\",città\r\n"_qs;
            break;
        case Shape::prose:
            text += u"Riga "_qs + n + u" di un testo qualsiasi, scritto per prova; con parole accentate: però, già.\n"_qs;
            break;
        }
    }
    if (isJSON)
        text += u']';
    return text;
}

qsizetype sizeArg(const benchmark::State &state)
{
    // Argument 0 selects one megabyte; any other value selects the note limit.
    return state.range(1) == 0 ? megabyte : noteLimit;
}

void BM_JSONParse(benchmark::State &state)
{
    const QString &text = sample(Shape(state.range(0)), sizeArg(state));
    for (auto _ : state) {
        auto result = JSONParser::parse(text);
        // A failed parse marks the run as errored rather than timing an error path.
        if (!result)
            state.SkipWithError("invalid sample");
        benchmark::DoNotOptimize(result);
    }
    // Bytes are counted at two per character, the UTF-16 size: 2,000,000 bytes per iteration at
    // one megabyte.
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_JSONParse)
    ->ArgsProduct({{int(Shape::records), int(Shape::numbers), int(Shape::escapedStrings)}, {0, 1}})
    ->ArgNames({"shape", "32MiB"})
    ->Unit(benchmark::kMillisecond);

void BM_JSONParseErrorAtEndOfLongLine(benchmark::State &state)
{
    // An unterminated string on one 1 MB line of non-ASCII text: the column counts characters.
    const QString text = u'"' + QString::fromUtf8("città e\xCC\x81 ").repeated(megabyte / 10);
    for (auto _ : state)
        benchmark::DoNotOptimize(JSONParser::parse(text));
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_JSONParseErrorAtEndOfLongLine)->Unit(benchmark::kMillisecond);

void BM_JSONPrettyPrinted(benchmark::State &state)
{
    const QString &text = sample(Shape::records, sizeArg(state));
    // The sample is parsed once outside the loop, so only formatting is timed.
    const JSONValue value = *JSONParser::parse(text);
    for (auto _ : state)
        benchmark::DoNotOptimize(JSONFormatter::prettyPrinted(value, 2));
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
// The first argument is a fixed placeholder; only the size varies.
BENCHMARK(BM_JSONPrettyPrinted)->ArgsProduct({{0}, {0, 1}})->ArgNames({"", "32MiB"})->Unit(benchmark::kMillisecond);

void BM_JSONMinified(benchmark::State &state)
{
    const QString &text = sample(Shape::escapedStrings, sizeArg(state));
    const JSONValue value = *JSONParser::parse(text);
    for (auto _ : state)
        benchmark::DoNotOptimize(JSONFormatter::minified(value));
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_JSONMinified)->ArgsProduct({{0}, {0, 1}})->ArgNames({"", "32MiB"})->Unit(benchmark::kMillisecond);

void BM_CSVParse(benchmark::State &state)
{
    const QString &text = sample(Shape::csv, sizeArg(state));
    for (auto _ : state)
        benchmark::DoNotOptimize(CSVParser::parse(text));
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
BENCHMARK(BM_CSVParse)->ArgsProduct({{0}, {0, 1}})->ArgNames({"", "32MiB"})->Unit(benchmark::kMillisecond);

void BM_FormatDetect(benchmark::State &state)
{
    // Detection always runs on the full note limit, whatever the shape.
    const QString &text = sample(Shape(state.range(0)), noteLimit);
    for (auto _ : state)
        benchmark::DoNotOptimize(FormatDetector::detect(text));
    state.SetBytesProcessed(state.iterations() * text.size() * 2);
}
// prose: no format (head and CSV sample only); csv: the CSV sample; records: a full JSON parse.
BENCHMARK(BM_FormatDetect)
    ->Arg(int(Shape::prose))
    ->Arg(int(Shape::csv))
    ->Arg(int(Shape::records))
    ->ArgName("shape")
    ->Unit(benchmark::kMillisecond);

} // namespace
