#pragma once

// The one-line preview shown under a note's title in the sidebar: the first line of the note
// that holds more than white space, with a Markdown heading's "#" run taken off. Only the
// beginning of the note is examined, so a 32 MiB note costs no more than a short one.

#include <QLatin1StringView>
#include <QString>
#include <QStringView>

namespace NoteSnippet {

// How many user-perceived characters from the start of a note are examined.
inline constexpr qsizetype examinedCharacters = 4000;
// A grapheme cluster longer than this many code units (a run of combining marks) counts as one
// user-perceived character for each this many code units, cut between code points, and only its
// first such piece is kept in the snippet.
inline constexpr qsizetype longestCharacter = 32;
// At most limit user-perceived characters (grapheme clusters, see longestCharacter) of the first
// visible line of the first examinedCharacters characters of text; "" when there is none.
QString make(QStringView text, qsizetype limit);
// The same of a text of Latin-1 characters, of which only the part the snippet depends on is
// widened to UTF-16 (most often its first line).
QString make(QLatin1StringView text, qsizetype limit);

} // namespace NoteSnippet
