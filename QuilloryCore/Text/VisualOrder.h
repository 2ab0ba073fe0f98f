#pragma once

// The order in which a line of text shows its characters from the left once the characters
// written right to left are put in their places (the Unicode bidirectional algorithm, through
// ICU). In a row holding such characters, those a stretch of the screen shows are no single run
// of the text, and the row's own layout finds where a character is only by going through the
// whole row, every time: with this order a part of the screen's characters are known from the two
// at its edges, and only what lies there need be placed through the layout.
//
// Positions are UTF-16 units of the line; the two units of a surrogate pair have neighbouring places.

#include <QStringView>
#include <cstdint>
#include <utility>
#include <vector>

class VisualOrder final
{
public:
    // The line laid out right to left as a whole (rightToLeft) or left to right.
    VisualOrder(QStringView line, bool rightToLeft);

    // False when ICU could not order the line (nothing here is then known).
    bool isValid() const { return !m_places.empty() || m_length == 0; }

    // The places from the left, the least and the greatest, of the characters in [from, to)
    // (clamped to the line; an empty range gives the character at from, or the last one).
    std::pair<qsizetype, qsizetype> placesOf(qsizetype from, qsizetype to) const;

    // A stretch of the line whose characters share one direction, shown in their order or in
    // reverse as a block: the characters a part of the screen shows are pieces of a few of them.
    struct Run {
        qsizetype start = 0;
        qsizetype length = 0;
        bool rightToLeft = false;

        bool operator==(const Run &) const = default;
    };
    // The line's runs from the left; none when ICU could not order the line.
    static std::vector<Run> runsOf(QStringView line, bool rightToLeft);

private:
    qsizetype m_length = 0;
    std::vector<std::int32_t> m_places;
};
