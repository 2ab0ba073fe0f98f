#pragma once

// The texts the comparison benchmarks run on: notes of prose in paragraphs, with rules and to-do
// lines that recur, edited here and there; and lines drawn from a small shared pool. With
// QUILLORY_BENCH_DUMP_DIR set, makePair() writes each pair there as NAME.old.txt and
// NAME.new.txt, to compare with `diff --minimal` on the same files.

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QStringList>

namespace DiffBenchTexts {


constexpr qsizetype noteBytes = 32 * 1024 * 1024 - 4096;

inline QString word(QRandomGenerator &random)
{
    static const char *const syllables[] = {"ca", "re", "lo", "mi", "ta", "no", "si", "ve",
                                            "pu", "gra", "den", "tor", "fe", "li", "sco", "ba"};
    QString result;
    for (int i = 0, count = 1 + int(random.bounded(4)); i < count; ++i)
        result += QLatin1String(syllables[random.bounded(16)]);
    return result;
}

inline QString proseLine(QRandomGenerator &random)
{
    QString line = word(random);
    for (qsizetype length = 30 + random.bounded(60); line.size() < length;)
        line += QLatin1Char(' ') + word(random);
    return line;
}

// A note as people write them: paragraphs of prose separated by empty lines, now and then a
// rule or a to-do line that recurs throughout the note.
inline QStringList noteLines(quint32 seed, qsizetype bytes)
{
    QRandomGenerator random(seed);
    QStringList lines;
    qsizetype size = 0;
    while (size < bytes) {
        const int kind = int(random.bounded(20));
        const auto append = [&](QString line) {
            size += line.size() + 1;
            lines.append(std::move(line));
        };
        if (kind == 0)
            append(QStringLiteral("---"));
        else if (kind == 1)
            append(QStringLiteral("- [ ] da controllare"));
        for (int i = 0, count = 2 + int(random.bounded(5)); i < count; ++i)
            append(proseLine(random));
        append(QString());
    }
    return lines;
}

// One line in `every` edited: a word changed, the line deleted, or a new line after it.
inline QStringList withScatteredEdits(const QStringList &lines, quint32 seed, int every = 1000)
{
    QRandomGenerator random(seed);
    QStringList edited;
    edited.reserve(lines.size());
    for (const QString &line : lines) {
        if (random.bounded(every) != 0) {
            edited.append(line);
            continue;
        }
        switch (random.bounded(3)) {
        case 0:
            edited.append(word(random) + QLatin1Char(' ') + line);
            break;
        case 1:
            break;
        default:
            edited.append(line);
            edited.append(proseLine(random));
        }
    }
    return edited;
}

inline QStringList pooledLines(quint32 seed, qsizetype count, const QStringList &pool)
{
    QRandomGenerator random(seed);
    QStringList lines;
    for (qsizetype i = 0; i < count; ++i)
        lines.append(pool[random.bounded(int(pool.size()))]);
    return lines;
}

struct Pair
{
    QString oldText;
    QString newText;
};

inline Pair makePair(const char *name, const QStringList &oldLines, const QStringList &newLines)
{
    Pair pair{oldLines.join(u'\n') + u'\n', newLines.join(u'\n') + u'\n'};
    const QString dumpDirectory = qEnvironmentVariable("QUILLORY_BENCH_DUMP_DIR");
    if (!dumpDirectory.isEmpty()) {
        QDir().mkpath(dumpDirectory);
        for (const auto &[suffix, text] : {std::pair{".old.txt", &pair.oldText}, std::pair{".new.txt", &pair.newText}}) {
            QFile file(dumpDirectory + QLatin1Char('/') + QLatin1String(name) + QLatin1String(suffix));
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                file.write(text->toUtf8());
        }
    }
    return pair;
}

// Lines of a note, the first `count` of them.
inline QStringList firstLines(quint32 seed, qsizetype count)
{
    QStringList lines = noteLines(seed, count * 70);
    lines.resize(count);
    return lines;
}

// 50,000 lines, one in a hundred edited.
inline const Pair &fiftyThousandLines()
{
    static const Pair pair = [] {
        const QStringList lines = firstLines(11, 50'000);
        return makePair("lines50k-edits", lines, withScatteredEdits(lines, 12, 100));
    }();
    return pair;
}

} // namespace DiffBenchTexts
