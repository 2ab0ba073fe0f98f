/*
 * Tests three link helpers. The first turns heading text into anchor slugs, the second numbers
 * repeated slugs within one document and the third sorts a clicked URL into an in-page anchor, a
 * local file with an optional anchor, or an external link. Each expected Target is compared as a
 * variant, and the printers below make a failing case show which alternative came out.
 */
#include "QuilloryCore/Markdown/MarkdownLinks.h"

#include <gtest/gtest.h>

using MarkdownLinks::Anchor;
using MarkdownLinks::External;
using MarkdownLinks::File;
using MarkdownLinks::Target;

namespace {

// Anchor and External are checked first, so std::get<File> is reached only when the variant holds
// a File; any other alternative would make it throw.
std::string describe(const Target &target)
{
    if (const auto *anchor = std::get_if<Anchor>(&target))
        return "anchor(" + anchor->slug.toStdString() + ")";
    if (const auto *external = std::get_if<External>(&target))
        return "external(" + external->url.toString().toStdString() + ")";
    const File &file = std::get<File>(target);
    // A File with no anchor prints "absent", so it can be told apart from an empty anchor, which
    // prints as nothing.
    return "file(" + file.path.toStdString() + ", " + (file.anchor ? file.anchor->toStdString() : "absent") + ")";
}

} // namespace

namespace MarkdownLinks {
// Readable failures: gtest finds these through the types' namespace.
static void PrintTo(const Anchor &t, std::ostream *out) { *out << describe(t); }
// These are static overloads in the types' own namespace, so gtest finds them through
// argument-dependent lookup.
static void PrintTo(const External &t, std::ostream *out) { *out << describe(t); }
static void PrintTo(const File &t, std::ostream *out) { *out << describe(t); }
} // namespace MarkdownLinks

// The cases expect letters to be lowercased, each space to become its own dash and tabs and most
// punctuation to be dropped. Underscores and dashes stay, and letters and digits of any script are
// kept. Of link syntax only the link text survives, emoji are dropped and combining marks stay.
TEST(MarkdownLinks, SlugKeepsLettersDigitsAndDashesOfEveryScript)
{
    const struct
    {
        const char *text;
        const char *slug;
    } cases[] = {
        {"Hello, World!", "hello-world"},
        {"A  B", "a--b"},
        {"Q&A: 1+1 = 2?", "qa-11--2"},
        {"snake_case-x", "snake_case-x"},
        {"Straße Ünïcode", "straße-ünïcode"},
        {"see [the docs](x.md) now", "see-the-docs-now"},
        {"[a[b](c) [d](e)", "ab-d"},
        {"[open] (not a link)", "open-not-a-link"},
        {"[unclosed](x", "unclosedx"},
        {" lead\ttab ", "-leadtab-"},
        {"Café 😀 ١٢٣ 日本", "café--١٢٣-日本"},
        {"e\u0301", "e\u0301"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MarkdownLinks::slug(QString::fromUtf8(c.text)).toStdString(), c.slug) << c.text;
    // A lone high surrogate is removed without trace, so "a", the surrogate and "b" give "ab".
    EXPECT_EQ(MarkdownLinks::slug(u"a"_qs + QChar(char16_t(0xD800)) + u"b"_qs), u"ab"_qs);
}

TEST(MarkdownLinks, RepeatedHeadingsGetNumberedSlugs)
{
    // The second "Intro" becomes intro-1 and the lowercase third, whose slug is the same, becomes
    // intro-2.
    EXPECT_EQ(MarkdownLinks::uniqueSlugs({u"Intro"_qs, u"Intro"_qs, u"intro"_qs}),
              (QStringList{u"intro"_qs, u"intro-1"_qs, u"intro-2"_qs}));
    // A heading written "A-1" keeps its own slug even though it matches the generated one, so the
    // result holds "a-1" twice.
    EXPECT_EQ(MarkdownLinks::uniqueSlugs({u"A"_qs, u"A"_qs, u"A-1"_qs}), (QStringList{u"a"_qs, u"a-1"_qs, u"a-1"_qs}));
    // Headings with only punctuation slug to the empty string, and the repeat becomes "-1".
    EXPECT_EQ(MarkdownLinks::uniqueSlugs({u"!"_qs, u"?"_qs}), (QStringList{u""_qs, u"-1"_qs}));
    EXPECT_TRUE(MarkdownLinks::uniqueSlugs({}).isEmpty());
}

// A bare fragment becomes an anchor whose slug comes from the decoded fragment. For a plain path,
// valid escapes are decoded, malformed ones are kept as written and %00 becomes a NUL character. A
// file: URL, in any letter case, loses its fragment.
TEST(MarkdownLinks, TargetsOfClickedLinks)
{
    const struct
    {
        const char *url;
        Target target;
    } cases[] = {
        {"#Install%20Guide", Anchor{u"install-guide"_qs}},
        {"#", Anchor{u""_qs}},
        {"#caf%C3%A9", Anchor{u"café"_qs}},
        // Undecodable: an escape that is no UTF-8, or a "%" without two hex digits.
        {"#a%E9b", Anchor{u"ae9b"_qs}},
        {"#%FF", Anchor{u"ff"_qs}},
        {"other.md", File{u"other.md"_qs, std::nullopt}},
        {"Sub%20Dir/Note.md#Part%20Two", File{u"Sub Dir/Note.md"_qs, u"part-two"_qs}},
        {"a.md#b#c", File{u"a.md"_qs, u"bc"_qs}},
        {"a.md#", File{u"a.md"_qs, u""_qs}},
        {"/abs/a.md", File{u"/abs/a.md"_qs, std::nullopt}},
        {"100%.md", File{u"100%.md"_qs, std::nullopt}},
        {"a%C3.md", File{u"a%C3.md"_qs, std::nullopt}},
        {"n%00.md", File{u"n"_qs + QChar(u'\0') + u".md"_qs, std::nullopt}},
        {"file:///x/a.md#sec", File{u"/x/a.md"_qs, std::nullopt}},
        {"FILE:///x/a.md#sec", File{u"/x/a.md"_qs, std::nullopt}},
        // A file URL's path is decoded once: "#" and "%" in it belong to the name.
        {"file:///x/C%23%20notes.md", File{u"/x/C# notes.md"_qs, std::nullopt}},
        {"file:///x/100%2541.md", File{u"/x/100%41.md"_qs, std::nullopt}},
    };
    // In "a.md#b#c" the fragment is "b#c", and slugging drops the second "#", giving "bc".
    for (const auto &c : cases)
        EXPECT_EQ(MarkdownLinks::target(QUrl(QString::fromUtf8(c.url))), c.target) << c.url;

    // URLs with other schemes come back as External, holding the same QUrl that went in.
    for (const char *written : {"https://example.org/a?b=c#d", "mailto:someone@example.org", "HTTP://x.org"}) {
        const QUrl url(QString::fromUtf8(written));
        EXPECT_EQ(MarkdownLinks::target(url), Target(External{url})) << written;
    }
}
