#pragma once

// The find bar's matches as the editor's text view shows them: a yellow marker behind every
// match, a strong one (its text in black, legible in the dark appearance too) behind the
// current one. They are drawn while the view paints, from the rows its layout already holds,
// under the text and under the user's own selection: a new query or another current match
// changes no block's layout, so no row is laid out or shaped again for it, which on the rows of
// a long line (thousands of coloured characters each) cost milliseconds a row.
//
// The matches are kept in the document's positions and follow the edits until the next search
// replaces them: those after an edit move with the text, those it touched go. Only the blocks
// the view paints are looked at; nothing here lays out a block that is not shown. On a row much
// wider than the view only the matches the view may show are placed: where the view draws the
// row in part, from the stretch or the runs it lays out for that (WideRowPainter), without
// shaping the whole row again; else through the row, those of a row with text written right to
// left found through the order it shows them in (VisualOrder).
// A match running across a change of direction shows in one piece for each run it crosses.

#include "QuilloryCore/Text/TextRange.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QTextBlock>
#include <optional>

class QPainter;
class QPlainTextEdit;
class QTextDocument;
class QTextLine;
class WideRowPainter;

class FindHighlights final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FindHighlights)

public:
    explicit FindHighlights(QPlainTextEdit *view);
    ~FindHighlights() override;

    // Ranges given and asked about are the text's (see ContinuationBlocks).

    // Every match of a search, sorted and not overlapping; current (an index) is drawn stronger.
    void setMatches(const QList<TextRange> &matches, std::optional<qsizetype> current);
    // Moves the stronger colour to another match of the same list.
    void setCurrent(std::optional<qsizetype> current);
    void clear();

    enum class Mark { none, match, current };
    // The highlight that covers position, for tests.
    Mark markAt(qsizetype position) const;

    // While the view paints the area (the viewport's coordinates), the rows' top-left corner of
    // the first block shown being offset: the markers, before the text is drawn over them, and
    // the current match's own text, after it, through the view's drawing of wide rows (on a row
    // of a long line, drawing it whole through Qt took milliseconds on every paint, each blink
    // of the caret included).
    void paintMarkers(QPainter &painter, const QRectF &area, QPointF offset, const QTextBlock &firstShown,
                      WideRowPainter &wideRows);
    void paintCurrentText(QPainter &painter, const QRectF &area, WideRowPainter &wideRows);

    // Off: every match of a row painted is placed through the row, seen or not (for tests
    // comparing the two).
    void setSkipsUnseen(bool skips) { m_skipsUnseen = skips; }

private:
    void contentsChange(int position, int charsRemoved, int charsAdded);
    // Repaints the view where the block may be shown (judged without laying it out).
    void repaintBlockOf(qsizetype position);
    // The matches that touch the document's range [from, to).
    std::pair<qsizetype, qsizetype> matchesIn(qsizetype from, qsizetype to) const;
    // Positions in the block's row of left-to-right text around the characters between x = left
    // and x = right: from at or before the first to at or after the last.
    static std::pair<int, int> charactersUnder(const QTextBlock &block, const QTextLine &line, qreal left, qreal right);

    QPointer<QPlainTextEdit> m_view;
    QPointer<QTextDocument> m_document;
    QList<TextRange> m_matches;
    std::optional<qsizetype> m_current;
    // The text's revision when the matches were given: given during the change that made that
    // revision (a search run by the edit itself), they already fit the new text.
    int m_revision = -1;
    // Where the last paint of the markers found the current match's block, for its text.
    struct CurrentShown {
        QTextBlock block;
        QPointF offset;
    };
    std::optional<CurrentShown> m_currentShown;
    bool m_skipsUnseen = true;
};
