/*
 * Checks that NoteFormat maps file extensions and raw strings to formats, and that each format
 * reports the expected names, badge, preview support and syntax language. Every value is built
 * through NoteFormat's own static factories and case lists, so the tests share no state.
 */
#include "QuilloryCore/Files/NoteFormat.h"

#include <gtest/gtest.h>

// The table holds mixed-case spellings of one extension, an empty extension, and extensions such
// as "rtf" that fall back to plain. The extension is streamed on failure, so a broken row names
// itself.
TEST(NoteFormat, ExtensionsMapCaseInsensitivelyAndUnknownIsPlain)
{
    const struct
    {
        const char *extension;
        NoteFormat expected;
    } cases[] = {
        {"md", NoteFormat::markdown}, {"MD", NoteFormat::markdown}, {"mD", NoteFormat::markdown},
        {"", NoteFormat::plain},      {"TXT", NoteFormat::plain},   {"PHTML", NoteFormat::php},
        {"tsv", NoteFormat::csv},     {"geojson", NoteFormat::json}, {"rtf", NoteFormat::plain},
        {"jsx", NoteFormat::javascript},
    };
    for (const auto &c : cases)
        EXPECT_EQ(NoteFormat::fromFileExtension(QString::fromUtf8(c.extension)), c.expected) << c.extension;
}

TEST(NoteFormat, RawValuesAreExactAndRoundTrip)
{
    // Raw values match by exact case, so a capitalised spelling is rejected. Every case from
    // allCases must come back unchanged through rawValue.
    EXPECT_FALSE(NoteFormat::fromRawValue(u"Markdown").has_value());
    for (NoteFormat format : NoteFormat::allCases())
        EXPECT_EQ(NoteFormat::fromRawValue(format.rawValue()), format);
}

TEST(NoteFormat, RecognizedExtensionsAreTheTwentySevenLowerCaseOnes)
{
    const QSet<QString> &extensions = NoteFormat::recognizedExtensions();
    // The set has exactly 27 entries, all lower-case. A membership check with an upper-case
    // spelling, as "TSV" shows, finds nothing, unlike fromFileExtension.
    EXPECT_EQ(extensions.size(), 27);
    EXPECT_FALSE(extensions.contains(QStringLiteral("TSV")));
    for (const QString &extension : extensions)
        EXPECT_EQ(extension, extension.toLower());
}

TEST(NoteFormat, PerFormatFacts)
{
    NoteFormat js = NoteFormat::javascript;
    EXPECT_EQ(js.displayName(), QStringLiteral("JavaScript"));
    EXPECT_EQ(js.badge(), QStringLiteral("JS"));
    EXPECT_EQ(js.fileExtension(), QStringLiteral("js"));
    EXPECT_EQ(NoteFormat(NoteFormat::plain).displayName(), QStringLiteral("Testo"));
    EXPECT_EQ(NoteFormat(NoteFormat::csv).fileExtension(), QStringLiteral("csv"));
    // Counts the formats across allCases whose supportsPreview is true; exactly three must be.
    int previewing = 0;
    for (NoteFormat format : NoteFormat::allCases())
        previewing += format.supportsPreview() ? 1 : 0;
    EXPECT_EQ(previewing, 3);
    EXPECT_EQ(NoteFormat(NoteFormat::json).syntaxLanguage(), SyntaxLanguage::json);
    // JSON has a syntax language, while markdown has none.
    EXPECT_FALSE(NoteFormat(NoteFormat::markdown).syntaxLanguage().has_value());
}
