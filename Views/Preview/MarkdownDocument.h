#pragma once

// Builds the Markdown preview's page: one QTextDocument, made with QTextCursor from the parsed
// blocks (the note's text is never handed to an HTML or Markdown importer). Headings, paragraphs
// and rules are blocks; code blocks are framed, coloured by the syntax highlighter for the
// fence's language and never wrapped; quotes, lists and tables are tables (a bar column, a
// marker column whose numbers and check boxes are written here, a bordered grid). Inline text
// goes through MarkdownInlineParser; links become anchors whose href is the target as written.
//
// Colours are taken from the palette given, so the page is rebuilt when the appearance changes.
// Nesting deeper than maxVisualNesting is laid out flat inside the deepest level: every level
// costs width and a nested table in the layout. Very long lines are split into blocks of at
// most maxLineLength characters: the text layout wraps one unbroken line in quadratic time.

#include "MarkdownBlock.h"

#include <QHash>
#include <QPalette>
#include <QString>

class QTextDocument;

namespace MarkdownDocument {

inline constexpr int maxVisualNesting = 16;
inline constexpr qsizetype maxLineLength = 4000;

// What the page needs to scroll to a heading: each top-level heading's anchor slug and the
// number of the block that shows it.
using Anchors = QHash<QString, int>;

// Replaces the document's content with the page of blocks at the base font size.
Anchors build(QTextDocument *document, const QList<MarkdownBlock> &blocks, double baseSize,
              const QPalette &palette);

// The size factor of a heading level (1.7 for level 1 down to 0.92 for level 6).
double headingFactor(int level);

} // namespace MarkdownDocument
