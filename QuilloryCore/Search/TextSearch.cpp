#include "TextSearch.h"

#include <unicode/uregex.h>
#include <unicode/utext.h>

#include <ctime>
#include <limits>

namespace {

struct RegexCloser
{
    void operator()(URegularExpression *regex) const noexcept { uregex_close(regex); }
};
using RegexPointer = std::unique_ptr<URegularExpression, RegexCloser>;

const UChar *uchars(const QString &string)
{
    return reinterpret_cast<const UChar *>(string.utf16());
}

// ICU counts pattern lengths in 32 bits; a longer query cannot be a pattern.
RegexPointer compile(const QString &pattern, uint32_t flags)
{
    if (pattern.size() > std::numeric_limits<int32_t>::max())
        return nullptr;
    UErrorCode status = U_ZERO_ERROR;
    UParseError where;
    RegexPointer regex(uregex_open(uchars(pattern), int32_t(pattern.size()), flags, &where, &status));
    if (U_FAILURE(status))
        return nullptr;
    return regex;
}

// ICU's compile time grows with the square of the number of groups (65,536 take over a
// second, a million take hours) and every match attempt sets up a frame as large as all of
// them. Expressions people type have a handful; this many is only ever pasted garbage.
constexpr qsizetype maximumGroups = 1000;

// An upper bound of the groups of an expression: its unescaped opening parentheses.
qsizetype openingParentheses(const QString &pattern)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern.at(i) == u'\\')
            ++i;
        else if (pattern.at(i) == u'(')
            ++count;
    }
    return count;
}

// The work spent by one listing over all its find calls. ICU charges its match callback once
// per time-limit step; uregex_setTimeLimit alone bounds each find call, and up to 10,000 finds
// that each stay just under it would add up to hours. Some work is not counted in steps:
// every start position tried sets up a backtracking frame that grows with the pattern's
// groups, so an expression of thousands of groups is slow without taking a step. The clock,
// read from the find-progress callback, bounds that. It is the thread's own processor time: on
// a busy machine a listing on the window's thread would otherwise run out of its few
// milliseconds while waiting for a processor, and go to a worker or not by chance.
qint64 threadCpuNs()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

struct WorkBudget
{
    qint64 spent = 0;
    qint64 limit = 0;
    qint64 attempts = 0;
    qint64 deadlineNs = 0;
    const std::atomic_bool *cancelled = nullptr;

    bool isOver() const
    {
        return threadCpuNs() >= deadlineNs || (cancelled && cancelled->load(std::memory_order_relaxed));
    }
};

UBool chargeWork(const void *context, int32_t /*steps*/)
{
    auto *budget = static_cast<WorkBudget *>(const_cast<void *>(context));
    return ++budget->spent < budget->limit && !budget->isOver();
}

UBool chargeAttempt(const void *context, int64_t /*nextIndex*/)
{
    // Reading the clock costs more than an attempt at an ordinary pattern; do it now and then.
    constexpr qint64 attemptsBetweenClockReads = 1024;
    auto *budget = static_cast<WorkBudget *>(const_cast<void *>(context));
    return ++budget->attempts % attemptsBetweenClockReads != 0 || !budget->isOver();
}

// A time-limit step takes about a quarter of a millisecond (measured); the clock allows a
// listing as long as its steps would take.
constexpr qint32 stepsPerMillisecond = 4;

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

struct TextSearch::Compiled
{
    RegexPointer regex;
    qsizetype groupCount = 0;
};

TextSearch::TextSearch(std::shared_ptr<const Compiled> compiled, const SearchOptions &options)
    : m_compiled(std::move(compiled))
    , m_options(options)
{
}

QString TextSearch::escapedPattern(const QString &literal)
{
    QString escaped;
    escaped.reserve(literal.size() * 2);
    for (QChar c : literal) {
        // Every ASCII punctuation and symbol character: ICU reads a backslash before any of them
        // as the character itself, and escaping them all leaves no metacharacter unescaped.
        const char16_t u = c.unicode();
        if (u < 0x80 && u > 0x20 && !c.isLetterOrNumber())
            escaped.append(u'\\');
        escaped.append(c);
    }
    return escaped;
}

Expected<TextSearch, TextSearchError> TextSearch::make(const QString &query, const SearchOptions &options)
{
    if (query.isEmpty())
        return Unexpected{TextSearchError(TextSearchError::emptyQuery)};

    // Line anchors at every line; dot stops at line ends (ICU's default).
    const uint32_t flags = UREGEX_MULTILINE | (options.caseSensitive ? 0u : uint32_t(UREGEX_CASE_INSENSITIVE));
    if (options.regex && openingParentheses(query) > maximumGroups)
        return Unexpected{TextSearchError(TextSearchError::invalidPattern)};
    QString pattern = options.regex ? query : escapedPattern(query);
    if (options.wholeWord) {
        // The typed expression must stand on its own first: otherwise "a)|(b" would close the
        // wrapping group early and compile as a pattern bounded on one side only.
        if (options.regex && !compile(pattern, flags))
            return Unexpected{TextSearchError(TextSearchError::invalidPattern)};
        pattern = QStringLiteral("\\b(?:") + pattern + QStringLiteral(")\\b");
    }

    RegexPointer regex = compile(pattern, flags);
    if (!regex)
        return Unexpected{TextSearchError(TextSearchError::invalidPattern)};
    UErrorCode status = U_ZERO_ERROR;
    const int32_t groupCount = uregex_groupCount(regex.get(), &status);
    auto compiled = std::make_shared<Compiled>();
    compiled->regex = std::move(regex);
    compiled->groupCount = U_SUCCESS(status) ? groupCount : 0;
    return TextSearch(std::move(compiled), options);
}

QList<TextSearchMatch> TextSearch::matches(const QString &text, qsizetype limit, bool *interrupted,
                                           qint32 workLimit, const std::atomic_bool *cancelled, qsizetype from) const
{
    if (interrupted)
        *interrupted = false;
    QList<TextSearchMatch> found;
    if (limit <= 0)
        return found;

    // A matcher of our own: the compiled pattern is shared, its match state is not.
    UErrorCode status = U_ZERO_ERROR;
    RegexPointer matcher(uregex_clone(m_compiled->regex.get(), &status));
    if (U_FAILURE(status))
        return found;

    // The matcher reads the QString's own UTF-16 buffer; no copy of a 32 MiB note is made.
    UText input = UTEXT_INITIALIZER;
    utext_openUChars(&input, uchars(text), text.size(), &status);
    uregex_setUText(matcher.get(), &input, &status);
    utext_close(&input);
    if (from > 0)
        uregex_reset64(matcher.get(), from, &status);

    workLimit = qMax<qint32>(workLimit, 1);
    WorkBudget budget{0, workLimit, 0,
                      threadCpuNs() + qMax<qint64>(workLimit / stepsPerMillisecond, 50) * 1'000'000, cancelled};
    uregex_setTimeLimit(matcher.get(), workLimit, &status);
    uregex_setMatchCallback(matcher.get(), chargeWork, &budget, &status);
    // The per-attempt callback costs as much again as an attempt at a small pattern; only a
    // pattern with many groups has attempts slow enough to need it.
    constexpr qsizetype groupsWorthWatchingAttempts = 16;
    if (m_compiled->groupCount >= groupsWorthWatchingAttempts)
        uregex_setFindProgressCallback(matcher.get(), chargeAttempt, &budget, &status);
    if (U_FAILURE(status))
        return found;

    const qsizetype groupCount = m_compiled->groupCount;
    while (found.size() < limit) {
        const bool matched = uregex_findNext(matcher.get(), &status);
        if (U_FAILURE(status)) {
            // Out of time or out of backtracking stack: keep what was found.
            if (interrupted)
                *interrupted = true;
            break;
        }
        if (!matched)
            break;
        const qint64 start = uregex_start64(matcher.get(), 0, &status);
        const qint64 end = uregex_end64(matcher.get(), 0, &status);
        if (start == end)
            continue; // an empty match is no match; ICU steps past it by itself
        TextSearchMatch match;
        match.range = {qsizetype(start), qsizetype(end - start)};
        match.groups.reserve(groupCount + 1);
        match.groups.append(match.range);
        for (int32_t group = 1; group <= groupCount; ++group) {
            const qint64 groupStart = uregex_start64(matcher.get(), group, &status);
            const qint64 groupEnd = uregex_end64(matcher.get(), group, &status);
            if (groupStart < 0)
                match.groups.append({TextSearchMatch::notFound, 0});
            else
                match.groups.append({qsizetype(groupStart), qsizetype(groupEnd - groupStart)});
        }
        if (U_FAILURE(status))
            break;
        found.append(std::move(match));
    }
    return found;
}

QString TextSearch::replacement(const TextSearchMatch &match, const QString &text, const QString &templ) const
{
    if (!m_options.regex)
        return templ;

    const auto groupText = [&](qsizetype index) -> QStringView {
        const TextRange range = match.group(index);
        if (range.location < 0 || range.end() > text.size())
            return {};
        return QStringView(text).mid(range.location, range.length);
    };

    QString result;
    result.reserve(templ.size());
    const qsizetype groupCount = m_compiled->groupCount;
    for (qsizetype i = 0; i < templ.size(); ++i) {
        const QChar c = templ.at(i);
        if (c == u'\\' && i + 1 < templ.size()) {
            result.append(templ.at(++i));
        } else if (c == u'$' && i + 1 < templ.size() && isAsciiDigit(templ.at(i + 1))) {
            // The first digit always names the group; further digits join it while the number
            // still names a group of this expression ("$12" is group 1 then "2" with fewer
            // than twelve groups). A group that does not exist or did not match inserts nothing.
            qsizetype group = templ.at(++i).unicode() - u'0';
            while (i + 1 < templ.size() && isAsciiDigit(templ.at(i + 1))) {
                const qsizetype longer = group * 10 + (templ.at(i + 1).unicode() - u'0');
                if (longer > groupCount)
                    break;
                group = longer;
                ++i;
            }
            result.append(groupText(group));
        } else {
            result.append(c);
        }
    }
    return result;
}
