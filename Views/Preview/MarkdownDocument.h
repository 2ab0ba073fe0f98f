#pragma once

// Writes the Markdown preview's page into one QTextDocument with QTextCursor, from the page's
// plan (the note's text is never handed to an HTML or Markdown importer). Every item is a block
// of the root frame, indented by the quotes and lists it sits in; the document has no frame but
// the root, so each piece written is laid out on its own. Each line of a table row is a block
// (or, for rows of one line, a line of a block shared by up to maxRowsPerBlock rows):
// a tab before each cell, with a tab stop per column at the cell's aligned edge, and the cells'
// longer texts broken into lines here, inside their columns' widths (see TableColumns). What is
// not text (quote bars, list markers, a code block's frame and label, a table's grid and
// header fill) is not in the document: every block carries the index of its plan item
// (itemOf), and the page paints those beside the text from the item (see Geometry).
//
// Colours are taken from the palette given, so the page is written again when the appearance
// changes.

#include "MarkdownPagePlan.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPalette>
#include <QString>
#include <QTextFormat>
#include <memory>
#include <optional>

class QTextBlock;
class QTextDocument;

namespace MarkdownDocument {

// The plan item a block shows, kept as the block's user state rather than in its format: a
// format of its own per block would grow the document's format collection by one per block,
// and rehashing it stalls the page at every doubling.
std::optional<int> itemOf(const QTextBlock &block);
// How many items a block shows: body rows of a table of one line each share a block, a row per
// line, their items following the block's own (itemOf) in order. 0 for a block of no item.
int itemCount(const QTextBlock &block);

// Padding inside a code block's frame.
inline constexpr double codePaddingX = 14;
inline constexpr double codePaddingY = 12;
// A quote's bar and the gap after it; the gap after a list's marker column.
inline constexpr double quoteBarWidth = 1.5;
inline constexpr double quoteGap = 12;
inline constexpr double markerGap = 8;

// A table row's block: whether it is the first (rowTop) or last (rowBottom) line of its row,
// an int property of its block format.
inline constexpr int rowEdgesProperty = QTextFormat::UserProperty + 2;
inline constexpr int rowTop = 1;
inline constexpr int rowBottom = 2;
// A bool property of a block that holds several table rows, one per line (see itemCount).
inline constexpr int sharedRowsProperty = QTextFormat::UserProperty + 3;
inline constexpr int maxRowsPerBlock = 48;

// A table cell's padding inside its grid lines.
inline constexpr double cellPaddingX = 10;
inline constexpr double cellPaddingY = 6;

// The columns of a table, in pixels from its left edge: edges[c] and edges[c + 1] bound column
// c. A column is as wide as its widest sampled cell, between a small minimum and
// maxTableColumnWidth; longer cells wrap inside it.
struct TableColumns
{
    QList<double> edges;
    double width() const { return edges.isEmpty() ? 0 : edges.last(); }
};
inline constexpr double maxTableColumnWidth = 360;

// What the page needs to scroll to a heading: each top-level heading's anchor slug and the
// number of the block that shows it.
using Anchors = QHash<QString, int>;

// Where an item's levels lie across the column, in pixels from its left edge.
struct Geometry
{
    // starts[k]: where level k begins (its bar or marker column); starts[levels]: where the
    // item's own text begins.
    QList<double> starts;
    // The right edge of each level's marker column (list levels only).
    QList<double> markerRights;

    // metrics: of the base font, which the markers are written in.
    static Geometry of(const QList<MarkdownPageLevel> &levels, double baseSize, const QFontMetricsF &metrics);
};

// Writes the page a piece at a time, so that a long note shows its first screen at once and the
// rest follows between events: each piece holds about as much work as it is given.
class Writer final
{
public:
    // Empties the document; writes nothing yet.
    Writer(QTextDocument *document, std::shared_ptr<const MarkdownPagePlan> plan, double baseSize,
           const QPalette &palette);
    ~Writer();
    Q_DISABLE_COPY_MOVE(Writer)

    // Appends items worth up to budget (their cost), at least one; true once the page is complete.
    bool write(qsizetype budget);
    bool isDone() const;
    // How many items are on the page.
    qsizetype written() const;
    // The cost of the items the last write appended.
    qsizetype lastCost() const;
    // The anchors of the headings written so far.
    const Anchors &anchors() const;
    // The item of the heading with this slug, written or not.
    std::optional<qsizetype> headingItem(const QString &slug) const;
    // The columns of a table written so far, by its box; null before its first row.
    const TableColumns *tableColumns(int box) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

// Replaces the document's content with the whole page of blocks at the base font size.
Anchors build(QTextDocument *document, const QList<MarkdownBlock> &blocks, double baseSize,
              const QPalette &palette);

// The size factor of a heading level (1.7 for level 1 down to 0.92 for level 6).
double headingFactor(int level);

} // namespace MarkdownDocument
