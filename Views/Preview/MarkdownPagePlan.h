#pragma once

// The Markdown preview's page as a flat list of what it shows, top to bottom: lines of text
// (paragraphs and headings), lines of code, rules and table rows, each with the quotes and
// lists it sits in. Quotes and lists are not containers on the page: a line carries its levels,
// which give its indent and what the page paints beside it (a quote's bar, a list item's
// marker), so laying the page out costs the same at every depth, where tables inside tables
// cost more with every level. Nesting deeper than maxVisualNesting keeps its text, flat.
//
// Made from the note's text off the main thread (parsing, inline Markdown and code colouring
// included), so the main thread only writes items into the page's document, a few at a time.
// No item is larger than a bounded piece of work: long lines are cut into pieces of at most
// maxLineLength characters (the text layout wraps one unbroken line in quadratic time), and a
// table is a row per item (a row of more text is cut into segments of at most about
// maxLineLength characters), never a QTextTable: Qt lays a table's frame out again whole, and
// rescans every frame of the document, at each row added.

#include "QuilloryCore/Markdown/MarkdownBlock.h"

#include <QList>
#include <QString>
#include <atomic>
#include <memory>

struct MarkdownPageRun
{
    QString text;
    // MarkdownInlineRun's style flags.
    quint8 style = 0;
    // The link target as written; empty for no link.
    QString link;
    // The SyntaxTokenKind of a piece of code, -1 for none.
    int syntaxKind = -1;
};

// A quote or a list that lines sit in.
struct MarkdownPageLevel
{
    bool isQuote = false;
    // A list's widest marker ("10." in a list of ten), which sets the width of its marker column.
    QString widestMarker;
};

struct MarkdownPageMarker
{
    enum class Style : quint8 {
        plain,
        openTask,
        doneTask,
    };
    // The list level (index into the item's levels) whose item this line begins.
    int level = 0;
    QString text;
    Style style = Style::plain;
};

// What the rows of one table share: the column alignments, and for each column the runs of its
// widest cells (by characters, over all its rows: a column sized from its first rows
// alone broke the longer numbers further down across two lines), which the page
// measures for the column's width.
struct MarkdownPageTable
{
    QList<MarkdownTable::Alignment> alignments;
    QList<QList<MarkdownPageRun>> headerCells;
    QList<QList<MarkdownPageRun>> widestCells;
};

struct MarkdownPageItem
{
    enum class Kind : quint8 {
        text,
        code,
        rule,
        // The hairline under a level 1 or 2 heading.
        headingRule,
        // One row of a table, or a segment of a long row.
        tableRow,
    };

    Kind kind = Kind::text;
    // text: 1 to 6 for a line of a heading, 0 for a paragraph's.
    int headingLevel = 0;
    // The space above the item, as a factor of the base size.
    double gap = 0;
    // text and code: the line's pieces, in order.
    QList<MarkdownPageRun> runs;
    // The quotes and lists around the item, outermost first (shared between items).
    QList<MarkdownPageLevel> levels;
    // Bit k: the item is the first of its quote at level k, so that quote's bar does not reach
    // into the space above it.
    quint32 quoteStarts = 0;
    // The markers of the list items this line begins (a nested list's first line may begin an
    // item of each).
    QList<MarkdownPageMarker> markers;
    // Inside a quote: drawn in the secondary colour.
    bool secondary = false;
    // Inside a done task: dimmed.
    bool dimmed = false;
    // code and tableRow: the block that scrolls sideways as one when wider than the column (a
    // code block or a table, numbered in page order). code: whether the line is its block's
    // first or last, and the fence's language on the first line.
    int box = -1;
    bool firstCodeLine = false;
    bool lastCodeLine = false;
    QString language;
    // tableRow: the table it belongs to (shared by its rows), its row number (0 is the header)
    // and, for each of the table's columns, the cell's runs (of a segment: the part of the cell
    // it holds); whether it begins and ends its row.
    std::shared_ptr<const MarkdownPageTable> table;
    qsizetype tableRow = 0;
    QList<QList<MarkdownPageRun>> cells;
    bool rowStart = true;
    bool rowEnd = true;
    // A top-level heading's first line: its anchor.
    QString anchor;
    // The work of writing the item (its characters and cells).
    qsizetype cost = 1;
};

struct MarkdownPagePlan
{
    // Quotes and lists nested deeper are laid out flat inside the deepest drawn level.
    static constexpr int maxVisualNesting = 16;
    static constexpr qsizetype maxLineLength = 4000;
    // Columns of a table beyond this are shown in its last column, their cells joined by " | ".
    static constexpr qsizetype maxTableColumns = 100;

    QList<MarkdownPageItem> items;
    // How many top-level blocks the note has.
    qsizetype blockCount = 0;

    // Null when cancelled is set before the plan is done.
    static std::shared_ptr<const MarkdownPagePlan> make(const QList<MarkdownBlock> &blocks,
                                                        const std::atomic_bool *cancelled = nullptr);
    static std::shared_ptr<const MarkdownPagePlan> make(const QString &text,
                                                        const std::atomic_bool *cancelled = nullptr);
    // The inline Markdown of a text as runs.
    static QList<MarkdownPageRun> inlineRuns(QStringView text);
    // Cuts runs into lines at each line break and within lines longer than maxLineLength.
    static QList<QList<MarkdownPageRun>> splitLines(const QList<MarkdownPageRun> &runs);
};
