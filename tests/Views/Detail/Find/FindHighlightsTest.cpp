#include "Views/Detail/Find/FindHighlights.h"
#include "Views/Detail/NoteDocumentLayout.h"
#include "Views/Detail/ZoomableTextView.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>

// On rows much wider than the view only the matches the view may show are placed through the
// rows; in rows holding text written right to left those are found from the order the row shows
// its characters in. The markers must be exactly those drawn when every match is placed.

namespace {

struct MarkedRows
{
    QTextDocument document;
    std::unique_ptr<ZoomableTextView> view;

    MarkedRows(const QString &piece, int rows, int length)
    {
        document.setPlainText(TestSupport::rowsOf(piece, rows, length));
        document.setDocumentLayout(new NoteDocumentLayout(&document));
        view = std::make_unique<ZoomableTextView>(&document);
        view->applyWrap(false);
        view->resize(500, 300);
        view->show();
        QApplication::processEvents();
    }

    // Every occurrence of query, the one nearest the middle of the third row current.
    void mark(const QString &query)
    {
        const QString text = document.toPlainText();
        const qsizetype middle = document.findBlockByNumber(2).position() + document.findBlockByNumber(2).length() / 2;
        QList<TextRange> matches;
        qsizetype current = 0;
        for (qsizetype at = text.indexOf(query); at >= 0; at = text.indexOf(query, at + 1)) {
            if (std::abs(at - middle) < std::abs(matches.value(current).location - middle))
                current = matches.size();
            matches.append(TextRange{at, query.size()});
        }
        view->findHighlights()->setMatches(matches, current);
    }

    void scrollTo(double fraction)
    {
        QScrollBar *bar = view->horizontalScrollBar();
        bar->setValue(bar->minimum() + int(fraction * (bar->maximum() - bar->minimum())));
        QApplication::processEvents();
    }

    QImage shot(bool skipsUnseen)
    {
        view->findHighlights()->setSkipsUnseen(skipsUnseen);
        return view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
};

// The pixels of the marker's hue (yellow, more or less strong) in the picture.
int markerPixels(const QImage &image)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            count += colour.red() > 200 && colour.green() > 180 && colour.blue() < 200 && colour.blue() + 30 < colour.red();
        }
    }
    return count;
}

} // namespace

// Right-to-left rows, rows written left to right with right-to-left words in them, emoji rows,
// matches running across a change of direction (shown in two pieces), at the start, in the
// middle and at the end of the rows, and a match across the view's left edge.
TEST(FindHighlightsTest, MarkersOnWideRowsAreThoseOfEveryMatchPlaced)
{
    const QString hebrew = QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD");
    const QString arabic = QStringLiteral("\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645");
    const struct {
        const char *name;
        QString piece;
        QString query;
    } cases[] = {
        {"right to left with Latin words and digits", arabic + u' ' + hebrew + QStringLiteral(" abc 123 "), QStringLiteral("abc 123")},
        {"right-to-left words matched", arabic + u' ' + hebrew + QStringLiteral(" abc 123 "), hebrew.left(4)},
        {"a match across a change of direction", arabic + QStringLiteral(" abc 123 ") + hebrew + u' ', QStringLiteral("123 ") + hebrew.left(2)},
        {"left to right with Hebrew words", QStringLiteral("parola, ") + hebrew + QStringLiteral(" fine; "), QStringLiteral("a, ") + hebrew.left(1)},
        {"emoji and Hebrew", QString::fromUtf8("\U0001F1EE\U0001F1F9\U0001F44D\U0001F3FD x ") + hebrew + u' ', QStringLiteral("x ")},
    };
    for (const auto &c : cases) {
        for (const double scroll : {0.0, 0.5, 1.0}) {
            SCOPED_TRACE(std::string(c.name) + " scrolled to " + std::to_string(scroll));
            MarkedRows rows(c.piece, 6, 3000);
            rows.mark(c.query);
            rows.scrollTo(scroll);
            const QImage placedAll = rows.shot(false);
            const QImage placedSeen = rows.shot(true);
            EXPECT_GT(markerPixels(placedAll), 0);
            EXPECT_TRUE(placedAll == placedSeen);
        }
    }
    // A match beginning a little left of the view's edge and one ending there.
    {
        MarkedRows rows(arabic + u' ' + hebrew + QStringLiteral(" abc 123 "), 6, 3000);
        rows.scrollTo(0.5);
        const QTextBlock row = rows.document.findBlockByNumber(3);
        const QRect shown = rows.view->cursorRect(QTextCursor(row));
        const int atEdge = rows.view->cursorForPosition(QPoint(0, shown.center().y())).position();
        rows.view->findHighlights()->setMatches({TextRange{atEdge - 30, 25}, TextRange{atEdge - 3, 9}}, 0);
        const QImage placedAll = rows.shot(false);
        EXPECT_GT(markerPixels(placedAll), 0);
        EXPECT_TRUE(placedAll == rows.shot(true));
    }
    // A match from the end of a run of Latin words wider than the view into the Hebrew after it:
    // in a right-to-left row its two pieces lie on either side of the run, and its marker spans
    // the run, though none of its characters is on screen when the view shows the run's middle.
    {
        const QString latin = QStringLiteral("parola ").repeated(40);
        MarkedRows rows(arabic + u' ' + latin + QStringLiteral("123 ") + hebrew + u' ', 6, 3000);
        rows.mark(QStringLiteral("123 ") + hebrew.left(2));
        const QTextBlock row = rows.document.findBlockByNumber(2);
        QTextCursor middle(row);
        middle.setPosition(row.position() + row.text().indexOf(latin, row.length() / 2) + latin.size() / 2);
        rows.view->horizontalScrollBar()->setValue(rows.view->horizontalScrollBar()->value()
                                                   + rows.view->cursorRect(middle).center().x() - 250);
        QApplication::processEvents();
        const QImage placedAll = rows.shot(false);
        EXPECT_GT(markerPixels(placedAll), 10000);
        EXPECT_TRUE(placedAll == rows.shot(true));
    }
}
