/*
 * Turns two texts into display rows. lineViews splits each text into views of its lines,
 * EditScript::between marks which lines are removed and which are inserted, and forEachOperation
 * replays that marking as kept, removed and added steps. compare buffers the removals and
 * insertions that fall between two kept lines and pairs them in order into changed rows; any
 * leftovers become removed or added rows. For each changed pair, wordSegmentsWith tokenizes both
 * lines with one shared Tokenizer, runs a second edit script over the tokens and turns the
 * resulting flags into merged runs. Line views point into the caller's strings and are copied to
 * QString only when segments are built.
 */
#include "TextDiff.h"

#include "EditScript.h"

#include <unicode/ubrk.h>
#include <unicode/uchar.h>
#include <unicode/utf16.h>

#include <limits>
#include <vector>

namespace {

// Above this share of changed characters on both sides, word highlights would cover nearly the
// whole pair and help no one read it.
constexpr double highlightedShareLimit = 0.65;

// Returns views of the line bodies without their terminators, pointing into text. "a\r\nb\n" gives
// "a" and "b", and "\n" gives one empty line, because the empty piece after the final feed is
// dropped only when another line comes before it.
QList<QStringView> lineViews(QStringView text)
{
    QList<QStringView> lines;
    if (text.isEmpty())
        return lines;
    qsizetype start = 0;
    for (;;) {
        const qsizetype lineFeed = text.indexOf(u'\n', start);
        if (lineFeed < 0) {
            lines.append(text.sliced(start));
            break;
        }
        qsizetype end = lineFeed;
        // Only a CR directly before the LF is dropped. A lone CR, or a CR at the very end of the
        // text with no LF after it, stays in its line.
        if (end > start && text[end - 1] == u'\r')
            --end;
        lines.append(text.sliced(start, end - start));
        start = lineFeed + 1;
    }
    if (lines.size() >= 2 && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

template<typename Visit>
void forEachOperation(const EditScript &script, Visit visit)
{
    const qsizetype oldCount = script.fromCount();
    const qsizetype newCount = script.toCount();
    qsizetype i = 0;
    qsizetype j = 0;
    for (;;) {
        while (i < oldCount && script.isRemoved(i))
            visit(TextDiff::Operation::removed(i++));
        if (i == oldCount && j == newCount)
            return;
        if (j < newCount && script.isInserted(j)) {
            visit(TextDiff::Operation::added(j++));
            continue;
        }
        Q_ASSERT(i < oldCount && j < newCount);
        visit(TextDiff::Operation::same(i++, j++));
    }
}

enum class TokenClass : quint8 {
    word,
    space,
    other,
};

// A token of a line: [begin, end) in UTF-16 units, with its number of user-perceived characters.
struct Token
{
    qsizetype begin;
    qsizetype end;
    qsizetype characters;
    TokenClass tokenClass;
};

// "_" counts with letters and numbers, so an identifier such as foo_bar forms one word token.
TokenClass classOf(UChar32 c)
{
    if (c == U'_' || u_hasBinaryProperty(c, UCHAR_ALPHABETIC)
        || u_getIntPropertyValue(c, UCHAR_NUMERIC_TYPE) != U_NT_NONE)
        return TokenClass::word;
    if (u_hasBinaryProperty(c, UCHAR_WHITE_SPACE))
        return TokenClass::space;
    return TokenClass::other;
}

// Splits lines into tokens over grapheme clusters. The break iterator is costly to open, so one
// tokenizer serves every changed pair of a comparison, and lines of plain ASCII (where every
// code unit is a character of its own, CR LF aside) skip it.
class Tokenizer final
{
public:
    Tokenizer() = default;
    Q_DISABLE_COPY_MOVE(Tokenizer)
    ~Tokenizer()
    {
        if (m_breaker)
            ubrk_close(m_breaker);
    }

    std::vector<Token> tokens(QStringView line)
    {
        std::vector<Token> result;
        // A word or space character extends the previous token of its class and adds one to its
        // character count, while each other character forms a token of its own. "ab, c" gives
        // "ab", ",", " " and "c".
        const auto append = [&result](qsizetype begin, qsizetype end, TokenClass tokenClass) {
            if (tokenClass != TokenClass::other && !result.empty() && result.back().tokenClass == tokenClass) {
                result.back().end = end;
                ++result.back().characters;
            } else {
                result.push_back({begin, end, 1, tokenClass});
            }
        };
        if (line.isEmpty())
            return result;
        // In ASCII without CR each code unit is its own grapheme cluster, so unit i is character
        // i.
        if (isPlainASCII(line)) {
            for (qsizetype i = 0; i < line.size(); ++i)
                append(i, i + 1, classOf(line[i].unicode()));
            return result;
        }
        const auto *text = reinterpret_cast<const UChar *>(line.utf16());
        Q_ASSERT(line.size() <= std::numeric_limits<int32_t>::max());
        const auto length = int32_t(line.size());
        if (UBreakIterator *breaker = characterBreaker(text, length)) {
            int32_t begin = ubrk_first(breaker);
            // Each grapheme cluster [begin, end) is classed by its first code point, so a letter
            // followed by combining marks stays a word character.
            for (int32_t end = ubrk_next(breaker); end != UBRK_DONE; begin = end, end = ubrk_next(breaker)) {
                int32_t at = begin;
                UChar32 first;
                U16_NEXT(text, at, length, first);
                append(begin, end, classOf(first));
            }
            return result;
        }
        // Without a break iterator each code point stands for a character.
        for (int32_t at = 0; at < length;) {
            const int32_t begin = at;
            UChar32 c;
            U16_NEXT(text, at, length, c);
            append(begin, at, classOf(c));
        }
        return result;
    }

private:
    // CR is excluded because CR LF forms a single grapheme cluster, which the ASCII path would
    // count as two characters.
    static bool isPlainASCII(QStringView line)
    {
        for (QChar c : line)
            if (c.unicode() >= 0x80 || c == u'\r')
                return false;
        return true;
    }

    // Opens the character break iterator on first use and rebinds it to each later line. A failed
    // rebind returns null for that line but keeps the iterator for later lines; a failed open
    // leaves m_breaker null, so the next call tries to open it again.
    UBreakIterator *characterBreaker(const UChar *text, int32_t length)
    {
        UErrorCode status = U_ZERO_ERROR;
        if (m_breaker) {
            ubrk_setText(m_breaker, text, length, &status);
            return U_SUCCESS(status) ? m_breaker : nullptr;
        }
        m_breaker = ubrk_open(UBRK_CHARACTER, "", text, length, &status);
        if (U_FAILURE(status) && m_breaker) {
            ubrk_close(m_breaker);
            m_breaker = nullptr;
        }
        return m_breaker;
    }

    UBreakIterator *m_breaker = nullptr;
};

// A run of a line while word segments are built; views of the line, copied out at the end.
struct Run
{
    qsizetype begin;
    qsizetype end;
    qsizetype characters;
    bool isChanged;
    bool isWhitespace;
};

// A white-space run between two changes reads as part of the change ("alpha beta" against
// "gamma delta" is one highlight, not two), then neighbouring runs with the same flag join.
void merge(std::vector<Run> &runs)
{
    for (size_t i = 1; i + 1 < runs.size(); ++i) {
        if (!runs[i].isChanged && runs[i].isWhitespace && runs[i - 1].isChanged && runs[i + 1].isChanged)
            runs[i].isChanged = true;
    }
    size_t kept = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
        if (kept > 0 && runs[kept - 1].isChanged == runs[i].isChanged) {
            runs[kept - 1].end = runs[i].end;
            runs[kept - 1].characters += runs[i].characters;
        } else {
            runs[kept++] = runs[i];
        }
    }
    runs.resize(kept);
}

// Weighted by user-perceived characters, not code units. An empty side gives 0, so it never passes
// the limit, and that pair keeps its segments.
double changedShare(const std::vector<Run> &runs)
{
    qsizetype changed = 0;
    qsizetype total = 0;
    for (const Run &run : runs) {
        total += run.characters;
        if (run.isChanged)
            changed += run.characters;
    }
    return total == 0 ? 0.0 : double(changed) / double(total);
}

QList<DiffSegment> segmentsOf(QStringView line, const std::vector<Run> &runs)
{
    QList<DiffSegment> segments;
    segments.reserve(qsizetype(runs.size()));
    for (const Run &run : runs)
        segments.append(DiffSegment(line.sliced(run.begin, run.end - run.begin).toString(), run.isChanged));
    return segments;
}

// A single unchanged segment holding the whole line.
QList<DiffSegment> wholeLine(QString line)
{
    return {DiffSegment(std::move(line), false)};
}

TextDiff::WordSegments wordSegmentsWith(Tokenizer &tokenizer, QStringView oldLine, QStringView newLine)
{
    const std::vector<Token> oldTokens = tokenizer.tokens(oldLine);
    const std::vector<Token> newTokens = tokenizer.tokens(newLine);
    const auto viewsOf = [](QStringView line, const std::vector<Token> &tokens) {
        QList<QStringView> views;
        views.reserve(qsizetype(tokens.size()));
        for (const Token &token : tokens)
            views.append(line.sliced(token.begin, token.end - token.begin));
        return views;
    };
    const EditScript script = EditScript::between(viewsOf(oldLine, oldTokens), viewsOf(newLine, newTokens));

    // Builds one run per token, flagged by the script. White space is marked so that merge can
    // absorb it between changes.
    const auto runsOf = [](const std::vector<Token> &tokens, auto isChanged) {
        std::vector<Run> runs;
        runs.reserve(tokens.size());
        for (size_t i = 0; i < tokens.size(); ++i) {
            const Token &token = tokens[i];
            runs.push_back({token.begin, token.end, token.characters, isChanged(qsizetype(i)),
                              token.tokenClass == TokenClass::space});
        }
        merge(runs);
        return runs;
    };
    const std::vector<Run> oldRuns = runsOf(oldTokens, [&](qsizetype i) { return script.isRemoved(i); });
    const std::vector<Run> newRuns = runsOf(newTokens, [&](qsizetype j) { return script.isInserted(j); });

    // Both sides must pass the limit. For "alpha beta gamma" against "alpha delta gamma", "beta"
    // is 4 of 16 characters, a share of 0.25, so the highlights are kept.
    if (changedShare(oldRuns) > highlightedShareLimit && changedShare(newRuns) > highlightedShareLimit)
        return {wholeLine(oldLine.toString()), wholeLine(newLine.toString())};
    return {segmentsOf(oldLine, oldRuns), segmentsOf(newLine, newRuns)};
}

} // namespace

// Only the line script watches cancelled. Once it finishes, the word diffs of the changed pairs
// run to the end. After a cancellation the result has no rows and default-constructed stats.
TextDiffResult TextDiff::compare(const QString &oldText, const QString &newText, const std::atomic_bool *cancelled)
{
    const QList<QStringView> oldLines = lineViews(oldText);
    const QList<QStringView> newLines = lineViews(newText);
    const EditScript script = EditScript::between(oldLines, newLines, cancelled);
    if (cancelled && cancelled->load(std::memory_order_relaxed))
        return TextDiffResult({}, {});

    Tokenizer tokenizer;
    QList<DiffRow> rows;
    // One row per step of the script at most (a changed pair takes two steps); growing a list
    // of rows moves every row, so it is sized once.
    qsizetype steps = oldLines.size() + newLines.size();
    // Kept lines are the old lines the script does not remove. With 3 old lines, 4 new lines and 2
    // kept, steps is 3 + 4 − 2 = 5, which is the row count when no pair forms.
    for (qsizetype i = 0; i < oldLines.size(); ++i)
        steps -= script.isRemoved(i) ? 0 : 1;
    rows.reserve(steps);
    qsizetype added = 0;
    qsizetype removed = 0;
    qsizetype changed = 0;
    std::vector<qsizetype> removedBuffer;
    std::vector<qsizetype> addedBuffer;

    // Pairs the p-th buffered removal with the p-th buffered insertion, so pairing follows line
    // order and not content; the surplus side becomes plain removed or added rows. The row index
    // is rows.size() at the moment of appending, and line numbers are 1-based.
    const auto flush = [&] {
        const size_t paired = std::min(removedBuffer.size(), addedBuffer.size());
        for (size_t p = 0; p < paired; ++p) {
            const qsizetype o = removedBuffer[p];
            const qsizetype n = addedBuffer[p];
            WordSegments words = wordSegmentsWith(tokenizer, oldLines[o], newLines[n]);
            rows.append(DiffRow(rows.size(), DiffRow::Kind::changed, DiffSide(o + 1, std::move(words.oldSegments)),
                                DiffSide(n + 1, std::move(words.newSegments))));
            ++changed;
        }
        for (size_t p = paired; p < removedBuffer.size(); ++p) {
            const qsizetype o = removedBuffer[p];
            rows.append(DiffRow(rows.size(), DiffRow::Kind::removed, DiffSide(o + 1, wholeLine(oldLines[o].toString())),
                                std::nullopt));
            ++removed;
        }
        for (size_t p = paired; p < addedBuffer.size(); ++p) {
            const qsizetype n = addedBuffer[p];
            rows.append(DiffRow(rows.size(), DiffRow::Kind::added, std::nullopt,
                                DiffSide(n + 1, wholeLine(newLines[n].toString()))));
            ++added;
        }
        removedBuffer.clear();
        addedBuffer.clear();
    };

    // Removals and insertions are held until the next kept line, so that flush can see both groups
    // at once and pair them.
    forEachOperation(script, [&](const Operation &operation) {
        switch (operation.kind) {
        case Operation::Kind::same: {
            flush();
            const QStringView oldLine = oldLines[operation.oldIndex];
            const QStringView newLine = newLines[operation.newIndex];
            const QList<DiffSegment> oldSegments = wholeLine(oldLine.toString());
            // Lines of the same code units share one run list; only canonically equal ones
            // need their own.
            const QList<DiffSegment> newSegments = oldLine == newLine ? oldSegments : wholeLine(newLine.toString());
            rows.append(DiffRow(rows.size(), DiffRow::Kind::unchanged, DiffSide(operation.oldIndex + 1, oldSegments),
                                DiffSide(operation.newIndex + 1, newSegments)));
            break;
        }
        case Operation::Kind::removed:
            removedBuffer.push_back(operation.oldIndex);
            break;
        case Operation::Kind::added:
            addedBuffer.push_back(operation.newIndex);
            break;
        }
    });
    // Emits the changes after the last kept line, which no kept step would flush.
    flush();
    return TextDiffResult(std::move(rows), DiffStats(added, removed, changed));
}

TextDiff::WordSegments TextDiff::wordSegments(QStringView oldLine, QStringView newLine)
{
    // Each call gets a fresh tokenizer and so opens its own break iterator when one is needed,
    // while compare shares a single tokenizer across all its pairs.
    Tokenizer tokenizer;
    return wordSegmentsWith(tokenizer, oldLine, newLine);
}

QStringList TextDiff::lines(QStringView text)
{
    QStringList result;
    for (QStringView line : lineViews(text))
        result.append(line.toString());
    return result;
}

QList<TextDiff::Operation> TextDiff::operations(const QStringList &oldLines, const QStringList &newLines)
{
    // These are views of the list's strings, which stay valid because oldLines and newLines
    // outlive the call.
    const auto viewsOf = [](const QStringList &lines) { return QList<QStringView>(lines.cbegin(), lines.cend()); };
    QList<Operation> result;
    forEachOperation(EditScript::between(viewsOf(oldLines), viewsOf(newLines)),
                     [&result](const Operation &operation) { result.append(operation); });
    return result;
}

QStringList TextDiff::tokens(QStringView line)
{
    Tokenizer tokenizer;
    QStringList result;
    for (const Token &token : tokenizer.tokens(line))
        result.append(line.sliced(token.begin, token.end - token.begin).toString());
    return result;
}
