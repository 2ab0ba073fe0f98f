#include "SyntaxHighlighter.h"

#include "SyntaxRules.h"

#include <QChar>
#include <unicode/uchar.h>
#include <unicode/uregex.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdint>
#include <ctime>
#include <unordered_map>
#include <vector>

namespace {

std::chrono::nanoseconds threadProcessorTime()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// Guards against a pattern that still backtracks badly on some input, so that colouring can
// never hang the editor: one call may spend this much processor time in all of its searches
// together (a full window of ordinary text takes well under 150 ms); past it the running
// search stops, the remaining ones are skipped and the tokens found so far are kept. A limit
// per search would restart with every rule and every embedded body, multiplying the bound.
// The thread's own processor time, not the wall clock, so that a busy machine never cuts
// short the colouring of ordinary text.
constexpr std::chrono::milliseconds passTimeLimit{750};
// The engine reports each start position it tries; the clock is read once per this many, so
// that a search without backtracking (which never reaches the match callback) is bounded too.
constexpr int clockReadInterval = 4096;
// The unrolled string patterns keep one backtracking frame per escape; a window full of
// escapes needs several megabytes, so the limit stays well above what that takes.
constexpr int32_t matchStackLimit = 32 * 1024 * 1024;

// Compiled expressions of this thread, keyed by pattern text and options. A compiled ICU
// expression holds matching state, so threads never share one.
class CompiledPatterns final
{
public:
    ~CompiledPatterns()
    {
        for (const auto &entry : m_compiled)
            uregex_close(entry.second);
    }

    URegularExpression *get(const SyntaxRule &rule)
    {
        const Key key{rule.pattern, rule.options};
        const auto found = m_compiled.find(key);
        if (found != m_compiled.end())
            return found->second;
        UErrorCode status = U_ZERO_ERROR;
        UParseError parseError;
        URegularExpression *regex = uregex_open(reinterpret_cast<const UChar *>(rule.pattern), -1, rule.options,
                                                &parseError, &status);
        Q_ASSERT_X(U_SUCCESS(status), "CompiledPatterns", "a syntax rule pattern does not compile");
        if (U_FAILURE(status)) {
            uregex_close(regex);
            regex = nullptr;
        } else {
            // Searches are confined to their range as if it were the whole text.
            uregex_useTransparentBounds(regex, false, &status);
            uregex_useAnchoringBounds(regex, true, &status);
            uregex_setStackLimit(regex, matchStackLimit, &status);
        }
        m_compiled.emplace(key, regex);
        return regex;
    }

    static CompiledPatterns &ofThisThread()
    {
        thread_local CompiledPatterns patterns;
        return patterns;
    }

private:
    struct Key
    {
        const char16_t *pattern;
        std::uint32_t options;
        bool operator==(const Key &) const = default;
    };
    struct KeyHash
    {
        size_t operator()(const Key &key) const noexcept
        {
            return std::hash<const void *>()(key.pattern) ^ key.options;
        }
    };
    std::unordered_map<Key, URegularExpression *, KeyHash> m_compiled;
};

enum class EmbeddedBlock { none, script, style };

// One tokenising run over a text (a whole note or a window of it, positions relative to its
// start): the tokens found so far and one occupied flag per unit.
class Pass final
{
public:
    Pass(const char16_t *text, int32_t length, const SyntaxRuleSet &rules)
        : m_text(text), m_length(length), m_rules(rules), m_occupied(size_t(length), false)
        , m_deadline(threadProcessorTime() + passTimeLimit)
    {
    }

    QList<SyntaxToken> takeTokens()
    {
        std::stable_sort(m_tokens.begin(), m_tokens.end(),
                         [](const SyntaxToken &a, const SyntaxToken &b) { return a.range.location < b.range.location; });
        return std::move(m_tokens);
    }

    TextRange fullRange() const { return {0, m_length}; }

    // Applies one rule table over range: every match of each rule, in table order, becomes a
    // token unless a unit of it is already taken.
    void apply(std::span<const SyntaxRule> table, TextRange range)
    {
        if (range.length < 1)
            return;
        for (const SyntaxRule &rule : table) {
            if (rule.quote) {
                applyQuoted(rule, range);
                continue;
            }
            URegularExpression *regex = search(rule, range);
            if (!regex)
                continue;
            UErrorCode status = U_ZERO_ERROR;
            while (uregex_findNext(regex, &status)) {
                const int32_t start = uregex_start(regex, rule.group, &status);
                const int32_t end = uregex_end(regex, rule.group, &status);
                const int32_t matchEnd = uregex_end(regex, 0, &status);
                if (U_FAILURE(status))
                    break;
                if (start < 0 || end <= start || !follows(rule.follow, matchEnd, range) || isTaken(start, end))
                    continue;
                m_tokens.append({rule.kind, {start, end - start}});
                occupy({start, end - start});
            }
            // Running out of the pass's time, or a stack overflow, ends this rule over this range.
        }
    }

    // A quoted-string rule in one linear scan; the same tokens as its pattern.
    void applyQuoted(const SyntaxRule &rule, TextRange range)
    {
        const qsizetype end = range.end();
        qsizetype i = range.location;
        while (i < end) {
            while (i < end && m_text[i] != rule.quote)
                ++i;
            if (i >= end)
                break;
            qsizetype j = i + 1;
            bool closed = false;
            while (j < end) {
                const char16_t c = m_text[j];
                if (c == rule.quote) {
                    closed = true;
                    break;
                }
                if (c == u'\\') {
                    // An escape takes any unit but a line terminator (the pattern's ".").
                    if (j + 1 < end && !isLineTerminator(m_text[j + 1])) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                if (c == u'\n' && !rule.quoteCrossesLines)
                    break;
                ++j;
            }
            if (!closed) {
                // No quote the scan went past can start a string: each was escaped, and a scan
                // from it would meet the same units in the same state.
                i = j;
                continue;
            }
            const qsizetype matchEnd = j + 1;
            if (!follows(rule.follow, int32_t(matchEnd), range)) {
                // A quote inside this string was escaped, so a string from it ends at the same
                // closing quote and fails the same condition: the closing quote is the next
                // start that can match.
                i = j;
                continue;
            }
            if (!isTaken(int32_t(i), int32_t(matchEnd))) {
                m_tokens.append({rule.kind, {i, matchEnd - i}});
                occupy({i, matchEnd - i});
            }
            i = matchEnd;
        }
    }

    // The ranges of capture group `group` of every match of rule within range.
    std::vector<TextRange> matches(const SyntaxRule &rule, TextRange range, int group, bool firstOnly = false)
    {
        std::vector<TextRange> found;
        URegularExpression *regex = range.length >= 1 ? search(rule, range) : nullptr;
        if (!regex)
            return found;
        UErrorCode status = U_ZERO_ERROR;
        while (uregex_findNext(regex, &status)) {
            const int32_t start = uregex_start(regex, group, &status);
            const int32_t end = uregex_end(regex, group, &status);
            if (U_FAILURE(status))
                break;
            if (start >= 0)
                found.push_back({start, end - start});
            if (firstOnly)
                break;
        }
        return found;
    }

    void occupy(TextRange range)
    {
        const qsizetype end = std::min<qsizetype>(range.end(), m_length);
        for (qsizetype i = std::max<qsizetype>(range.location, 0); i < end; ++i)
            m_occupied[size_t(i)] = true;
    }

    void highlightHTML(TextRange range, EmbeddedBlock openBlock)
    {
        if (openBlock != EmbeddedBlock::none) {
            const bool script = openBlock == EmbeddedBlock::script;
            const std::vector<TextRange> close =
                matches(script ? m_rules.scriptClose : m_rules.styleClose, range, 0, true);
            const qsizetype prefixEnd = close.empty() ? range.end() : close.front().location;
            const TextRange prefix{range.location, prefixEnd - range.location};
            apply(script ? m_rules.javascript : m_rules.css, prefix);
            occupy(prefix);
        }
        for (const TextRange &body : elementBodies(m_rules.scriptBlock, range)) {
            apply(m_rules.javascript, body);
            occupy(body);
        }
        for (const TextRange &body : elementBodies(m_rules.styleBlock, range)) {
            apply(m_rules.css, body);
            occupy(body);
        }
        apply(m_rules.html, range);
    }

private:
    // The bodies of the elements that element finds within range, in text order.
    std::vector<TextRange> elementBodies(const SyntaxElementRule &element, TextRange range)
    {
        if (!element.closing)
            return matches(element.opening, range, element.opening.group);
        const SyntaxRule closing{element.closing, element.opening.kind, element.opening.options};
        std::vector<TextRange> bodies;
        qsizetype from = range.location;
        while (from < range.end()) {
            const TextRange rest{from, range.end() - from};
            const std::vector<TextRange> opening = matches(element.opening, rest, 0, true);
            if (opening.empty())
                break;
            const qsizetype bodyStart = opening.front().end();
            const std::vector<TextRange> close = matches(closing, {bodyStart, range.end() - bodyStart}, 0, true);
            // Without a closing tag here, a later opening tag has none either.
            if (close.empty())
                break;
            bodies.push_back({bodyStart, close.front().location - bodyStart});
            from = close.front().end();
        }
        return bodies;
    }

    URegularExpression *search(const SyntaxRule &rule, TextRange range)
    {
        if (!hasTimeLeft())
            return nullptr;
        URegularExpression *regex = CompiledPatterns::ofThisThread().get(rule);
        if (!regex)
            return nullptr;
        if (rule.endsWith) {
            const qsizetype last = lastUnitBefore(rule.endsWith, range.end());
            if (last < range.location)
                return nullptr;
            range.length = last + 1 - range.location;
        }
        UErrorCode status = U_ZERO_ERROR;
        uregex_setText(regex, reinterpret_cast<const UChar *>(m_text), m_length, &status);
        uregex_setRegion(regex, int32_t(range.location), int32_t(range.end()), &status);
        // The matcher asks, every 10,000 backtracking steps and at every start position it
        // tries, whether the pass still has time.
        uregex_setMatchCallback(regex, &Pass::mayBacktrackOn, this, &status);
        uregex_setFindProgressCallback(regex, &Pass::mayGoOn, this, &status);
        return U_SUCCESS(status) ? regex : nullptr;
    }

    bool hasTimeLeft() const { return threadProcessorTime() < m_deadline; }

    static UBool U_CALLCONV mayBacktrackOn(const void *context, int32_t)
    {
        return static_cast<const Pass *>(context)->hasTimeLeft();
    }

    static UBool U_CALLCONV mayGoOn(const void *context, int64_t)
    {
        const auto *pass = static_cast<const Pass *>(context);
        if (++pass->m_startsSinceClock < clockReadInterval)
            return true;
        pass->m_startsSinceClock = 0;
        return pass->hasTimeLeft();
    }

    // ICU's line terminators, which the pattern's "." does not match.
    static bool isLineTerminator(char16_t c)
    {
        return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
    }

    // The index of the last `unit` before end, or -1. The element search asks again for each
    // element with the same end, so the last answer is kept.
    qsizetype lastUnitBefore(char16_t unit, qsizetype end)
    {
        if (m_lastUnit.unit != unit || m_lastUnit.end != end) {
            qsizetype last = end - 1;
            while (last >= 0 && m_text[last] != unit)
                --last;
            m_lastUnit = {unit, end, last};
        }
        return m_lastUnit.found;
    }

    bool isTaken(int32_t start, int32_t end) const
    {
        return std::any_of(m_occupied.begin() + start, m_occupied.begin() + end, [](bool taken) { return taken; });
    }

    bool follows(SyntaxFollow follow, int32_t position, TextRange range)
    {
        switch (follow) {
        case SyntaxFollow::anything:
            return true;
        case SyntaxFollow::cssBlockOpens:
            return nextCssDelimiter(position, range) == u'{';
        case SyntaxFollow::cssBlockDoesNotOpen:
            return nextCssDelimiter(position, range) != u'{';
        case SyntaxFollow::cssDeclarationEnds: {
            const char16_t next = nextCssDelimiter(position, range);
            return next == u';' || next == u'}';
        }
        case SyntaxFollow::colonAhead: {
            qsizetype i = position;
            while (i < range.end() && u_isUWhiteSpace(m_text[i]))
                ++i;
            return i < range.end() && m_text[i] == u':';
        }
        case SyntaxFollow::callParenthesis: {
            qsizetype i = position;
            // ICU's \s is Unicode White_Space; all of it lies in the BMP.
            while (i < range.end() && u_isUWhiteSpace(m_text[i]))
                ++i;
            return i < range.end() && m_text[i] == u'(';
        }
        }
        return false;
    }

    // The first "{", "}" or ";" at or after position and before the range's end, or 0.
    char16_t nextCssDelimiter(int32_t position, TextRange range)
    {
        if (m_nextDelimiter.empty()) {
            // Built once per run, backwards: each entry is the index of the next delimiter.
            m_nextDelimiter.resize(size_t(m_length) + 1);
            int32_t next = m_length;
            m_nextDelimiter[size_t(m_length)] = next;
            for (int32_t i = m_length - 1; i >= 0; --i) {
                const char16_t c = m_text[i];
                if (c == u'{' || c == u'}' || c == u';')
                    next = i;
                m_nextDelimiter[size_t(i)] = next;
            }
        }
        const int32_t next = m_nextDelimiter[size_t(position)];
        return next < range.end() ? m_text[next] : char16_t(0);
    }

    const char16_t *m_text;
    int32_t m_length;
    const SyntaxRuleSet &m_rules;
    std::vector<bool> m_occupied;
    std::vector<int32_t> m_nextDelimiter;
    struct
    {
        char16_t unit = 0;
        qsizetype end = -1;
        qsizetype found = -1;
    } m_lastUnit;
    QList<SyntaxToken> m_tokens;
    std::chrono::nanoseconds m_deadline;
    mutable int m_startsSinceClock = 0;
};

// Whether "needle" (lower-case ASCII) occurs in text at position, ignoring letter case.
bool startsWithFolded(QStringView text, qsizetype position, QStringView needle)
{
    if (position + needle.size() > text.size())
        return false;
    for (qsizetype i = 0; i < needle.size(); ++i) {
        if (QChar(text[position + i]).toCaseFolded() != needle[i])
            return false;
    }
    return true;
}

// The index of the last "<" before end, or -1. This may scan a whole 32 MiB note before a
// window, so it goes through the vectorised memrchr; a 0x3C byte that is the other half of a
// unit (U+3Cxx, U+xx3C) is skipped.
qsizetype previousOpenAngle(const char16_t *data, qsizetype end)
{
    // Markup has a "<" every few dozen units: look there first, call memrchr for long gaps.
    constexpr qsizetype nearby = 64;
    for (const qsizetype stop = std::max<qsizetype>(end - nearby, 0); end > stop; --end) {
        if (data[end - 1] == u'<')
            return end - 1;
    }
    const auto *bytes = reinterpret_cast<const unsigned char *>(data);
    size_t searched = size_t(end) * sizeof(char16_t);
    while (searched > 0) {
        const auto *hit = static_cast<const unsigned char *>(memrchr(bytes, '<', searched));
        if (!hit)
            return -1;
        const size_t offset = size_t(hit - bytes);
        if (data[offset / sizeof(char16_t)] == u'<')
            return qsizetype(offset / sizeof(char16_t));
        searched = offset;
    }
    return -1;
}

// Whether an element opened by "<name" is still open at the end of before: the last "<name"
// comes after the last "</name". Plain case-insensitive substring tests, so "<scripts" counts.
// One backward scan answers both elements and stops as soon as both are decided.
EmbeddedBlock openBlockBefore(QStringView before)
{
    enum class State { unknown, open, closed };
    State script = State::unknown;
    State style = State::unknown;
    for (qsizetype i = before.size(); script == State::unknown || style == State::unknown;) {
        i = previousOpenAngle(before.utf16(), i);
        if (i < 0)
            break;
        // Only "s" (also "S" and "ſ", which fold to it) or "/" can follow a "<" that counts.
        const char16_t next = i + 1 < before.size() ? before[i + 1].unicode() : u'\0';
        if ((next | 0x20) != u's' && next != u'/' && next != u'\u017F')
            continue;
        if (script == State::unknown) {
            if (startsWithFolded(before, i, u"<script"))
                script = State::open;
            else if (startsWithFolded(before, i, u"</script"))
                script = State::closed;
            if (script == State::open)
                return EmbeddedBlock::script;
        }
        if (style == State::unknown) {
            if (startsWithFolded(before, i, u"<style"))
                style = State::open;
            else if (startsWithFolded(before, i, u"</style"))
                style = State::closed;
        }
        // A decided style cannot end the scan while script might still be open further back.
    }
    if (script != State::open && style == State::open)
        return EmbeddedBlock::style;
    return EmbeddedBlock::none;
}

QList<SyntaxToken> tokensInWhole(QStringView text, SyntaxLanguage language, EmbeddedBlock openBlock,
                                 const SyntaxRuleSet &rules)
{
    Pass pass(text.utf16(), int32_t(text.size()), rules);
    switch (language) {
    case SyntaxLanguage::css:
        pass.apply(rules.css, pass.fullRange());
        break;
    case SyntaxLanguage::javascript:
        pass.apply(rules.javascript, pass.fullRange());
        break;
    case SyntaxLanguage::json:
        pass.apply(rules.json, pass.fullRange());
        break;
    case SyntaxLanguage::html:
        pass.highlightHTML(pass.fullRange(), openBlock);
        break;
    case SyntaxLanguage::php:
        for (const TextRange &region : pass.matches(rules.phpRegion, pass.fullRange(), 0)) {
            pass.apply(rules.php, region);
            pass.occupy(region);
        }
        pass.highlightHTML(pass.fullRange(), openBlock);
        break;
    }
    return pass.takeTokens();
}

} // namespace

QList<SyntaxToken> SyntaxHighlighter::tokens(QStringView text, SyntaxLanguage language, std::optional<TextRange> range)
{
    return tokens(text, language, range, SyntaxRules::standard());
}

QList<SyntaxToken> SyntaxHighlighter::tokens(QStringView text, SyntaxLanguage language, std::optional<TextRange> range,
                                             const SyntaxRuleSet &rules)
{
    const TextRange window = range.value_or(TextRange{0, text.size()});
    // Written so that no sum can overflow, whatever the range holds.
    if (window.location < 0 || window.length < 1 || window.length > maxLength
        || window.location > text.size() - window.length)
        return {};

    EmbeddedBlock openBlock = EmbeddedBlock::none;
    if (window.length != text.size() && (language == SyntaxLanguage::html || language == SyntaxLanguage::php))
        openBlock = openBlockBefore(text.first(window.location));

    // The window is tokenised as a text of its own (no copy: a view into the caller's buffer),
    // so constructs crossing its edges are seen only in part.
    QList<SyntaxToken> tokens = tokensInWhole(text.sliced(window.location, window.length), language, openBlock, rules);
    if (window.location != 0) {
        for (SyntaxToken &token : tokens)
            token.range.location += window.location;
    }
    return tokens;
}
