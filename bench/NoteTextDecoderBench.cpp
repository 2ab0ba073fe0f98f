// Strict UTF-8 decoding of 64 KiB of note text that is not all Latin-1 (the notes that cannot be
// kept one byte per character): Italian prose with an emoji or a euro sign every line or so,
// Japanese prose, and plain ASCII. Each is decoded sixteen ASCII bytes at a time, one byte at a
// time, and by Qt's strict decoder, which the note reading used before; bytes per second are
// reported.
#include "QuilloryCore/Text/NoteTextDecoder.h"

#include <QStringDecoder>
#include <benchmark/benchmark.h>
#include <optional>

namespace {

// A large note, still in memory the allocator reuses: what is measured is the decoding.
constexpr qsizetype textBytes = 64 * 1024;

QByteArray repeated(const QString &line)
{
    const QByteArray utf8 = line.toUtf8();
    QByteArray bytes;
    bytes.reserve(textBytes + utf8.size());
    while (bytes.size() < textBytes)
        bytes += utf8;
    return bytes;
}

QByteArray textOf(int shape)
{
    switch (shape) {
    case 0:
        return repeated(QStringLiteral("Comprare il latte 🥛 e il pane per la riunione di domani: costa 3 € in più.\n"
                                       "La riga successiva non ha niente di speciale, solo parole qualunque.\n"));
    case 1:
        return repeated(QStringLiteral("今日は会議の前に牛乳とパンを買うこと。明日の予定も確認する。\n"));
    default:
        return repeated(QStringLiteral("A plain line of ASCII text, as most notes hold, with a few words.\n"));
    }
}

const char *const shapeNames[] = {"mostly_ascii_with_emoji", "japanese", "ascii"};

// Qt's strict decoder, as the note reading used it.
std::optional<QString> decodeByQt(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder.decode(bytes);
    return decoder.hasError() ? std::nullopt : std::optional<QString>(std::move(text));
}

void measure(benchmark::State &state, std::optional<QString> (*decode)(QByteArrayView))
{
    const QByteArray bytes = textOf(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(decode(bytes));
    state.SetLabel(shapeNames[state.range(0)]);
    state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_DecodeStrictUtf8(benchmark::State &state)
{
    measure(state, NoteTextDecoder::decodeStrictUtf8);
}
BENCHMARK(BM_DecodeStrictUtf8)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_DecodeStrictUtf8OneByteAtATime(benchmark::State &state)
{
    measure(state, NoteTextDecoder::decodeStrictUtf8OneByteAtATime);
}
BENCHMARK(BM_DecodeStrictUtf8OneByteAtATime)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

void BM_DecodeStrictUtf8ByQt(benchmark::State &state)
{
    measure(state, decodeByQt);
}
BENCHMARK(BM_DecodeStrictUtf8ByQt)->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);

} // namespace
