#include "QuilloryCore/Syntax/SyntaxToken.h"
#include "Views/Detail/BlockFormatLayers.h"
#include "Views/Detail/NoteDocumentLayout.h"
#include "Views/Detail/WideRowPainter.h"
#include "Views/Detail/ZoomableTextView.h"
#include "Views/Shared/Theme.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <functional>
#include <memory>

// Rows much wider than the view are drawn only where they are on screen: the view must look
// exactly as when Qt draws each whole row, whatever the row holds and wherever it is scrolled.

namespace {

using TestSupport::rowsOf;

// Hebrew and Arabic words and groups of digits picked at random, no Latin: each group of digits
// is a left-to-right run of its own, and the runs' lengths follow no period.
QString rightToLeftWordsAtRandom(int length)
{
    const QString words[] = {QStringLiteral("\u05E9\u05DC\u05D5\u05DD"), QStringLiteral("\u0645\u0631\u062D\u0628\u0627"),
                             QStringLiteral("\u0628\u0627\u0644\u0639\u0627\u0644\u0645"), QStringLiteral("123"),
                             QStringLiteral("4567"), QStringLiteral("\u05E1\u05E4\u05E8"), QStringLiteral("2026")};
    QString line;
    quint32 state = 27;
    while (line.size() < length) {
        state = state * 1664525u + 1013904223u;
        line += words[(state >> 16) % std::size(words)] + u' ';
    }
    return line;
}

struct WideRows
{
    QTextDocument document;
    std::unique_ptr<ZoomableTextView> view;

    explicit WideRows(const QString &text)
    {
        document.setPlainText(text);
        document.setDocumentLayout(new NoteDocumentLayout(&document));
        view = std::make_unique<ZoomableTextView>(&document);
        view->applyWrap(false);
        view->resize(500, 300);
        view->show();
        view->activateWindow();
        view->setFocus();
        QApplication::processEvents();
    }

    QImage shot(bool inPart)
    {
        view->wideRows().setEnabled(inPart);
        return view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }

    void select(int from, int to)
    {
        QTextCursor cursor(&document);
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        view->setTextCursor(cursor);
    }

    // A colour every few characters, cycling through the kinds.
    void colour()
    {
        QList<SyntaxToken> tokens;
        const qsizetype length = document.characterCount() - 1;
        for (qsizetype at = 0, i = 0; at + 5 <= length; at += 7, ++i)
            tokens.append({SyntaxTokenKind(i % SyntaxTokenKinds::count), TextRange{at, 5}});
        view->layers()->setSyntax(TextRange{0, length}, tokens);
    }

    // The editor's monospaced font, which lacks Hebrew: those letters, and the spaces and digits
    // after them, are drawn in a fallback font.
    void useMonospacedFont()
    {
        document.setDefaultFont(Theme::monospacedFont(13));
        QApplication::processEvents();
    }

    void scrollTo(double fraction)
    {
        QScrollBar *bar = view->horizontalScrollBar();
        bar->setValue(bar->minimum() + int(fraction * (bar->maximum() - bar->minimum())));
        QApplication::processEvents();
    }
};

// Flags side by side in runs of one to four, between emoji with skin tones, a family joined by
// zero-width joiners and a heart with its variation selector.
QString flagRuns()
{
    return QString::fromUtf8("\U0001F1EE\U0001F1F9\U0001F1EF\U0001F1F5 \U0001F600\U0001F1EE\U0001F1F9\U0001F1EF\U0001F1F5"
                             "\U0001F1EE\U0001F1F9\U0001F1EF\U0001F1F5\U0001F44D\U0001F3FD\U0001F1EF\U0001F1F5 "
                             "\U0001F468\u200D\U0001F469\u200D\U0001F467\u2764\uFE0F\U0001F1EE\U0001F1F9"
                             "\U0001F1EE\U0001F1F9\U0001F1EF\U0001F1F5\U0001F680 ");
}

} // namespace

// The view drawn with the rows in part and drawn whole by Qt, pixel for pixel (not even
// antialiasing differs at the edges): colours, find highlights and a selection crossing the ends
// of the part drawn, the caret, clusters of combining marks and of emoji at the view's edges, at
// the start, the middle and the end of the rows, tabs between fields of any length, at the view's
// edge and at another font size, right-to-left words in a font that lacks some of their letters,
// every row selected with its line end shown past the row's right end (the start of a row written
// right to left); rows it cannot draw in part are left whole.
TEST(WideRowPainterTest, RowsDrawnInPartLookAsWhenDrawnWhole)
{
    const int rowLength = 3000;
    struct Case {
        const char *name;
        QString piece;
        double scroll;
        std::function<void(WideRows &)> setUp;
        bool drawnInPart;
        // Every row shown drawn in part, not only some.
        bool everyRowInPart = false;
    };
    const auto nothing = [](WideRows &) {};
    const auto colouredAndMarked = [](WideRows &rows) {
        rows.colour();
        const QTextBlock second = rows.document.findBlockByNumber(1);
        // A selection and find matches across the middle of the rows, where the view looks.
        rows.select(second.position() + 1480, second.next().position() + 1530);
        QList<TextRange> matches;
        for (int row = 0; row < 6; ++row)
            matches.append(TextRange{rows.document.findBlockByNumber(row).position() + 1500 + 3 * row, 40});
        rows.view->findHighlights()->setMatches(matches, 2);
    };
    const auto selectedToTheEnd = [rowLength](WideRows &rows) {
        rows.colour();
        // Over the line ends of the rows between.
        rows.select(rows.document.findBlockByNumber(1).position() + rowLength - 20,
                    rows.document.findBlockByNumber(3).position() + rowLength - 10);
    };
    // The current match alone on its row (its text is drawn again over the marker, in black),
    // across the view's left edge or running to the row's end.
    const auto currentAcrossTheLeftEdge = [](WideRows &rows) {
        rows.colour();
        rows.scrollTo(0.5);
        const QTextBlock row = rows.document.findBlockByNumber(3);
        const QRect shown = rows.view->cursorRect(QTextCursor(row));
        const int atEdge = rows.view->cursorForPosition(QPoint(0, shown.center().y())).position();
        rows.view->findHighlights()->setMatches({TextRange{row.position() + 1200, 6}, TextRange{atEdge - 7, 20}}, 1);
    };
    const auto currentAtTheRowsEnd = [](WideRows &rows) {
        rows.colour();
        const QTextBlock row = rows.document.findBlockByNumber(2);
        rows.view->findHighlights()->setMatches({TextRange{row.position() + row.length() - 13, 12}}, 0);
    };
    // Every row selected, from its start (the first row) or from the line before.
    const auto allSelected = [](WideRows &rows) {
        rows.colour();
        rows.select(0, rows.document.characterCount() - 1);
    };
    // A selection over many runs of a row, starting and ending inside words.
    const auto selectedAcrossRuns = [](WideRows &rows) {
        rows.colour();
        const QTextBlock row = rows.document.findBlockByNumber(2);
        rows.select(row.position() + 1213, row.position() + 1907);
    };
    const auto caretInTheMiddle = [](WideRows &rows) {
        rows.select(rows.document.findBlockByNumber(2).position() + 1500,
                    rows.document.findBlockByNumber(2).position() + 1500);
    };
    // Scrolled so that the view starts where a tab in the middle of a row starts.
    const auto tabAtTheLeftEdge = [](WideRows &rows) {
        rows.colour();
        rows.scrollTo(0.5);
        const QTextBlock row = rows.document.findBlockByNumber(2);
        QTextCursor tab(row);
        tab.setPosition(row.position() + int(row.text().indexOf(u'\t', 1700)));
        QScrollBar *bar = rows.view->horizontalScrollBar();
        bar->setValue(bar->value() + rows.view->cursorRect(tab).left());
        QApplication::processEvents();
    };
    const auto monospaced = [](std::function<void(WideRows &)> then) {
        return [then](WideRows &rows) {
            rows.useMonospacedFont();
            then(rows);
        };
    };
    const auto zoomed = [](WideRows &rows) {
        rows.colour();
        QFont font = rows.document.defaultFont();
        font.setPointSizeF(font.pointSizeF() * 1.7);
        rows.document.setDefaultFont(font);
        rows.view->setTabStopDistance(4 * QFontMetricsF(font).horizontalAdvance(QLatin1Char(' ')));
        QApplication::processEvents();
    };
    const QString hebrew = QStringLiteral("\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD ");
    const QString arabic = QStringLiteral("\u0645\u0631\u062D\u0628\u0627 (\u0628\u0627\u0644\u0639\u0627\u0644\u0645) ");
    const QString mixed = arabic + QStringLiteral("abc 123, def ") + hebrew + QStringLiteral("\u0661\u0662 ");
    const QString emojiAndHebrew = QString::fromUtf8("\U0001F1EE\U0001F1F9\U0001F44D\U0001F3FD ") + hebrew;
    const Case cases[] = {
            {"plain text at the start", QStringLiteral("parola, "), 0, nothing, true},
            {"plain text in the middle with the caret", QStringLiteral("parola, "), 0.5, caretInTheMiddle, true},
            {"coloured, marked and selected", QStringLiteral("{\"id\":12,\"nome\":\"voce\"},"), 0.5, colouredAndMarked, true},
            {"coloured and selected to the rows' end", QStringLiteral("{\"id\":12,\"nome\":\"voce\"},"), 1, selectedToTheEnd, true},
            {"all selected, at the rows' end", QStringLiteral("{\"id\":12,\"nome\":\"voce\"},"), 1, allSelected, true, true},
            {"the current match across the view's edge", QStringLiteral("{\"id\":12,\"nome\":\"voce\"},"), 0.5, currentAcrossTheLeftEdge, true},
            {"the current match at the rows' end", QStringLiteral("{\"id\":12,\"nome\":\"voce\"},"), 1, currentAtTheRowsEnd, true},
            {"combining marks", QStringLiteral("e\u0301\u0323a\u0308 "), 0.5, caretInTheMiddle, true},
            {"emoji and flags", QStringLiteral("\U0001F1EE\U0001F1F9\U0001F44D\U0001F3FD x"), 0.5, nothing, true},
            {"emoji and flags at the end", QStringLiteral("\U0001F1EE\U0001F1F9\U0001F44D\U0001F3FD x"), 1, nothing, true},
            {"emoji and flags, all selected, at the end", QStringLiteral("\U0001F1EE\U0001F1F9\U0001F44D\U0001F3FD x"), 1, allSelected, true, true},
            {"runs of flags between emoji sequences", flagRuns(), 0.5, caretInTheMiddle, true},
            // Tabs go to stops counted from the row's start, wherever the part drawn starts.
            {"tabs between short fields, coloured, marked and selected", QStringLiteral("parola\t"), 0.5, colouredAndMarked, true},
            {"tabs between long fields", QStringLiteral("un campo lungo, con parole e virgole fino al bordo\t"), 0.5, caretInTheMiddle, true},
            {"tabs between fields of emoji and marks", QStringLiteral("e\u0301 \U0001F1EE\U0001F1F9\t\U0001F44D\U0001F3FD x\t\t"), 0.5, nothing, true},
            {"tabs selected to the rows' end", QStringLiteral("c1\tdescrizione\t"), 1, selectedToTheEnd, true},
            {"tabs, all selected, at the rows' end", QStringLiteral("c1\tdescrizione\t"), 1, allSelected, true, true},
            {"tabs, the current match across the view's edge", QStringLiteral("c1\tdescrizione\t"), 0.5, currentAcrossTheLeftEdge, true},
            {"a tab at the view's left edge", QStringLiteral("c1\tdescrizione\t"), -1, tabAtTheLeftEdge, true},
            {"tabs zoomed", QStringLiteral("parola\tvoce, "), 0.7, zoomed, true},
            // Rows holding characters written right to left, drawn as pieces of their runs.
            {"right to left at the start", hebrew, 0, nothing, true},
            {"right to left in the middle with the caret", hebrew, 0.5, caretInTheMiddle, true},
            {"right to left at the end", hebrew, 1, nothing, true},
            {"right to left with digits and Latin words, coloured, marked and selected", mixed, 0.5, colouredAndMarked, true},
            {"right to left, the current match across the view's edge", mixed, 0.5, currentAcrossTheLeftEdge, true},
            {"right to left, selected to the rows' end", mixed, 1, selectedToTheEnd, true},
            {"right to left with digits and Latin words at the start", mixed, 0, colouredAndMarked, true},
            {"left to right with Hebrew words, selected across them", QStringLiteral("parola, ") + hebrew + QStringLiteral("fine; "), 0.5, colouredAndMarked, true},
            {"right to left words and digits at random", rightToLeftWordsAtRandom(rowLength), 0.5, colouredAndMarked, true},
            {"right to left words and digits at random, monospaced, coloured, marked and selected",
             rightToLeftWordsAtRandom(rowLength), 0.5, monospaced(colouredAndMarked), true},
            {"right to left words and digits at random, monospaced, at the end", rightToLeftWordsAtRandom(rowLength), 1,
             monospaced(caretInTheMiddle), true},
            {"right to left with digits and Latin words, monospaced", mixed, 0.5, monospaced(colouredAndMarked), true},
            {"right to left words and digits at random, all selected, at the start", rightToLeftWordsAtRandom(rowLength), 0,
             allSelected, true, true},
            {"right to left words and digits at random, all selected", rightToLeftWordsAtRandom(rowLength), 0.5, allSelected, true, true},
            {"right to left words and digits at random, monospaced, all selected", rightToLeftWordsAtRandom(rowLength), 0.3,
             monospaced(allSelected), true, true},
            {"right to left words and digits at random, selected across runs", rightToLeftWordsAtRandom(rowLength), 0.45,
             selectedAcrossRuns, true},
            {"right to left words and digits at random, monospaced, selected across runs", rightToLeftWordsAtRandom(rowLength),
             0.55, monospaced(selectedAcrossRuns), true},
            {"right to left with digits and Latin words, all selected", mixed, 0.5, allSelected, true, true},
            // The start of a row written right to left is at its right end, where the selection of
            // the line's end is drawn past the row.
            {"right to left words and digits at random, all selected, at the rows' start", rightToLeftWordsAtRandom(rowLength),
             1, allSelected, true, true},
            {"right to left words and digits at random, monospaced, all selected, at the rows' start",
             rightToLeftWordsAtRandom(rowLength), 1, monospaced(allSelected), true, true},
            {"right to left at the rows' start, all selected", hebrew, 1, allSelected, true, true},
            {"right to left with digits and Latin words, all selected, at the rows' start", mixed, 1, allSelected, true, true},
            {"left to right with Hebrew words, all selected, at the rows' end", QStringLiteral("parola, ") + hebrew + QStringLiteral("fine; "), 1, allSelected, true, true},
            {"emoji and Hebrew, all selected, at the end", emojiAndHebrew, 1, allSelected, true, true},
            {"emoji and Hebrew", emojiAndHebrew, 0.5, caretInTheMiddle, true},
            {"emoji and Hebrew at the end", emojiAndHebrew, 1, nothing, true},
            // Left to Qt: tabs and characters written right to left in one row.
            {"tabs and right to left", QStringLiteral("parola\t") + hebrew, 0.5, nothing, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WideRows rows(rowsOf(c.piece, 6, rowLength));
        c.setUp(rows);
        if (c.scroll >= 0)
            rows.scrollTo(c.scroll);
        const QImage whole = rows.shot(false);
        const QImage inPart = rows.shot(true);
        EXPECT_EQ(rows.view->wideRows().rowsDrawnInPart() > 0, c.drawnInPart);
        if (c.everyRowInPart)
            EXPECT_EQ(rows.view->wideRows().rowsDrawnInPart(), 6);
        ASSERT_EQ(whole.size(), inPart.size());
        int differing = 0;
        for (int y = 0; y < whole.height(); ++y) {
            for (int x = 0; x < whole.width(); ++x)
                differing += whole.pixel(x, y) != inPart.pixel(x, y);
        }
        EXPECT_EQ(differing, 0);
    }
}

// A paint of coloured rows lays out only the characters around those on screen, not the rows',
// the current find match's text, drawn again over its marker, included; rows of tab-separated
// fields, and rows written right to left with digits and Latin words in them, as well, these
// from a few pieces each.
TEST(WideRowPainterTest, APaintLaysOutOnlyTheCharactersOnScreen)
{
    const struct {
        const char *name;
        QString piece;
        bool withCurrentMatch;
        bool monospaced = false;
    } cases[] = {
        {"left to right, with the current match", QStringLiteral("{\"id\":12,\"nome\":\"voce\"},"), true},
        {"tab-separated fields, with the current match", QStringLiteral("c12\tvoce\t"), true},
        {"right to left with digits and Latin words",
         QStringLiteral("\u0645\u0631\u062D\u0628\u0627 (\u0628\u0627\u0644\u0639\u0627\u0644\u0645) abc 123, def "
                        "\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD \u0661\u0662 "),
         false},
        {"emoji and runs of flags", flagRuns(), false},
        // Runs repeating with a period that divides the stops' spacing: every stop falls on the
        // same character of a run.
        {"right to left, repeating with the stops' period",
         QStringLiteral("\u0645\u0631\u062D\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645 "
                        "\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD abc 123 "),
         false},
        // Each group of digits a run of its own, the runs' lengths at random.
        {"right to left words and digits at random", rightToLeftWordsAtRandom(4000), false},
        {"right to left words and digits at random, monospaced", rightToLeftWordsAtRandom(4000), false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WideRows rows(rowsOf(c.piece, 6, 4000));
        if (c.monospaced)
            rows.useMonospacedFont();
        rows.colour();
        rows.scrollTo(0.5);
        if (c.withCurrentMatch) {
            const int atEdge = rows.view->cursorForPosition(QPoint(0, rows.view->cursorRect().center().y())).position();
            rows.view->findHighlights()->setMatches({TextRange{atEdge + 10, 12}}, 0);
        }
        rows.shot(true);
        const WideRowPainter &painter = rows.view->wideRows();
        // Every row is on screen, and the current match's once more.
        EXPECT_EQ(painter.rowsDrawnInPart(), rows.document.blockCount() + (c.withCurrentMatch ? 1 : 0));
        // A view of 500 pixels holds well under 100 characters of a row; the stretch drawn reaches
        // out to the row's noted positions on each side, a few of their spacings.
        EXPECT_LT(painter.charactersLaidOut() / std::max(painter.rowsDrawnInPart(), 1),
                  100 + 4 * NoteDocumentLayout::stopSpacing);
        // A stretch written right to left is one piece, the digits and Latin words in it included,
        // with at most a run of the other direction cut at each end: laid out each on its own,
        // the runs of a screenful of rows of words and digits held the window a tenth of a second.
        EXPECT_LE(painter.piecesDrawn(), 3 * painter.rowsDrawnInPart());
    }
}

// A row of tab-separated fields notes its stops from whichever end the part shown is nearer:
// shown at its end (the caret after Ctrl+End), it lays out again only the fields near there, not
// the whole row up to them. Each picture is Qt's own, and the stops noted from both ends meet
// exactly where Qt puts the caret after each tab.
TEST(WideRowPainterTest, TabRowsNoteStopsFromTheNearerEnd)
{
    const struct {
        double scroll;
        // The most stops a row may hold after the paint: those near each part shown so far.
        qsizetype mostStops;
    } steps[] = {{1, 8}, {0, 16}, {0.6, 40}};
    WideRows rows(rowsOf(QStringLiteral("c12\tdescrizione del campo\t"), 6, 4000));
    rows.colour();
    const auto *layout = qobject_cast<const NoteDocumentLayout *>(rows.document.documentLayout());
    for (const auto &step : steps) {
        SCOPED_TRACE(step.scroll);
        rows.scrollTo(step.scroll);
        const QImage inPart = rows.shot(true);
        EXPECT_EQ(rows.view->wideRows().rowsDrawnInPart(), rows.document.blockCount());
        for (QTextBlock block = rows.document.firstBlock(); block.isValid(); block = block.next()) {
            const NoteDocumentLayout::RowStops *stops = layout->rowStops(block);
            ASSERT_NE(stops, nullptr);
            EXPECT_LE(qsizetype(stops->positions.size()), step.mostStops);
        }
        EXPECT_EQ(rows.shot(false), inPart);
    }
    // The whole row asked for closes the gap between the stops from each end.
    const QTextBlock row = rows.document.findBlockByNumber(2);
    const NoteDocumentLayout::RowStops *stops = layout->rowStopsAround(row, 0, 1e9);
    ASSERT_NE(stops, nullptr);
    EXPECT_TRUE(stops->complete);
    const QTextLine line = row.layout()->lineAt(0);
    for (size_t i = 0; i < stops->positions.size(); ++i)
        EXPECT_EQ(stops->xs[i], line.cursorToX(stops->positions[i])) << stops->positions[i];
}
