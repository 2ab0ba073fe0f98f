/*
 * Maps each enum to its lower-case raw name through tables indexed by the enum's value, and parses
 * a language name back by searching the language table.
 */
#include "SyntaxLanguage.h"
#include "SyntaxTokenKind.h"

#include <array>

namespace {
// Entries follow the order of SyntaxLanguage's cases, since rawValue indexes by the case's value
// and fromRawValue casts an index back to a case.
constexpr std::array<const char16_t *, 5> languageNames = {u"css", u"javascript", u"php", u"html", u"json"};
// Sized by SyntaxTokenKinds::count and ordered like SyntaxTokenKind's cases, so each kind's value
// indexes its own name.
constexpr std::array<const char16_t *, SyntaxTokenKinds::count> tokenKindNames = {
    u"keyword", u"string", u"comment", u"number", u"constant", u"tag", u"attribute", u"variable", u"function"};
} // namespace

QString SyntaxLanguages::rawValue(SyntaxLanguage language)
{
    return QString::fromUtf16(languageNames[static_cast<size_t>(language)]);
}

std::optional<SyntaxLanguage> SyntaxLanguages::fromRawValue(QStringView raw)
{
    // The comparison is exact and case-sensitive: "CSS" or an unknown name gives nullopt, and only
    // "css" gives SyntaxLanguage::css.
    for (size_t i = 0; i < languageNames.size(); ++i) {
        if (raw == QStringView(languageNames[i]))
            return static_cast<SyntaxLanguage>(i);
    }
    return std::nullopt;
}

QString SyntaxTokenKinds::rawValue(SyntaxTokenKind kind)
{
    return QString::fromUtf16(tokenKindNames[static_cast<size_t>(kind)]);
}
