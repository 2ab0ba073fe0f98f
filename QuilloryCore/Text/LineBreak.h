#pragma once

// What ends a line for a reader of plain text: LF, vertical tab, form feed, CR, next line, and
// the line and paragraph separators (QTextCursor::selectedText turns a block break into the
// last). Snippets split at these, and a selection holding one is not a single line.

#include <QChar>

struct LineBreak
{
    static constexpr bool isBreak(QChar c) noexcept
    {
        switch (c.unicode()) {
        case 0x000A:
        case 0x000B:
        case 0x000C:
        case 0x000D:
        case 0x0085:
        case 0x2028:
        case 0x2029:
            return true;
        default:
            return false;
        }
    }
};
