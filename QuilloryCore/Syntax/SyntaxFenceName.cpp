/*
 * Maps a fence or file type name to its language by lower-casing it and scanning a fixed table
 * where several names share one language.
 */
#include "SyntaxFenceName.h"

#include <QString>
#include <array>

namespace {
struct FenceName
{
    QStringView name;
    SyntaxLanguage language;
};

// Aliases fold together: "scss" and "less" colour as CSS, "ts" and "tsx" as JavaScript, "xml",
// "svg" and "vue" as HTML.
constexpr std::array<FenceName, 23> fenceNames = {{
    {u"css", SyntaxLanguage::css},
    {u"scss", SyntaxLanguage::css},
    {u"less", SyntaxLanguage::css},
    {u"js", SyntaxLanguage::javascript},
    {u"javascript", SyntaxLanguage::javascript},
    {u"jsx", SyntaxLanguage::javascript},
    {u"mjs", SyntaxLanguage::javascript},
    {u"cjs", SyntaxLanguage::javascript},
    {u"ts", SyntaxLanguage::javascript},
    {u"typescript", SyntaxLanguage::javascript},
    {u"tsx", SyntaxLanguage::javascript},
    {u"php", SyntaxLanguage::php},
    {u"phtml", SyntaxLanguage::php},
    {u"html", SyntaxLanguage::html},
    {u"htm", SyntaxLanguage::html},
    {u"xhtml", SyntaxLanguage::html},
    {u"xml", SyntaxLanguage::html},
    {u"svg", SyntaxLanguage::html},
    {u"vue", SyntaxLanguage::html},
    {u"json", SyntaxLanguage::json},
    {u"jsonc", SyntaxLanguage::json},
    {u"json5", SyntaxLanguage::json},
    {u"geojson", SyntaxLanguage::json},
}};
} // namespace

std::optional<SyntaxLanguage> SyntaxLanguages::fromFenceName(QStringView name)
{
    // Full Unicode lower-casing, nothing trimmed: " js" and "js\n" stay unknown.
    const QString lowered = name.toString().toLower();
    for (const FenceName &entry : fenceNames) {
        // Each name appears once, so table order never decides the result; "TSX" becomes "tsx" and
        // matches here.
        if (lowered == entry.name)
            return entry.language;
    }
    // Any name outside the table, including a dialect not listed, has no language.
    return std::nullopt;
}
