/*
 * Answers each per-format question from one row of formatTable found by the enum value, and maps
 * file extensions to formats by searching extensionTable in order. Both tables are fixed at
 * compile time; the only other state is two function-local statics built on first use.
 */
#include "NoteFormat.h"

#include <QCoreApplication>
#include <array>

namespace {

// One format's facts; a row's position in formatTable must equal its Value, because row() indexes
// by that value.
struct FormatRow
{
    const char16_t *rawValue;
    const char16_t *fileExtension;
    const char16_t *badge;
    const char16_t *displayName;
    bool supportsPreview;
    std::optional<SyntaxLanguage> syntaxLanguage;
};

// Rows in enum order, plain at 0 to php at 7; plain's null display name is never read, as
// displayName() translates its name instead.
constexpr std::array<FormatRow, 8> formatTable = {{
    {u"plain", u"txt", u"TXT", nullptr, false, std::nullopt},
    {u"markdown", u"md", u"MD", u"Markdown", true, std::nullopt},
    {u"json", u"json", u"JSON", u"JSON", true, SyntaxLanguage::json},
    {u"csv", u"csv", u"CSV", u"CSV", true, std::nullopt},
    {u"html", u"html", u"HTML", u"HTML", false, SyntaxLanguage::html},
    {u"css", u"css", u"CSS", u"CSS", false, SyntaxLanguage::css},
    {u"javascript", u"js", u"JS", u"JavaScript", false, SyntaxLanguage::javascript},
    {u"php", u"php", u"PHP", u"PHP", false, SyntaxLanguage::php},
}};

struct ExtensionRow
{
    const char16_t *extension;
    NoteFormat::Value format;
};

// In the order of listing; plain's row also catches every extension not listed here.
constexpr std::array<ExtensionRow, 27> extensionTable = {{
    {u"txt", NoteFormat::plain},   {u"text", NoteFormat::plain},       {u"log", NoteFormat::plain},
    {u"sql", NoteFormat::plain},   {u"xml", NoteFormat::plain},        {u"yaml", NoteFormat::plain},
    {u"yml", NoteFormat::plain},   {u"sh", NoteFormat::plain},         {u"py", NoteFormat::plain},
    {u"md", NoteFormat::markdown}, {u"markdown", NoteFormat::markdown}, {u"mdown", NoteFormat::markdown},
    {u"mkd", NoteFormat::markdown}, {u"json", NoteFormat::json},        {u"geojson", NoteFormat::json},
    {u"csv", NoteFormat::csv},     {u"tsv", NoteFormat::csv},          {u"html", NoteFormat::html},
    {u"htm", NoteFormat::html},    {u"xhtml", NoteFormat::html},       {u"css", NoteFormat::css},
    {u"js", NoteFormat::javascript}, {u"mjs", NoteFormat::javascript}, {u"cjs", NoteFormat::javascript},
    {u"jsx", NoteFormat::javascript}, {u"php", NoteFormat::php},       {u"phtml", NoteFormat::php},
}};

const FormatRow &row(NoteFormat format)
{
    return formatTable[static_cast<size_t>(format.value())];
}

} // namespace

// The row's position is the value, so "json" matches row 2 and gives json, while "JSON" matches
// nothing and gives nullopt.
std::optional<NoteFormat> NoteFormat::fromRawValue(QStringView raw)
{
    for (size_t i = 0; i < formatTable.size(); ++i) {
        if (raw == QStringView(formatTable[i].rawValue))
            return NoteFormat(static_cast<Value>(i));
    }
    return std::nullopt;
}

// For example "TSV" lowers to "tsv" and gives csv; "docx" or an empty extension matches no row and
// gives plain.
NoteFormat NoteFormat::fromFileExtension(QStringView extension)
{
    // Full Unicode lower-casing: QString::toLower maps every code point, not only ASCII.
    const QString lowered = extension.toString().toLower();
    for (const ExtensionRow &entry : extensionTable) {
        if (lowered == QStringView(entry.extension))
            return entry.format;
    }
    return plain;
}

// Built once, on the first call; it holds the table's lower-case spellings, so an extension must
// be lower-cased before it is looked up.
const QSet<QString> &NoteFormat::recognizedExtensions()
{
    static const QSet<QString> extensions = [] {
        QSet<QString> set;
        for (const ExtensionRow &entry : extensionTable)
            set.insert(QString::fromUtf16(entry.extension));
        return set;
    }();
    return extensions;
}

const QList<NoteFormat> &NoteFormat::allCases()
{
    // Written out by hand, so it must follow the enum's order.
    static const QList<NoteFormat> cases = {plain, markdown, json, csv, html, css, javascript, php};
    return cases;
}

QString NoteFormat::rawValue() const
{
    return QString::fromUtf16(row(*this).rawValue);
}

QString NoteFormat::fileExtension() const
{
    return QString::fromUtf16(row(*this).fileExtension);
}

QString NoteFormat::badge() const
{
    return QString::fromUtf16(row(*this).badge);
}

QString NoteFormat::displayName() const
{
    // Plain is the only format whose name is translated; the other names are shown as written.
    if (m_value == plain)
        return QCoreApplication::translate("NoteFormat", "Testo");
    return QString::fromUtf16(row(*this).displayName);
}

bool NoteFormat::supportsPreview() const
{
    return row(*this).supportsPreview;
}

std::optional<SyntaxLanguage> NoteFormat::syntaxLanguage() const
{
    return row(*this).syntaxLanguage;
}
