#pragma once

// Markdown notes whose previews used to hold the window: deep nesting of every kind, large
// tables, long lines, long link targets. Shared by the preview's tests and its benchmarks.

#include <QList>
#include <QString>
#include <utility>

namespace MarkdownStressTexts {

// "> " fifty times, then a word (106 characters).
inline QString nestedQuotes(int depth = 50)
{
    return QStringLiteral("> ").repeated(depth) + QStringLiteral("parola");
}

// A bullet list nested one level per line.
inline QString nestedList(int depth = 100)
{
    QString text;
    for (int level = 0; level < depth; ++level)
        text += QString(2 * level, u' ') + QStringLiteral("- livello ") + QString::number(level) + u'\n';
    return text;
}

// About 94 KB: 500 nested quotes and a list nested 300 levels.
inline QString quotesAndDeepList()
{
    return nestedQuotes(500) + QStringLiteral("\n\n") + nestedList(300);
}

// A table of 100,000 rows, under the preview's limit of 1,000,000 characters.
inline QString largeTable(int rows = 100'000)
{
    QString text = QStringLiteral("| n | x |\n|--:|---|\n");
    text.reserve(rows * 10 + 32);
    for (int row = 0; row < rows; ++row)
        text += u'|' + QString::number(row) + QStringLiteral("|x|\n");
    return text;
}

// Ordinary prose with headings, lists, quotes, code and small tables, of about size characters.
inline QString prose(qsizetype size)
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
    for (int i = 0; text.size() < size; ++i)
        text += section.arg(i);
    return text.left(size);
}

// The bad input a preview must show what it can of, named.
inline QList<std::pair<const char *, QString>> hostile()
{
    QString wideRow = QStringLiteral("|") + QStringLiteral("c|").repeated(10'000) + u'\n';
    QString wideTable = wideRow + QStringLiteral("|") + QStringLiteral("-|").repeated(10'000) + u'\n' + wideRow;
    QString headings;
    for (int i = 0; i < 100'000; ++i)
        headings += QStringLiteral("# ") + QString::number(i) + u'\n';
    const QString target(10'000, u'a');
    return {
            {"nested quotes", nestedQuotes()},
            {"nested list", nestedList()},
            {"quotes and deep list", quotesAndDeepList()},
            {"mixed nesting", QStringLiteral("> - 1. > * ").repeated(60) + QStringLiteral("fondo")},
            {"large table", largeTable()},
            {"row of 10,000 cells", wideTable},
            {"100,000 headings", headings},
            {"1,000,000-character code line", QStringLiteral("```js\n") + QString(999'000, u'x') + QStringLiteral("\n```")},
            {"long link targets",
             (QStringLiteral("[l](") + target + QStringLiteral(") ![i](") + target + QStringLiteral(")\n")).repeated(40)},
            {"HTML and NUL bytes",
             QStringLiteral("<div><script>alert(1)</script></div>\n\n").repeated(200) + QString(2000, QChar(0))},
    };
}

} // namespace MarkdownStressTexts
