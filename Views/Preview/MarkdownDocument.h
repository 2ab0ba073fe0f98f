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
#include <memory>
#include <optional>

class QTextDocument;

namespace MarkdownDocument {

inline constexpr int maxVisualNesting = 16;
inline constexpr qsizetype maxLineLength = 4000;

// What the page needs to scroll to a heading: each top-level heading's anchor slug and the
// number of the block that shows it.
using Anchors = QHash<QString, int>;

// Writes the page a piece at a time, so that a long note shows its first screen at once and
// the rest follows between events: the text document takes seconds for the tens of thousands
// of frames and tables of the largest notes.
class Writer final
{
public:
    // Empties the document; writes nothing yet.
    Writer(QTextDocument *document, const QList<MarkdownBlock> &blocks, double baseSize, const QPalette &palette);
    ~Writer();
    Q_DISABLE_COPY_MOVE(Writer)

    // Appends up to count more top-level blocks; true once the page is complete.
    bool write(qsizetype count);
    bool isDone() const;
    // How many top-level blocks are on the page.
    qsizetype written() const;
    // The anchors of the headings written so far.
    const Anchors &anchors() const;
    // The top-level block of the heading with this slug, written or not.
    std::optional<qsizetype> headingIndex(const QString &slug) const;

private:
    struct Private;
    QTextDocument *m_document;
    std::unique_ptr<Private> d;
};

// Replaces the document's content with the whole page of blocks at the base font size.
Anchors build(QTextDocument *document, const QList<MarkdownBlock> &blocks, double baseSize,
              const QPalette &palette);

// The size factor of a heading level (1.7 for level 1 down to 0.92 for level 6).
double headingFactor(int level);

} // namespace MarkdownDocument
