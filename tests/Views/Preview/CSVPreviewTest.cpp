#include "Views/Preview/CSVPreview.h"
#include "Views/Preview/PreviewHeader.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QStackedWidget>
#include <QTableView>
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
    QAbstractItemModel *model() const { return preview.tableView()->model(); }
    bool showsEmpty() const
    {
        return preview.findChild<QLabel *>(QStringLiteral("csvEmpty"))->isVisibleTo(&preview);
    }
    Qt::Alignment alignment(int row, int column) const
    {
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
    show(QStringLiteral("Nome,Peso\nmela,\"1,5\"\npera,2\nfico,\n"));
    QTableView *view = preview.tableView();
    EXPECT_TRUE(view->horizontalHeader()->isVisibleTo(&preview));
    EXPECT_EQ(model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Peso"));
    EXPECT_EQ(model()->rowCount(), 3);
    EXPECT_EQ(model()->headerData(0, Qt::Vertical).toString(), QStringLiteral("1"));
    EXPECT_EQ(model()->index(0, 0).data().toString(), QStringLiteral("mela"));
    // "1,5", "2" and an empty cell: numeric, right-aligned in the body; the header stays left.
    EXPECT_EQ(preview.numericColumns(), QSet<qsizetype>{1});
    EXPECT_TRUE(alignment(0, 1) & Qt::AlignRight);
    EXPECT_TRUE(alignment(0, 0) & Qt::AlignLeft);
    EXPECT_TRUE(Qt::Alignment(model()->headerData(1, Qt::Horizontal, Qt::TextAlignmentRole).toInt()) & Qt::AlignLeft);

    const QList<double> widths = preview.columnWidths();
    preview.findChild<QCheckBox *>(QStringLiteral("firstRowIsHeader"))->click();
    EXPECT_FALSE(preview.firstRowIsHeader());
    EXPECT_FALSE(view->horizontalHeader()->isVisibleTo(&preview));
    EXPECT_EQ(model()->rowCount(), 4);
    EXPECT_EQ(preview.summary(), QStringLiteral("4 righe · 2 colonne · separatore «,»"));
    // The word now sits in the body of a column that stays numeric.
    EXPECT_EQ(model()->index(0, 1).data().toString(), QStringLiteral("Peso"));
    EXPECT_TRUE(alignment(0, 1) & Qt::AlignRight);
    EXPECT_EQ(preview.columnWidths(), widths);
    EXPECT_EQ(preview.numericColumns(), QSet<qsizetype>{1});
}

TEST_F(CSVPreviewTest, NumbersAreReadInFullInTheCLocale)
{
    for (const char *number : {"3,5", "-2", "+4", "1e3", "inf", "nan", "0.25"})
        EXPECT_TRUE(CSVPreview::isNumber(QString::fromUtf8(number))) << number;
    for (const char *other : {"1,234.5", " 7", "12 kg", "", "abc", "+-4", "7 "})
        EXPECT_FALSE(CSVPreview::isNumber(QString::fromUtf8(other))) << other;
}

TEST_F(CSVPreviewTest, WidthsFollowTheLongestSampledCellWithinLimits)
{
    for (double size = 9; size <= 28; ++size)
        EXPECT_EQ(CSVPreview::columnWidth(1, size), 56) << size;
    EXPECT_EQ(CSVPreview::columnWidth(100, 13), 360);
    EXPECT_DOUBLE_EQ(CSVPreview::columnWidth(10, 13), 10 * 13 * 0.62 + 20);

    // Row 301 lies outside the sample: its long text and its word change nothing.
    QString text = QStringLiteral("h\n");
    for (int row = 1; row < CSVPreview::sampleRows; ++row)
        text += QStringLiteral("7\n");
    text += QString(80, u'x') + u'\n';
    show(text);
    EXPECT_EQ(preview.columnWidths(), QList<double>{56});
    EXPECT_EQ(preview.numericColumns(), QSet<qsizetype>{0});
    EXPECT_EQ(model()->rowCount(), CSVPreview::sampleRows);
    EXPECT_EQ(preview.tableView()->horizontalHeader()->sectionSize(0), 56);
}

TEST_F(CSVPreviewTest, RaggedAndVeryWideTablesShowEveryCell)
{
    QString wide;
    for (int column = 0; column < 10'000; ++column)
        wide += QStringLiteral("c%1,").arg(column);
    wide.chop(1);
    show(QStringLiteral("a,b,c\n1\n2,3,4,5\n") + wide + u'\n');
    EXPECT_EQ(model()->columnCount(), 10'000);
    EXPECT_EQ(model()->rowCount(), 3);
    EXPECT_EQ(model()->index(0, 2).data().toString(), QString());
    EXPECT_EQ(model()->index(1, 3).data().toString(), QStringLiteral("5"));
    EXPECT_EQ(model()->index(2, 9'999).data().toString(), QStringLiteral("c9999"));
    // Row numbers of a table with four rows take one digit.
    EXPECT_EQ(preview.tableView()->verticalHeader()->width(), qRound(13 * 1 * 0.62 + 20));
}

} // namespace
