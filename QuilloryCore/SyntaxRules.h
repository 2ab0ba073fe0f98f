#pragma once

// The rule tables of syntax colouring, as data: one ordered table of regular-expression rules
// per language plus the expressions that find PHP regions and script/style elements. The
// tables are immutable; the matching loop (SyntaxHighlighter) knows nothing of a language.
//
// Patterns are ICU regular expressions. A rule may carry a follow condition that is checked
// at the end of its match instead of an unbounded look-ahead: written as a look-ahead, "the
// next '{', '}' or ';' is a '{'" rescans the rest of the text for every candidate, which is
// quadratic on long delimiter-free stretches (a CSS data URL). The condition gives the same
// matches in linear time from a table of the next delimiter of each position.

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
    SyntaxRule scriptBlock;  // group 1 is the element's body
    SyntaxRule styleBlock;   // group 1 is the element's body
    SyntaxRule scriptClose;
    SyntaxRule styleClose;
};

namespace SyntaxRules {
const SyntaxRuleSet &standard();
} // namespace SyntaxRules
