#pragma once

// Turns a CSS, JavaScript, PHP, HTML or JSON text into syntax tokens (kind + UTF-16 range).
// Colours are the caller's business. Tokenising applies ordered rule tables (SyntaxRules):
// earlier rules win, a unit covered by a token never joins a later one. HTML colours script
// and style bodies with the JavaScript and CSS tables; PHP colours its regions with the PHP
// table and the rest as HTML.
//
// One call tokenises at most maxLength units; long texts are coloured by windows. A window of
// an HTML or PHP text that starts inside an open script or style element is coloured as
// JavaScript or CSS up to that element's closing tag.
//
// Pure and thread-safe: compiled expressions are kept per thread.

#include "SyntaxLanguage.h"
#include "SyntaxToken.h"

#include <QList>
#include <QStringView>
#include <optional>

struct SyntaxRuleSet;

struct SyntaxHighlighter
{
    // The longest range one call tokenises.
    static constexpr qsizetype maxLength = 300000;

    // The tokens of text, or of range inside it, in whole-text coordinates and sorted by
    // location. No range means the whole text. An empty list when the range is negative,
    // empty, longer than maxLength or not inside the text.
    static QList<SyntaxToken> tokens(QStringView text, SyntaxLanguage language,
                                     std::optional<TextRange> range = std::nullopt);

    // The same with other rule tables (used to compare rule forms).
    static QList<SyntaxToken> tokens(QStringView text, SyntaxLanguage language,
                                     std::optional<TextRange> range, const SyntaxRuleSet &rules);
};
