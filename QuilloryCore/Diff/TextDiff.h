#pragma once

// The line comparison of two texts: which lines were kept, removed, added or changed, and inside
// each pair of lines that replace one another which words changed. Lines and words are compared
// under Unicode canonical equivalence; characters are user-perceived characters (grapheme
// clusters). Every call recomputes everything from the two texts; there is no size limit and no
// cheaper fallback, the result is always a shortest edit script. The display list that folds
// unchanged stretches is DiffDisplayItem::items().

#include "DiffSegment.h"
#include "TextDiffResult.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <atomic>

struct TextDiff final
{
    TextDiff() = delete;

    // One step of the edit script between two lists of lines, indexes 0-based.
    struct Operation
    {
        enum class Kind : quint8 {
            same,
            removed,
            added,
        };
        Kind kind;
        qsizetype oldIndex = -1; // -1 for added
        qsizetype newIndex = -1; // -1 for removed

        static constexpr Operation same(qsizetype oldIndex, qsizetype newIndex) { return {Kind::same, oldIndex, newIndex}; }
        static constexpr Operation removed(qsizetype oldIndex) { return {Kind::removed, oldIndex, -1}; }
        static constexpr Operation added(qsizetype newIndex) { return {Kind::added, -1, newIndex}; }
        friend constexpr bool operator==(const Operation &, const Operation &) = default;
    };

    // The runs of a changed pair of lines, one list per side.
    struct WordSegments
    {
        QList<DiffSegment> oldSegments;
        QList<DiffSegment> newSegments;
        friend bool operator==(const WordSegments &, const WordSegments &) = default;
    };

    // The rows of the comparison from oldText to newText, with their counts. Between two
    // unchanged lines come the changed pairs, then the leftover removed lines, then the leftover
    // added ones.
    // With cancelled given, the work stops soon after it is set and the result is then
    // incomplete: a caller that cancels throws it away.
    static TextDiffResult compare(const QString &oldText, const QString &newText,
                                  const std::atomic_bool *cancelled = nullptr);

    // The runs of a pair of lines that replace one another. When both sides are more than 65 %
    // changed the highlights would only be noise, so each side is then one unchanged run.
    static WordSegments wordSegments(QStringView oldLine, QStringView newLine);

    // The lines of a text: CR LF counts as LF, a lone CR stays in its line, and one final line
    // feed ends the last line instead of starting an empty one. An empty text has no lines.
    static QStringList lines(QStringView text);

    // The edit script between two lists of lines: between two kept lines all removals come
    // first, in old order, then all insertions, in new order.
    static QList<Operation> operations(const QStringList &oldLines, const QStringList &newLines);

    // The tokens of a line: runs of word characters (letters, numbers, "_"), runs of white
    // space, and every other character alone. Concatenated they give the line.
    static QStringList tokens(QStringView line);
};
