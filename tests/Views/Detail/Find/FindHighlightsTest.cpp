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
// rows of letters and digits alone, rows of tab-separated fields, matches running across a change of direction (shown in two
// pieces) or a tab, at the start, in the middle and at the end of the rows, and a match across
// the view's left edge.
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
        {"letters and digits without a space", QStringLiteral("qwErtyu1opAsdfgh2klzxcvbnm03E4567"), QStringLiteral("E")},
        {"tab-separated fields", QStringLiteral("campo\t7\tvalore\t"), QStringLiteral("valore")},
        {"tab-separated fields, matches across a tab", QStringLiteral("campo\t7\tvalore\t"), QStringLiteral("7\tval")},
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
    // in a right-to-left row its two pieces lie on either side of the run, neither on screen when
    // the view shows the run's middle.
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
        EXPECT_EQ(markerPixels(placedAll), 0);
        EXPECT_TRUE(placedAll == rows.shot(true));
    }
}

namespace {

// The columns of a row band covered by pixels of a colour, as runs [first, last].
using Columns = std::vector<std::pair<int, int>>;

template<typename IsColour>
Columns columnsOf(const QImage &image, int top, int bottom, IsColour isColour)
{
    Columns runs;
    for (int x = 0; x < image.width(); ++x) {
        bool covered = false;
        for (int y = std::max(top, 0); y < std::min(bottom, image.height()) && !covered; ++y)
            covered = isColour(image.pixelColor(x, y));
        if (!covered)
            continue;
        // A glyph drawn over both may hide the colour in a column or two.
        if (!runs.empty() && runs.back().second >= x - 3)
            runs.back().second = x;
        else
            runs.emplace_back(x, x);
    }
    return runs;
}

// Each run of one within a pixel of the other's (Qt and the marker round fractional edges each
// their own way).
bool sameColumns(const Columns &a, const Columns &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto &x, const auto &y) {
        return std::abs(x.first - y.first) <= 1 && std::abs(x.second - y.second) <= 1;
    });
}

std::string describe(const Columns &columns)
{
    std::string text;
    for (const auto &[first, last] : columns)
        text += "[" + std::to_string(first) + "," + std::to_string(last) + "] ";
    return text;
}

} // namespace

// A match shows its marker under its characters only: running across a change of direction it
// shows as several pieces, one for each run of one direction, exactly where Qt draws a selection
// of the same characters. Rows wrapped, unwrapped, and unwrapped much wider than the view.
TEST(FindHighlightsTest, MarkerLiesWhereTheSelectionOfItsCharactersDoes)
{
    const QString hebrew = QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD");
    const QString arabic = QStringLiteral("\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645");
    const QString rightToLeft = arabic + u' ' + hebrew + QStringLiteral(" abc 123 ");
    const QString leftToRight = QStringLiteral("parola, ") + hebrew + QStringLiteral(" fine; ");
    const struct {
        const char *name;
        QString piece;
        QString query;
    } cases[] = {
        {"inside a right-to-left run", rightToLeft, hebrew.mid(1, 3)},
        {"Latin words starting in right-to-left text", rightToLeft, QStringLiteral("abc 1")},
        {"right to left into Latin words", rightToLeft, hebrew.right(2) + QStringLiteral(" ab")},
        {"Latin words into right to left", rightToLeft, QStringLiteral("23 ") + arabic.left(3)},
        {"across digits in right-to-left text", hebrew + QStringLiteral(" 45 ") + hebrew + u' ', hebrew.right(2) + QStringLiteral(" 4")},
        {"right-to-left words in a left-to-right row", leftToRight, QStringLiteral("a, ") + hebrew.left(2)},
        {"out of right-to-left words in a left-to-right row", leftToRight, hebrew.right(2) + QStringLiteral(" fi")},
        {"across a tab between fields", QStringLiteral("campo\t7\tvalore\t"), QStringLiteral("7\tval")},
    };
    enum class Rows { wrapped, unwrapped, wide };
    for (const auto &c : cases) {
        for (const Rows rows : {Rows::wrapped, Rows::unwrapped, Rows::wide}) {
            SCOPED_TRACE(std::string(c.name) + (rows == Rows::wrapped ? ", wrapped" : rows == Rows::unwrapped ? ", unwrapped" : ", wide"));
            QTextDocument document;
            document.setPlainText(TestSupport::rowsOf(c.piece, 3, rows == Rows::wide ? 3000 : 6 * int(c.piece.size())));
            document.setDocumentLayout(new NoteDocumentLayout(&document));
            ZoomableTextView view(&document);
            view.applyWrap(rows == Rows::wrapped);
            view.resize(rows == Rows::unwrapped ? 1800 : 500, 300);
            QPalette palette = view.palette();
            for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
                palette.setColor(group, QPalette::Highlight, QColor(0, 0, 255));
                palette.setColor(group, QPalette::HighlightedText, Qt::white);
            }
            view.setPalette(palette);
            view.show();
            QApplication::processEvents();

            // An occurrence in the second block, on one row, not at the row's ends.
            const QTextBlock block = document.findBlockByNumber(1);
            const QTextLayout *layout = block.layout();
            qsizetype at = block.text().indexOf(c.query, rows == Rows::wide ? block.length() / 2 : c.piece.size());
            while (at >= 0 && layout->lineForTextPosition(int(at)).lineNumber()
                   != layout->lineForTextPosition(int(at + c.query.size())).lineNumber())
                at = block.text().indexOf(c.query, at + 1);
            ASSERT_GE(at, 0);
            const TextRange match{block.position() + at, c.query.size()};
            QTextCursor cursor(&document);
            cursor.setPosition(int(match.location));
            if (rows == Rows::wide) {
                QScrollBar *bar = view.horizontalScrollBar();
                bar->setValue(bar->value() + view.cursorRect(cursor).center().x() - 250);
                QApplication::processEvents();
            }
            const QRect row = view.cursorRect(cursor);

            view.findHighlights()->setMatches({match}, 0);
            const QImage marked = view.viewport()->grab().toImage();
            view.findHighlights()->clear();
            cursor.setPosition(int(match.end()), QTextCursor::KeepAnchor);
            view.setTextCursor(cursor);
            const QImage selected = view.viewport()->grab().toImage();

            // Above the glyphs, which are drawn over both.
            const Columns marker = columnsOf(marked, row.top() + 1, row.top() + 3, [](const QColor &colour) {
                return colour.red() > 230 && colour.green() > 190 && colour.green() < 235 && colour.blue() < 60;
            });
            const Columns selection = columnsOf(selected, row.top() + 1, row.top() + 3, [](const QColor &colour) {
                return colour.blue() > 230 && colour.red() < 40 && colour.green() < 40;
            });
            EXPECT_FALSE(selection.empty());

            EXPECT_TRUE(sameColumns(marker, selection)) << "marker " << describe(marker) << "selection " << describe(selection);
        }
    }
}
