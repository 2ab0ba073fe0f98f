#pragma once

// The rule tables of syntax colouring, as data: one ordered table of regular-expression rules
// per language plus the expressions that find PHP regions and script/style elements. The
// tables are immutable; the matching loop (SyntaxHighlighter) knows nothing of a language.
//
// Patterns are ICU regular expressions, written so that a search stays linear in the length
// of the text; each linear form gives exactly the matches of the plain form it replaces:
// - A follow condition, checked at the end of a match, replaces an unbounded look-ahead:
//   written as a look-ahead, "the next '{', '}' or ';' is a '{'" rescans the rest of the text
//   for every candidate, quadratic on long delimiter-free stretches (a CSS data URL). The
//   condition is answered from a table of the next delimiter of each position.
// - Quoted strings are unrolled ("[^"]*(?:\\.[^"]*)*" rather than "(?:[^"]|\\.)*"): the same
//   strings, but ICU keeps a backtracking frame per escape instead of per unit, which makes an
//   unclosed 300,000-unit string fifty times cheaper.
// - A pattern that must end with a given unit ("<!DOCTYPE[^>]*>") is searched only up to the
//   last such unit: past it every start fails, each after scanning to the end.
// - Quoted strings are scanned by the engine in one pass instead of by their pattern (which
//   states the same grammar and serves to compare): a string start that finds no end on its
//   line cannot match from any later quote that its scan went past, since every such quote was
//   escaped and a scan from it meets the same units in the same state. So a line of escaped
//   quotes with no end costs one scan, not one per quote, and no time limit ever cuts a rule
//   short on ordinary text.
// - Script and style elements are found as an opening tag, then the first closing tag; when
//   either is missing no later element can be complete, so the search stops instead of
//   rescanning from every later "<script".

#include "SyntaxTokenKind.h"

#include <cstdint>
#include <span>

// When a rule's match counts, judged from the end of the whole match and never looking past
// the end of the searched range.
enum class SyntaxFollow : std::uint8_t {
    anything,
    // The next of "{", "}", ";" is a "{": the text belongs to a selector.
    cssBlockOpens,
    // There is no next "{", "}", ";", or it is not a "{".
    cssBlockDoesNotOpen,
    // The next of "{", "}", ";" is a ";" or a "}": the text belongs to a declaration.
    cssDeclarationEnds,
    // Optional white space, then "(": a call.
    callParenthesis,
    // Optional white space, then ":": a key.
    colonAhead,
};

struct SyntaxRule
{
    // ICU option bits for the pattern.
    enum Options : std::uint32_t {
        none = 0,
        lines = 8,            // UREGEX_MULTILINE: ^ and $ also at every line start and end
        caseInsensitive = 2,  // UREGEX_CASE_INSENSITIVE
        linesCaseInsensitive = lines | caseInsensitive,
    };

    const char16_t *pattern = nullptr;
    SyntaxTokenKind kind = SyntaxTokenKind::keyword;
    std::uint32_t options = lines;
    // The capture group whose range becomes the token; 0 for the whole match.
    int group = 0;
    SyntaxFollow follow = SyntaxFollow::anything;
    // When not 0: every match ends with this unit, and the pattern has no assertion about what
    // follows, so the search may stop after the range's last such unit.
    char16_t endsWith = 0;
    // When not 0: the rule is a string between two of these quotes, with backslash escapes,
    // scanned by the engine (see above); the pattern states the same strings.
    char16_t quote = 0;
    // Whether such a string may run over line feeds.
    bool quoteCrossesLines = false;
};

// A script or style element. With a closing pattern, opening matches the opening tag and the
// body runs from its end to the start of the next closing match. Without one, opening matches
// the whole element and its capture group `group` is the body.
struct SyntaxElementRule
{
    SyntaxRule opening;
    const char16_t *closing = nullptr;
};

// A complete set of tables. Besides the standard set, tests build sets with other patterns to
// compare the engine's output.
struct SyntaxRuleSet
{
    std::span<const SyntaxRule> css;
    std::span<const SyntaxRule> javascript;
    std::span<const SyntaxRule> json;
    std::span<const SyntaxRule> php;
    std::span<const SyntaxRule> html;
    SyntaxRule phpRegion;
    SyntaxElementRule scriptBlock;
    SyntaxElementRule styleBlock;
    SyntaxRule scriptClose;
    SyntaxRule styleClose;
};

namespace SyntaxRules {
const SyntaxRuleSet &standard();
} // namespace SyntaxRules
