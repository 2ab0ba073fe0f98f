#pragma once

// The languages of syntax colouring. Raw values are the case names and are what stored data
// and fence names are compared against.

#include <QString>
#include <optional>

enum class SyntaxLanguage {
    css,
    javascript,
    php,
    html,
    json,
};

namespace SyntaxLanguages {
QString rawValue(SyntaxLanguage language);
std::optional<SyntaxLanguage> fromRawValue(QStringView raw);
} // namespace SyntaxLanguages
