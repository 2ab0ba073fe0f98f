/*
 * Drives a CSVPreview through its text and checks the summary line, the header-row toggle, how
 * columns are read as numeric and aligned, the sampled column widths, and how parsing is split
 * between the window's turn and the background. Each test calls the fixture's show(), which sets
 * the text, sizes the widget to 600 × 400 and shows it. Results are read back through the table
 * view's model, the PreviewHeader, and children found by object name. Within a test the one
 * preview is reused, so each text replaces the last. Long texts need waitForParse() before the
 * whole table is read.
 */
#include "QuilloryCore/CSV/CSVParser.h"
#include "QuilloryCore/Support/BackgroundPool.h"
#include "Views/Preview/CSVPreview.h"
#include "Views/Preview/PreviewHeader.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableView>
#include <QThreadPool>
#include <gtest/gtest.h>

namespace {

class CSVPreviewTest : public ::testing::Test
{
protected:
    CSVPreview &show(const QString &text)
    {
        preview.setText(text);
        preview.resize(600, 400);
        preview.show();
        return preview;
    }
    // The model is fetched from the view on every call, so it follows whatever model the preview
    // has set by then.
    QAbstractItemModel *model() const { return preview.tableView()->model(); }
    bool showsEmpty() const
    {
        // Visibility is judged relative to the preview, not the screen. The preview must hold a
        // QLabel named csvEmpty, because the pointer is used unchecked.
        return preview.findChild<QLabel *>(QStringLiteral("csvEmpty"))->isVisibleTo(&preview);
    }
    void waitForParse()
    {
        // Waits for events in slices of at most 50 ms, so a table handed back through the event
        // loop can arrive. There is no overall time limit.
        while (preview.isParsing())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    QString shownSummary() const { return preview.findChild<PreviewHeader *>()->summary(); }
    Qt::Alignment alignment(int row, int column) const
    {
        // The role holds alignment flags as an int. The tests check single bits with &, so a
        // vertical flag set alongside does not matter.
        return Qt::Alignment(model()->index(row, column).data(Qt::TextAlignmentRole).toInt());
    }

    CSVPreview preview;
};

TEST_F(CSVPreviewTest, TheSummaryCountsBodyRowsColumnsAndNamesTheDelimiter)
{
    struct Case
    {
        const char *text;
        const char *summary;
        bool empty;
    };
    // Empty text shows the empty label with zero counts. A single line is the header alone, giving
    // 0 rows but 2 columns. Tab separators are named «tab». With ';' there are 3 columns, from the
    // header line, though the body row holds only 2 cells.
    const Case cases[] = {
            {"", "0 righe · 0 colonne · separatore «,»", true},
            {"solo,riga\n", "0 righe · 2 colonne · separatore «,»", false},
            {"a\tb\n1\t2\n3\t4\n", "2 righe · 2 colonne · separatore «tab»", false},
            {"a;b;c\n1;2\n", "1 righe · 3 colonne · separatore «;»", false},
    };
    for (const Case &c : cases) {
        show(QString::fromUtf8(c.text));
        EXPECT_EQ(preview.summary(), QString::fromUtf8(c.summary)) << c.text;
        EXPECT_EQ(preview.findChild<PreviewHeader *>()->summary(), preview.summary());
        EXPECT_EQ(showsEmpty(), c.empty) << c.text;
    }
}

TEST_F(CSVPreviewTest, TheFirstRowIsPinnedAsHeaderUntilTurnedOff)
{
    // The quotes keep "1,5" as one cell, so every row stays two columns wide.
    show(QStringLiteral("Nome,Peso\nmela,\"1,5\"\npera,2\nfico,\n"));
    QTableView *view = preview.tableView();
    EXPECT_TRUE(view->horizontalHeader()->isVisibleTo(&preview));
    EXPECT_EQ(model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Peso"));
    EXPECT_EQ(model()->rowCount(), 3);
    // Body rows are numbered from 1, so with the header pinned, "mela" is row 1.
    EXPECT_EQ(model()->headerData(0, Qt::Vertical).toString(), QStringLiteral("1"));
    EXPECT_EQ(model()->index(0, 0).data().toString(), QStringLiteral("mela"));
    // "1,5", "2" and an empty cell: numeric, right-aligned in the body; the header stays left.
    EXPECT_EQ(preview.numericColumns(), QSet<qsizetype>{1});
    EXPECT_TRUE(alignment(0, 1) & Qt::AlignRight);
    EXPECT_TRUE(alignment(0, 0) & Qt::AlignLeft);
    EXPECT_TRUE(Qt::Alignment(model()->headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).toInt()) & Qt::AlignLeft);

    // Widths are taken before the toggle. Moving "Nome" and "Peso" into the body must not resize
    // any column.
    const QList<double> widths = preview.columnWidths();
    preview.findChild<QCheckBox *>(QStringLiteral("firstRowIsHeader"))->click();
    EXPECT_FALSE(preview.firstRowIsHeader());
    EXPECT_FALSE(view->horizontalHeader()->isVisibleTo(&preview));
    EXPECT_EQ(model()->rowCount(), 4);
    // Four rows now, because the former header line counts as a body row.
    EXPECT_EQ(preview.summary(), QStringLiteral("4 righe · 2 colonne · separatore «,»"));
    // The word now sits in the body of a column that stays numeric.
    EXPECT_EQ(model()->index(0, 1).data().toString(), QStringLiteral("Peso"));
    EXPECT_TRUE(alignment(0, 1) & Qt::AlignRight);
    EXPECT_EQ(preview.columnWidths(), widths);
    EXPECT_EQ(preview.numericColumns(), QSet<qsizetype>{1});
}

TEST_F(CSVPreviewTest, NumbersAreReadInFullInTheCLocale)
{
    // Only whole cells are numbers: spaces, units, doubled signs, a thousands separator and the
    // empty string all fail. A column holding an empty cell still reads as numeric above, so the
    // column test must pass over empty cells.
    for (const char *number : {"3,5", "-2", "+4", "1e3", "inf", "nan", "0.25"})
        EXPECT_TRUE(CSVPreview::isNumber(QString::fromUtf8(number))) << number;
    for (const char *other : {"1,234.5", " 7", "12 kg", "", "abc", "+-4", "7 "})
        EXPECT_FALSE(CSVPreview::isNumber(QString::fromUtf8(other))) << other;
}

TEST_F(CSVPreviewTest, WidthsFollowTheLongestSampledCellWithinLimits)
{
    // One character gives a floor of 56 at every size from 9 to 28. 100 characters at size 13 are
    // capped at 360. 10 characters at size 13 give 10 × 13 × 0.62 + 20 = 100.6, which lies between
    // the two.
    for (double size = 9; size <= 28; ++size)
        EXPECT_EQ(CSVPreview::columnWidth(1, size), 56) << size;
    EXPECT_EQ(CSVPreview::columnWidth(100, 13), 360);
    EXPECT_DOUBLE_EQ(CSVPreview::columnWidth(10, 13), 10 * 13 * 0.62 + 20);

    // Row 301 lies outside the sample: its long text and its word change nothing.
    QString text = QStringLiteral("h\n");
    // The header plus sampleRows − 1 lines of 7 fill the sample exactly, so the 80 x's land on the
    // first line past it.
    for (int row = 1; row < CSVPreview::sampleRows; ++row)
        text += QStringLiteral("7\n");
    text += QString(80, u'x') + u'\n';
    show(text);
    EXPECT_EQ(preview.columnWidths(), QList<double>{56});
    EXPECT_EQ(preview.numericColumns(), QSet<qsizetype>{0});
    // The model still holds that line: sampleRows − 1 sevens plus the long row. Only the width and
    // the numeric verdict ignore it.
    EXPECT_EQ(model()->rowCount(), CSVPreview::sampleRows);
    EXPECT_EQ(preview.tableView()->horizontalHeader()->sectionSize(0), 56);
}

TEST_F(CSVPreviewTest, RaggedAndVeryWideTablesShowEveryCell)
{
    QString wide;
    for (int column = 0; column < 10'000; ++column)
        wide += QStringLiteral("c%1,").arg(column);
    wide.chop(1);
    // Rows of 3, 1, 4 and 10,000 cells. The model widens to the longest row, and shorter rows read
    // empty in their missing cells.
    show(QStringLiteral("a,b,c\n1\n2,3,4,5\n") + wide + u'\n');
    EXPECT_EQ(model()->columnCount(), 10'000);
    EXPECT_EQ(model()->rowCount(), 3);
    EXPECT_EQ(model()->index(0, 2).data().toString(), QString());
    EXPECT_EQ(model()->index(1, 3).data().toString(), QStringLiteral("5"));
    EXPECT_EQ(model()->index(2, 9'999).data().toString(), QStringLiteral("c9999"));
    // Row numbers of a table with four rows take one digit.
    EXPECT_EQ(preview.tableView()->verticalHeader()->width(), qRound(13 * 1 * 0.62 + 20));
}

// Rows of a few cells each, as many as make a text of at least that many characters; a quoted
// cell holding a line break every so often.
QString rows(qsizetype length, const QString &word)
{
    // Each row holds its number, the word with the number, and the number plus .5. So columns 0
    // and 2 read as numeric.
    QString text = QStringLiteral("id,nome,importo\n");
    // Row 0 and every 97th row after it quote the middle cell across a line break, so the parsed
    // row count differs from the line count.
    for (int row = 0; text.size() < length; ++row)
        text += row % 97 ? QStringLiteral("%1,%2 %1,%1.5\n").arg(row).arg(word)
                         : QStringLiteral("%1,\"%2\n%1\",%1.5\n").arg(row).arg(word);
    return text;
}

TEST_F(CSVPreviewTest, ALongTextIsParsedOffTheWindowsThreadWhileItsBeginningShows)
{
    // Four times the immediate limit makes sure the preview must hand the rest of the parse to the
    // background.
    const QString text = rows(4 * CSVPreview::immediateParseLimit, QStringLiteral("nome"));
    const CSVTable whole = CSVParser::parse(text);
    show(text);
    // The window's turn parsed the beginning only: the table's first rows, with no summary.
    ASSERT_TRUE(preview.isParsing());
    // The partial table is an exact prefix of a full parse: more rows than the width sample, but
    // under a quarter of the whole.
    const qsizetype shown = preview.table().rows.size();
    EXPECT_GT(shown, CSVPreview::sampleRows);
    EXPECT_LT(shown, whole.rows.size() / 4);
    EXPECT_EQ(preview.table().rows, whole.rows.first(shown));
    EXPECT_EQ(shownSummary(), QString());
    EXPECT_FALSE(showsEmpty());

    waitForParse();
    EXPECT_EQ(preview.table(), whole);
    // The model leaves out the header row, so the last body row sits at index size − 2.
    EXPECT_EQ(model()->rowCount(), whole.rows.size() - 1);
    EXPECT_EQ(model()->index(int(whole.rows.size()) - 2, 1).data().toString(), whole.rows.last().at(1));
    EXPECT_EQ(shownSummary(), preview.summary());
    EXPECT_EQ(preview.numericColumns(), (QSet<qsizetype>{0, 2}));
}

TEST_F(CSVPreviewTest, OnlyTheLatestTextsTableIsShown)
{
    const QString first = rows(4 * CSVPreview::immediateParseLimit, QStringLiteral("primo"));
    const QString second = rows(3 * CSVPreview::immediateParseLimit, QStringLiteral("secondo"));
    show(first);
    waitForParse();
    const CSVTable firstTable = preview.table();

    // A table on show stays until the next one is whole; the one parsed for a text replaced
    // meanwhile never shows.
    struct Case
    {
        const char *name;
        QList<QString> texts;
    };
    const Case cases[] = {
            {"long after long", {second, first}},
            {"short after long", {second, QStringLiteral("a;b\n1;2\n")}},
            {"long after short", {QStringLiteral("a;b\n1;2\n"), second}},
    };
    for (const Case &c : cases) {
        show(first);
        waitForParse();
        for (const QString &text : c.texts) {
            const CSVTable before = preview.table();
            preview.setText(text);
            // Only a text above immediateParseLimit is parsed in the background. Only then must
            // the table on show stay until the new one is whole, because a short text replaces it
            // at once.
            if (text.size() > CSVPreview::immediateParseLimit)
                EXPECT_EQ(preview.table(), before) << c.name;
        }
        waitForParse();
        // A dropped parse that had already started has handed its table back by now.
        BackgroundPool::instance()->waitForDone();
        // Delivers any late result, so a dropped parse's table would be on show now if the preview
        // accepted it.
        QCoreApplication::processEvents();
        EXPECT_EQ(preview.table(), CSVParser::parse(c.texts.last())) << c.name;
        EXPECT_EQ(shownSummary(), preview.summary()) << c.name;
    }
    EXPECT_EQ(firstTable, CSVParser::parse(first));
}

TEST_F(CSVPreviewTest, AZoomStepGivesEveryRowItsHeightAtOnce)
{
    QString text = QStringLiteral("n\n");
    for (int row = 0; row < 5'000; ++row)
        text += QString::number(row) + u'\n';
    show(text);
    QTableView *view = preview.tableView();
    QHeaderView *rows = view->verticalHeader();
    QCoreApplication::processEvents();
    // Watches the per-row resize signal, which a zoom step must not emit at all.
    const QSignalSpy resized(rows, &QHeaderView::sectionResized);

    for (const double size : {20.0, 9.0, 13.0}) {
        preview.setBaseSize(size);
        QCoreApplication::processEvents();
        // Not a row at a time: a signal and a queued update apiece were most of a zoom step.
        EXPECT_EQ(resized.size(), 0) << size;
        // Height is base size × 1.9, rounded: 20 gives 38, 9 gives 17 (from 17.1), and 13 gives 25
        // (from 24.7).
        const int height = int(std::lround(size * 1.9));
        // The rows' places, the view's scrolling range and the cells drawn follow the height.
        for (const int row : {0, 1, 37, 4'999}) {
            EXPECT_EQ(rows->sectionSize(row), height) << size;
            EXPECT_EQ(rows->sectionPosition(row), row * height) << size;
        }
        // All 5,000 rows have the same height, so the scroll range is the total height minus the
        // viewport's height.
        EXPECT_EQ(view->verticalScrollBar()->maximum(), 5'000 * height - view->viewport()->height()) << size;
        // Scrolling to row 37's top puts it at the viewport's top. The point one pixel into the
        // second row then reads row 38, and row 40 sits three rows down.
        view->verticalScrollBar()->setValue(37 * height);
        EXPECT_EQ(view->rowAt(0), 37) << size;
        EXPECT_EQ(view->indexAt(QPoint(5, height + 1)).data().toString(), QStringLiteral("38")) << size;
        EXPECT_EQ(view->visualRect(model()->index(40, 0)).top(), 3 * height) << size;
    }
}

} // namespace
