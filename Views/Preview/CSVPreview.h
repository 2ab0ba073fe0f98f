#pragma once

// The formatted view of a CSV note: a grid of the parsed table with row numbers, fixed column
// widths sized from the content, numeric columns aligned right and a first row that can be
// pinned as the header, under a header bar that sums the table up. Rows have one fixed height
// and columns fixed widths, so the grid never measures a cell; widths and the numeric test look
// at no more than the first sampleRows rows, whatever the size of the table.
//
// The text is parsed once per setText with a different text; the header choice lives as long
// as the preview (the host builds a new one for another note). A long text is parsed off the
// main thread: the table on show stays until the new one is ready (a newer text or the
// preview's end drops the work), and a preview with none yet shows the table of the text's
// beginning meanwhile, with no summary, since its counts would be the beginning's.

#include "QuilloryCore/CSV/CSVTable.h"
#include "QuilloryCore/Support/BackgroundWork.h"

#include <QSet>
#include <QWidget>

class CSVTableModel;
class PreviewHeader;
class QCheckBox;
class QLabel;
class QStackedWidget;
class QTableView;

class CSVPreview final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CSVPreview)

public:
    static constexpr qsizetype sampleRows = 300;
    // Texts up to this length are parsed at once, in a few milliseconds.
    static constexpr qsizetype immediateParseLimit = 100'000;
    // How much of a longer text the first table shows while the whole is parsed.
    static constexpr qsizetype firstPartLength = 20'000;

    explicit CSVPreview(QWidget *parent = nullptr);
    ~CSVPreview() override;

    void setText(const QString &text);
    void setBaseSize(double baseSize);

    const CSVTable &table() const { return m_table; }
    // Whether the table on show waits for the parse of the current text.
    bool isParsing() const { return m_parsing.isRunning(); }
    bool firstRowIsHeader() const { return m_firstRowIsHeader; }
    void setFirstRowIsHeader(bool on);
    QString summary() const;
    // Widths in logical pixels at the current base size, one per column.
    QList<double> columnWidths() const;
    const QSet<qsizetype> &numericColumns() const { return m_numericColumns; }

    // The width of a column whose longest sampled cell has that many characters.
    static double columnWidth(qsizetype characters, double baseSize);
    // Whether a cell reads in full as a floating-point number in the C locale, with "," read
    // as "." ("3,5", "-2", "+4", "1e3", "inf" do; "1,234.5", " 7", "12 kg" do not).
    static bool isNumber(QStringView cell);

    QTableView *tableView() const { return m_view; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void showTable(CSVTable table, bool partial);
    void analyse();
    void applyLayout();
    void updateSummary();

    CSVTable m_table;
    QString m_text;
    bool m_hasText = false;
    bool m_isPartial = false;
    double m_baseSize = 13;
    bool m_firstRowIsHeader = true;
    QList<qsizetype> m_longestCells;
    QSet<qsizetype> m_numericColumns;

    PreviewHeader *m_header = nullptr;
    QCheckBox *m_headerToggle = nullptr;
    QStackedWidget *m_stack = nullptr;
    QLabel *m_empty = nullptr;
    QTableView *m_view = nullptr;
    CSVTableModel *m_model = nullptr;

    // Last, so that it goes first: no parsed table arrives in a preview being taken apart.
    BackgroundWork m_parsing{this};
};
