#pragma once

// Turns the whole text of a Markdown note into the blocks the preview draws: ATX and setext
// headings, paragraphs, fenced and indented code, block quotes, bullet, numbered and task
// lists, tables and thematic breaks. A line-based block grammar; inline syntax (emphasis,
// links, inline code) is left inside the block texts for the preview to render.
//
// Every text yields a block list, possibly empty; nothing is an error. Characters are
// user-perceived characters: a marker followed by a combining mark is not that marker.
// Work is linear in the text: quotes and list items nest at most maxNesting levels, and the
// nesting is walked with an explicit stack.

#include "MarkdownBlock.h"

#include <QList>
#include <QStringView>

#include <atomic>

namespace MarkdownParser {

// Quotes and list items nest at most this deep. Each level re-reads the lines it holds, so the
// bound keeps a line of thousands of ">" or list markers from costing thousands of passes;
// a quote or list marker past it is read as the paragraph text it would otherwise open.
inline constexpr int maxNesting = 100;

// With a flag, reading stops soon after it is set and the blocks read so far are returned: a
// preview that is no longer wanted (another note, the application quitting) does not wait for
// a table of a hundred thousand rows to be read whole.
QList<MarkdownBlock> parse(QStringView text, const std::atomic_bool *cancelled = nullptr);

} // namespace MarkdownParser
