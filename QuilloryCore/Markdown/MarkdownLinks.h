#pragma once

// Heading anchors and link targets of Markdown notes: the anchor name (slug) of a heading,
// distinct anchors for all the headings of a note, and what a clicked link points at (a
// heading of the same note, an outside URL, or a note or file by path). Pure functions; the
// preview scrolls to anchors and the notes model opens the rest.

#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>
#include <variant>

namespace MarkdownLinks {

// A heading of the same note.
struct Anchor
{
    QString slug;
    friend bool operator==(const Anchor &, const Anchor &) = default;
};

// A link for the system to open: the clicked URL unchanged.
struct External
{
    QUrl url;
    friend bool operator==(const External &, const External &) = default;
};

// A note or file: the path as the link writes it, percent-decoded; the slug of the text after
// "#", absent when the link has none.
struct File
{
    QString path;
    std::optional<QString> anchor;
    friend bool operator==(const File &, const File &) = default;
};

using Target = std::variant<Anchor, External, File>;

// Inline links keep their text; letters, marks, digits, "_" and "-" stay (lower-cased), each
// space becomes "-", everything else goes. May be empty.
QString slug(QStringView text);
// One slug per text, in order; the second text with a given slug gets "-1", the third "-2"...
QStringList uniqueSlugs(const QStringList &texts);
Target target(const QUrl &url);

} // namespace MarkdownLinks
