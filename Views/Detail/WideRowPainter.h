#pragma once

// Draws the part of an unwrapped row much wider than the view that is inside the area painted.
// Qt's own draw of a row walks every piece of it, those far off screen included, and works out
// each piece's colours: a row of a long line holds thousands of characters split at every colour
// change, and drawing a screenful of them took tens of milliseconds on each key and each scroll.
// Here the characters on screen, widened to whole clusters and a few more on each side, are laid
// out on their own with the row's colours and drawn where the row has them.
//
// A row holding tabs is drawn from one of its tab stops to another: laid out from a tab stop, the
// stretch's own tabs go to the row's stops.
// A row holding characters written right to left shows them as runs of one direction, each
// reversed or not as a block: the characters on screen are pieces of the few runs there. Each
// piece is laid out on its own in its run's direction (within a run every character has the
// same level, so the piece shows them as the row does) and drawn where the row has the run; the
// runs of a stretch written right to left as a whole, digits and words of the other direction
// inside it included, are one piece laid out right to left.
//
// It draws only what it can draw exactly as the whole row would be drawn, and declines the rest
// (the caller then draws the whole row): a row with input-method text in it, a row with tabs whose
// stops are not known, a row holding both tabs and right-to-left text, a row with a right-to-left
// character and no stops noted, a row of several lines, a selection spanning the whole width, a
// block with character formats of its own, or a stretch whose characters do not land where the
// row has them.
// The part on screen is found from the stops the document's layout noted in the row when it laid
// it out (NoteDocumentLayout::rowStops()), without shaping the row again; a row without them is
// looked up in its own layout.
// It keeps the small layouts of the rows drawn in the last paint; the others are let go at the end
// of each paint (endPaint()).

#include "NoteDocumentLayout.h"

#include <QFont>
#include <QList>
#include <QPainterPath>
#include <QString>
#include <QTextLayout>
#include <memory>
#include <optional>
#include <QRectF>
#include <vector>

class QPainter;
class QTextBlock;

class WideRowPainter final
{
    Q_DISABLE_COPY_MOVE(WideRowPainter)

public:
    WideRowPainter();
    ~WideRowPainter();

    // A row is drawn in part when it is wider than this many viewports.
    static constexpr qreal widthInViewports = 2;
    // Characters added on each side of those on screen, so that what the cut of the stretch
    // changes in their shapes stays out of sight.
    static constexpr int margin = 8;
    // How far out of the clip the stops bounding a stretch of a row holding tabs lie, in pixels.
    static constexpr qreal tabbedReach = 16;

    // Draws the block's row, whose layout's top-left corner is at offset, as QTextLayout::draw()
    // would with these selections, within clip; false when it leaves the row to Qt's own draw.
    bool draw(QPainter &painter, const QTextBlock &block, QPointF offset, const QList<QTextLayout::FormatRange> &selections,
              const QRectF &clip, qreal viewportWidth);
    // Where draw() would show the characters of each range [first, second) of the block's row
    // within clip, when it draws the row in part from the stops noted in it: a rectangle (the
    // painter's coordinates) for each run a range crosses there, with the range's index; none for
    // a range outside the part drawn. Nullopt when draw() leaves such a row to Qt's own draw, or
    // draws it in part from a lookup in the row.
    std::optional<std::vector<std::pair<qsizetype, QRectF>>> placesIn(const QTextBlock &block, QPointF offset,
                                                                      const QRectF &clip, qreal viewportWidth,
                                                                      const std::vector<std::pair<int, int>> &ranges);
    // Lets go of the small layouts of rows the paint just ended did not draw.
    void endPaint();
    // Lets go of them all.
    void clear();

    // Off: every row is left to Qt's own draw (for tests comparing the two).
    void setEnabled(bool enabled) { m_enabled = enabled; }
    // The rows the last paint drew in part, and the characters it laid out for them.
    int rowsDrawnInPart() const { return m_rowsDrawn; }
    // The paint under way shaped a part of a row that the last did not draw.
    bool hasShapedThisPaint() const { return m_shaping > 0; }
    qsizetype charactersLaidOut() const { return m_charactersLaidOut; }
    // The pieces the last paint drew the rows holding right-to-left characters from.
    int piecesDrawn() const { return m_piecesDrawn; }

private:
    struct Stretch {
        // The row's layout, and the characters of it laid out here, from start.
        const QTextLayout *row = nullptr;
        int start = 0;
        QString text;
        // The row's formats when laid out (shared, so the same data means the same formats).
        QList<QTextLayout::FormatRange> rowFormats;
        QFont font;
        // Null when the stretch cannot stand for that part of the row.
        std::unique_ptr<QTextLayout> layout;
        bool used = false;
    };

    // checks: characters of the stretch, the first included, with where the row has them.
    // tabbed: the stretch runs between two of a tab row's stops (see NoteDocumentLayout::RowStops).
    const Stretch *stretchFor(const QTextBlock &block, int start, int end, const std::vector<std::pair<int, qreal>> &checks,
                              bool tabbed);
    // The stops bounding the stretch drawn of a row with stops between left and right (the
    // row's x), with their x in the row.
    static std::vector<std::pair<int, qreal>> stretchChecks(const NoteDocumentLayout::RowStops &stops, qreal left,
                                                            qreal right);
    // Those of a row of left-to-right text drawn from a stretch between two of its stops.
    std::optional<std::vector<std::pair<qsizetype, QRectF>>> stretchPlaces(const QTextBlock &block,
                                                                           const NoteDocumentLayout::RowStops &stops,
                                                                           QPointF origin, const QRectF &clip,
                                                                           const std::vector<std::pair<int, int>> &ranges);
    std::unique_ptr<Stretch> layOut(const QTextBlock &block, int start, int end,
                                    const std::vector<std::pair<int, qreal>> &checks, bool tabbed) const;

    // The part of a row holding right-to-left characters laid out here: a piece of each run
    // shown, from the left, with its left edge's x from the left edge of the first.
    struct Piece {
        int start = 0;
        QString text;
        bool rightToLeft = false;
        // Laid out before the text and drawn transparent: what gives the text's first characters
        // the font they have in the row (see contextOf()).
        QString context;
        std::unique_ptr<QTextLayout> layout;
        qreal x = 0;

        // The x in the piece's layout of a cursor at the row's position (within the piece).
        qreal cursorToX(int position) const;
        // The least and the greatest x in the piece's layout of the row's characters [from, to)
        // of the run.
        std::pair<qreal, qreal> edgesOf(int from, int to, const VisualOrder::Run &run) const;
    };
    struct MixedStretch {
        const QTextLayout *row = nullptr;
        QList<QTextLayout::FormatRange> rowFormats;
        QFont font;
        std::vector<Piece> pieces;
        // False when the pieces cannot stand for that part of the row.
        bool exact = false;
        bool used = false;
    };
    // Whether a row of the block may be drawn in part at all.
    bool drawsInPart(const QTextBlock &block, qreal viewportWidth) const;
    // The pieces drawn of the part of a row holding right-to-left characters within clip, with
    // where the row has the first piece's left edge (left), how many characters they hold, and
    // whether they reach the row's right end (where a selected line end shows).
    const MixedStretch *mixedPart(const QTextBlock &block, const NoteDocumentLayout::RowStops &stops, QPointF origin,
                                  const QList<QTextLayout::FormatRange> &selections, const QRectF &clip, qreal &left,
                                  int &laidOut, bool &toRowEnd);
    bool drawMixed(QPainter &painter, const QTextBlock &block, const NoteDocumentLayout::RowStops &stops, QPointF origin,
                   const QList<QTextLayout::FormatRange> &selections, const QRectF &clip);
    // Draws the pieces under selections covering them all as Qt draws a row, the selected line end
    // with them when the pieces reach the row's end; false when none does.
    static bool drawSelectedPieces(QPainter &painter, const MixedStretch &stretch, const QTextLine &row, QPointF origin,
                                   qreal left, const QList<QTextLayout::FormatRange> &selections, const QRectF &clip,
                                   bool toRowEnd);
    // The area within clip Qt fills with the background of a selection covering the part of the
    // row drawn (lineRect: the row's rectangle on screen), the line's end included when shown.
    static QPainterPath selectedArea(const QTextLine &row, const QRectF &lineRect, const QRectF &clip,
                                     const QTextLayout::FormatRange &range, bool toRowEnd);
    // Where a piece lies on screen, within the row's height.
    static QRectF pieceRect(const Piece &piece, qreal left, const QRectF &lineRect);
    // checks: the stops inside the part, by index.
    const MixedStretch *mixedStretchFor(const QTextBlock &block, std::vector<Piece> pieces,
                                        const NoteDocumentLayout::RowStops &stops, std::pair<int, int> checks);
    static void layOutPieces(MixedStretch &stretch, const QTextBlock &block, const NoteDocumentLayout::RowStops &stops,
                             std::pair<int, int> checks);
    // The pieces, from the left, with those of neighbouring runs inside a stretch written right to
    // left joined into one.
    static std::vector<Piece> joinedRightToLeft(std::vector<Piece> pieces);
    // Where the row has the first piece's left edge, from the first stop inside the part.
    static qreal leftOf(const MixedStretch &stretch, const NoteDocumentLayout::RowStops &stops, int stop);

    std::vector<std::unique_ptr<Stretch>> m_stretches;
    std::vector<std::unique_ptr<MixedStretch>> m_mixedStretches;
    bool m_enabled = true;
    int m_rowsDrawn = 0;
    qsizetype m_charactersLaidOut = 0;
    int m_rowsDrawing = 0;
    qsizetype m_charactersLaying = 0;
    int m_piecesDrawn = 0;
    int m_piecesDrawing = 0;
    int m_shaping = 0;
};
