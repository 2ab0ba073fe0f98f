/*
 * Defines the standard rule tables as constant arrays of SyntaxRule, one per language, and gathers
 * them with the PHP region and script/style expressions into one SyntaxRuleSet that standard()
 * hands out by reference. Rules are aggregates whose trailing fields take their defaults when
 * omitted: options lines, group 0, follow anything, no end unit, no quote.
 */
#include "SyntaxRules.h"

#include <unicode/uregex.h>

#include <array>

// These checks stop the build if ICU's flag values ever differ from the numbers written into
// SyntaxRule::Options.
static_assert(std::uint32_t(SyntaxRule::lines) == std::uint32_t(UREGEX_MULTILINE));
static_assert(std::uint32_t(SyntaxRule::caseInsensitive) == std::uint32_t(UREGEX_CASE_INSENSITIVE));

namespace {
using K = SyntaxTokenKind;
using F = SyntaxFollow;
constexpr auto lines = SyntaxRule::lines;
constexpr auto linesCI = SyntaxRule::linesCaseInsensitive;

// CSS rules 6, 7 and 10 to 12 keep their look-ahead as a follow condition; the function rule
// refuses to start inside a name it has already seen fail, which keeps it linear on long
// names. Both give exactly the matches of the look-ahead forms.
constexpr std::array<SyntaxRule, 12> css = {{
    {uR"x(/\*[\s\S]*?(?:\*/|\z))x", K::comment},
    {uR"x("[^"\\\n]*(?:\\.[^"\\\n]*)*")x", K::string, lines, 0, F::anything, 0, u'"'},
    {uR"x('[^'\\\n]*(?:\\.[^'\\\n]*)*')x", K::string, lines, 0, F::anything, 0, u'\''},
    {uR"x(@[\w-]+)x", K::keyword},
    {uR"x(!important\b)x", K::keyword},
    {uR"x((?:^|[{;\s])([\w-]+)\s*:)x", K::attribute, lines, 1, F::cssDeclarationEnds},
    {uR"x(#[0-9a-fA-F]{3,8}\b)x", K::number, lines, 0, F::cssBlockDoesNotOpen},
    {uR"x((?<![\w#.-])-?\d*\.?\d+(?:px|em|rem|vh|vw|vmin|vmax|ms|s|deg|fr|pt|ch|%)?)x", K::number},
    {uR"x((?<![\w-])([\w-]++)(?=\())x", K::function, lines, 1},
    {uR"x([.#][A-Za-z_][\w-]*)x", K::tag, lines, 0, F::cssBlockOpens},
    {uR"x(::?[A-Za-z-]+)x", K::keyword, lines, 0, F::cssBlockOpens},
    {uR"x(\b[a-z][\w-]*)x", K::tag, lines, 0, F::cssBlockOpens},
}};

// The call rule's look-ahead "\s*\(" is a follow condition: as a look-ahead, a name such as
// a$a$a$... that is not a call is rescanned from each of its word boundaries.
constexpr std::array<SyntaxRule, 9> javascript = {{
    {uR"x(//[^\n]*)x", K::comment},
    {uR"x(/\*[\s\S]*?(?:\*/|\z))x", K::comment},
    {uR"x(`[^`\\]*(?:\\.[^`\\]*)*`)x", K::string, lines, 0, F::anything, 0, u'`', true},
    {uR"x("[^"\\\n]*(?:\\.[^"\\\n]*)*")x", K::string, lines, 0, F::anything, 0, u'"'},
    {uR"x('[^'\\\n]*(?:\\.[^'\\\n]*)*')x", K::string, lines, 0, F::anything, 0, u'\''},
    {uR"x(\b(?:async|await|break|case|catch|class|const|continue|debugger|default|delete|do|else|export|extends|finally|for|from|function|if|import|in|instanceof|let|new|of|return|static|super|switch|this|throw|try|typeof|var|void|while|with|yield)\b)x",
     K::keyword},
    {uR"x(\b(?:true|false|null|undefined|NaN|Infinity)\b)x", K::constant},
    {uR"x(\b(?:0[xX][\da-fA-F]+|\d+(?:\.\d+)?(?:[eE][+-]?\d+)?)\b)x", K::number},
    {uR"x(\b([A-Za-z_$][\w$]*))x", K::function, lines, 1, F::callParenthesis},
}};

// The key rule has the same quoted form as the plain string rule after it, but counts only when
// optional white space and a colon follow; that condition appears both as the look-ahead and as
// the colonAhead follow.
constexpr std::array<SyntaxRule, 6> json = {{
    {uR"x(//[^\n]*)x", K::comment},
    {uR"x(/\*[\s\S]*?(?:\*/|\z))x", K::comment},
    {uR"x("[^"\\\n]*(?:\\.[^"\\\n]*)*"(?=\s*:))x", K::attribute, lines, 0, F::colonAhead, 0, u'"'},
    {uR"x("[^"\\\n]*(?:\\.[^"\\\n]*)*")x", K::string, lines, 0, F::anything, 0, u'"'},
    {uR"x(\b(?:true|false|null)\b)x", K::constant},
    {uR"x(-?\b\d+(?:\.\d+)?(?:[eE][+-]?\d+)?\b)x", K::number},
}};

// The opening/closing tag rule, keywords and constants ignore case. Both string rules set
// quoteCrossesLines, so PHP strings may run over line feeds. Line comments stop before "?>" so the
// closing tag stays a tag, and a "#" followed by "[" does not start a comment.
constexpr std::array<SyntaxRule, 10> php = {{
    {uR"x(<\?(?:php|=)?|\?>)x", K::tag, linesCI},
    {uR"x(//[^\n]*?(?=\?>|$)|#(?!\[)[^\n]*?(?=\?>|$))x", K::comment},
    {uR"x(/\*[\s\S]*?(?:\*/|\z))x", K::comment},
    {uR"x("[^"\\]*(?:\\.[^"\\]*)*")x", K::string, lines, 0, F::anything, 0, u'"', true},
    {uR"x('[^'\\]*(?:\\.[^'\\]*)*')x", K::string, lines, 0, F::anything, 0, u'\'', true},
    {uR"x(\$[A-Za-z_]\w*)x", K::variable},
    {uR"x(\b(?:abstract|and|array|as|break|callable|case|catch|class|clone|const|continue|declare|default|do|echo|else|elseif|empty|enum|extends|final|finally|fn|for|foreach|function|global|if|implements|include|include_once|instanceof|interface|isset|list|match|namespace|new|or|print|private|protected|public|readonly|require|require_once|return|static|switch|throw|trait|try|unset|use|var|while|xor|yield)\b)x",
     K::keyword, linesCI},
    {uR"x(\b(?:true|false|null)\b)x", K::constant, linesCI},
    {uR"x(\b(?:0[xX][\da-fA-F]+|\d+(?:\.\d+)?(?:[eE][+-]?\d+)?)\b)x", K::number},
    {uR"x(\b([A-Za-z_$][\w$]*))x", K::function, lines, 1, F::callParenthesis},
}};

// The DOCTYPE rule sets '>' as its end unit, so its search stops after the last '>'. The value
// rule colours only group 1, the quoted part without the '='. The attribute rule needs white space
// before the name and a following '='.
constexpr std::array<SyntaxRule, 7> html = {{
    {uR"x(<!--[\s\S]*?(?:-->|\z))x", K::comment},
    {uR"x(<!DOCTYPE[^>]*>)x", K::keyword, linesCI, 0, F::anything, u'>'},
    {uR"x(=\s*("[^"]*"|'[^']*'))x", K::string, lines, 1},
    {uR"x(</?[A-Za-z][\w:-]*)x", K::tag},
    {uR"x(/?>)x", K::tag},
    {uR"x((?<=\s)([A-Za-z_:@][\w:.-]*)(?=\s*=))x", K::attribute, lines, 1},
    {uR"x(&[#\w]+;)x", K::constant},
}};

// Without the lines bit, '^' and '$' keep their whole-text meaning in these patterns.
constexpr auto caseInsensitive = SyntaxRule::caseInsensitive;

// Initialised in the field order of SyntaxRuleSet. The PHP region runs from an opening tag to the
// next "?>" or the end of the text, with no option bits. Each element rule pairs an opening-tag
// pattern ending in '>' with its closing tag given as text.
const SyntaxRuleSet standardSet = {
    css,
    javascript,
    json,
    php,
    html,
    {uR"x(<\?(?:php|=)?[\s\S]*?(?:\?>|\z))x", K::tag, SyntaxRule::none},
    {{uR"x(<script\b[^>]*>)x", K::tag, caseInsensitive, 0, F::anything, u'>'}, u"</script>"},
    {{uR"x(<style\b[^>]*>)x", K::tag, caseInsensitive, 0, F::anything, u'>'}, u"</style>"},
    {uR"x(</script\s*>)x", K::tag, caseInsensitive},
    {uR"x(</style\s*>)x", K::tag, caseInsensitive},
};
} // namespace

// The set lives at namespace scope, so the reference stays valid for the whole program.
const SyntaxRuleSet &SyntaxRules::standard()
{
    return standardSet;
}
