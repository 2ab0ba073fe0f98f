// Colouring a 300,000-unit window (the most one call takes) at the start, middle and end of
// 32 MiB notes, ordinary and adversarial, per language.
#include "QuilloryCore/Syntax/SyntaxHighlighter.h"

#include <benchmark/benchmark.h>

#include <QString>
#include <functional>
#include <map>

namespace {

// Counted in UTF-16 code units, so 33,554,432 of them; every generator below produces exactly this
// many, and tokensOfWindow places its windows relative to it.
constexpr qsizetype noteLength = 32 * 1024 * 1024;

QString repeatedTo(const QString &unit, qsizetype length)
{
    QString text;
    // Reserving one unit beyond the target covers the last append before truncation, so the loop
    // never reallocates.
    text.reserve(length + unit.size());
    // Whole units are appended until the text reaches at least length; the truncate then cuts the
    // last unit short. For example, unit "abc" with length 7 grows to 9 units and is cut to
    // "abcabca".
    while (text.size() < length)
        text += unit;
    text.truncate(length);
    return text;
}

QString base64Run(qsizetype length)
{
    static const QString alphabet = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    // Pseudo-random like real image data, so lower-case letters follow "+" and "/" and start
    // the many words the selector rules look at.
    QString run(length, Qt::Uninitialized);
    // The seed is fixed, so every call yields the same run and timings stay comparable between
    // runs.
    quint32 state = 12345;
    for (qsizetype i = 0; i < length; ++i) {
        // This is a linear congruential step on 32-bit unsigned arithmetic, which wraps modulo
        // 2^32 by definition. The higher bits are taken after shifting by 16, and the modulo keeps
        // the index within the 64 characters of the alphabet.
        state = state * 1103515245u + 12345u;
        run[i] = alphabet[(state >> 16) % 64];
    }
    return run;
}

// An unclosed "`" at each place a window starts: the template rule then scans the window.
QString withBackticks(QString text)
{
    // These three offsets are the same window starts tokensOfWindow uses for start, middle and
    // end. The text must hold at least maxLength units, or the last offset is negative.
    for (qsizetype at : {qsizetype(0), text.size() / 2, text.size() - SyntaxHighlighter::maxLength})
        text[at] = u'`';
    return text;
}

const std::map<std::string, std::function<QString()>> &generators()
{
    // The map is built once, on the first call. Its values are only recipes: note() runs one when
    // a benchmark first needs that note. Each key must match a name in registerWindows, since at()
    // throws for an unknown name.
    static const std::map<std::string, std::function<QString()>> all = {
        {"css", [] {
             return repeatedTo(QStringLiteral(".card > h1:hover, #main a[href] { color: #1e90ff; margin: 0 auto 1.5rem; "
                                              "background: rgba(0, 0, 0, .5) url(img.png) !important; }\n/* note */\n"
                                              "@media (max-width: 600px) { .card { padding: 4px } }\n"),
                               noteLength);
         }},
        {"css-data-url", [] {
             return repeatedTo(QStringLiteral("a { background: url(data:image/png;base64,") + base64Run(200 * 1024)
                                   + QStringLiteral(") no-repeat; }\n"),
                               noteLength);
         }},
        {"javascript", [] {
             return repeatedTo(QStringLiteral("export async function load(id) {\n  const r = await fetch(`/api/${id}`, { "
                                              "method: 'GET' }); // go\n  if (r.ok && id !== null) return r.json();\n  "
                                              "throw new Error(\"bad \" + 0x1F + 3.5e2);\n}\n"),
                               noteLength);
         }},
        {"javascript-unclosed-template", [] {
             return withBackticks(repeatedTo(QStringLiteral("let a = f(1, 'x', \"y\"); /* c */ if (b) { g(null); }\n"),
                                             noteLength));
         }},
        {"json", [] {
             return repeatedTo(QStringLiteral("{\"id\": 12345, \"name\": \"Quillory \\\"note\\\"\", \"tags\": [\"a\", \"b\"], "
                                              "\"ok\": true, \"ratio\": -1.5e3, \"next\": null},\n"),
                               noteLength);
         }},
        {"json-long-string", [] { return u'"' + QString(noteLength - 2, u'x') + u'"'; }},
        {"html", [] {
             return repeatedTo(QStringLiteral("<div class=\"row\" data-id='7'><a href=\"/x?a=1&amp;b=2\">Link</a><!-- c "
                                              "--></div>\n<script>if (a) { f(\"s\", 2); }</script>\n<style>p { color: "
                                              "#fff; }</style>\n"),
                               noteLength);
         }},
        {"html-no-script", [] {
             return repeatedTo(QStringLiteral("<p class=\"x\">Testo &amp; altro</p>\n"), noteLength);
         }},
        {"html-unclosed-script", [] { return repeatedTo(QStringLiteral("<script>a<style>b<!DOCTYPE "), noteLength); }},
        // A line of escaped quotes with no end, then ordinary lines with strings.
        {"javascript-unclosed-escaped-string", [] {
             return repeatedTo(QStringLiteral("x = \"") + QStringLiteral("\\\"").repeated(100000)
                                   + QStringLiteral("\ny = \"if\"; z = 'a';\n").repeated(2000),
                               noteLength);
         }},
        // Many script elements, each with an unclosed string of escaped quotes.
        {"html-script-bodies-unclosed-strings", [] {
             return repeatedTo(QStringLiteral("<script>a = '") + QStringLiteral("\\'").repeated(5000)
                                   + QStringLiteral("\nb = 'if';</script>\n"),
                               noteLength);
         }},
        {"php", [] {
             return repeatedTo(QStringLiteral("<li><?php foreach ($items as $i => $v): // loop ?>\n<b><?= "
                                              "htmlspecialchars($v['name'], ENT_QUOTES) ?></b><?php endforeach; # end "
                                              "?></li>\n"),
                               noteLength);
         }},
    };
    return all;
}

// One generated note at a time: generating is slow and each is 64 MB.
const QString &note(const std::string &name)
{
    static std::string cachedName;
    static QString cached;
    if (cachedName != name) {
        // Releasing the previous note before generating the next one keeps a single 64 MB note
        // alive at a time, instead of two during the assignment.
        cached = QString();
        cached = generators().at(name)();
        cachedName = name;
    }
    return cached;
}

void tokensOfWindow(benchmark::State &state, const std::string &name, SyntaxLanguage language, int where)
{
    const QString &text = note(name);
    const qsizetype length = SyntaxHighlighter::maxLength;
    // where 0, 1 and 2 stand for start, middle and end. For a 32 MiB note the middle window starts
    // at 16,777,216 and the end window at size minus maxLength, so the window ends on the note's
    // last unit.
    const qsizetype location = where == 0 ? 0 : where == 1 ? text.size() / 2 : text.size() - length;
    qsizetype count = 0;
    for (auto _ : state) {
        const QList<SyntaxToken> tokens = SyntaxHighlighter::tokens(text, language, TextRange{location, length});
        // Only the last iteration's count is kept. Since the same window is coloured each time,
        // the count is the same every iteration.
        count = tokens.size();
        benchmark::DoNotOptimize(tokens.constData());
    }
    state.counters["tokens"] = double(count);
    // Each unit of a QString is two bytes, so this reports the bytes of the window scanned, not of
    // the whole note.
    state.SetBytesProcessed(int64_t(state.iterations()) * length * 2);
}

void registerWindows()
{
    const struct
    {
        const char *name;
        SyntaxLanguage language;
    } notes[] = {
        {"css", SyntaxLanguage::css},
        {"css-data-url", SyntaxLanguage::css},
        {"javascript", SyntaxLanguage::javascript},
        {"javascript-unclosed-template", SyntaxLanguage::javascript},
        {"json", SyntaxLanguage::json},
        {"json-long-string", SyntaxLanguage::json},
        {"html", SyntaxLanguage::html},
        {"html-no-script", SyntaxLanguage::html},
        {"html-unclosed-script", SyntaxLanguage::html},
        {"javascript-unclosed-escaped-string", SyntaxLanguage::javascript},
        {"html-script-bodies-unclosed-strings", SyntaxLanguage::html},
        {"php", SyntaxLanguage::php},
    };
    // The index of each place is the where value passed to tokensOfWindow.
    const char *places[] = {"start", "middle", "end"};
    for (const auto &n : notes) {
        for (int where = 0; where < 3; ++where) {
            const std::string name = n.name;
            const SyntaxLanguage language = n.language;
            // name and language are copied into the lambda by value because it runs after this
            // function returns. There are 12 notes times 3 places, so 36 benchmarks, named like
            // BM_HighlightWindow/css/middle.
            benchmark::RegisterBenchmark(("BM_HighlightWindow/" + name + "/" + places[where]).c_str(),
                                         [name, language, where](benchmark::State &state) {
                                             tokensOfWindow(state, name, language, where);
                                         })
                ->Unit(benchmark::kMillisecond);
        }
    }
}

// The comma expression calls registerWindows while this file's statics are initialised, before the
// benchmark library lists or runs anything. The stored 0 only gives the call a variable to
// initialise.
const int registered = (registerWindows(), 0);

} // namespace
