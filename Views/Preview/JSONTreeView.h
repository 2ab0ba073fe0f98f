#pragma once

// The JSON preview's tree: one line per row of JSONTree, indented by depth, with a disclosure
// mark for containers, the member key or element index, and the value coloured by kind. Long
// values wrap onto further lines. The text is monospaced, so a row's height follows from its
// character counts and the width: heights are worked out per row without laying text out, kept
// as running sums, and only the rows in view are drawn. A click on a container row asks for it
// to be opened or closed; the context menu copies a row's value or path.

#include "QuilloryCore/JSON/JSONTreeRow.h"

#include <QAbstractScrollArea>
#include <vector>

class JSONTreeView final : public QAbstractScrollArea
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(JSONTreeView)

public:
    static constexpr int horizontalPadding = 18;
    static constexpr int verticalPadding = 12;
    static constexpr int indentWidth = 16;
    static constexpr int disclosureWidth = 14;
    static constexpr double rowPadding = 2.5;

    // A row's texts as drawn, with their lengths in characters (the monospaced line arithmetic).
    struct Line
    {
        QString label;
        QString value;
        qsizetype labelChars = 0;
        qsizetype valueChars = 0;
    };
    // Rows with their texts made: what the view shows. Made anywhere, as it reads nothing of a
    // view, so that a tree of many thousands of rows is made off the window's thread.
    struct Content
    {
        QList<JSONTreeRow> rows;
        std::vector<Line> lines;
    };
    static Content prepared(QList<JSONTreeRow> rows);

    explicit JSONTreeView(QWidget *parent = nullptr);
    ~JSONTreeView() override;

    void setRows(QList<JSONTreeRow> rows);
    // Shows content and hands back what was shown before, for the caller to free where it costs
    // the window nothing.
    [[nodiscard]] Content replaceContent(Content content);
    const QList<JSONTreeRow> &rows() const { return m_rows; }
    void setBaseSize(double baseSize);

    // The text a row shows for its value: "{ 3 }", "[ ]", a quoted string, a lexeme, …
    static QString valueText(const JSONValue &value);
    // The text a row shows before its value: "key: ", "2: " or nothing for the root.
    static QString labelText(const JSONTreeRow::Label &label);

    // The row under a point of the viewport, or -1.
    int rowAt(int y) const;
    // The top of a row in the viewport's scrolled content and its height.
    double rowTop(int row) const;
    double rowHeight(int row) const;

Q_SIGNALS:
    // A click on a container's row, and the row menu's two entries.
    void toggleRequested(int row);
    void copyValueRequested(int row);
    void copyPathRequested(int row);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void relayout();
    // How many characters of value fit on one line of a row.
    qsizetype charactersPerLine(int row) const;

    QList<JSONTreeRow> m_rows;
    std::vector<Line> m_lines; // parallel to m_rows
    std::vector<double> m_bottoms; // running sums of the row heights
    double m_baseSize = 13;
    QFont m_font;
    double m_advance = 8;
    double m_lineHeight = 16;
};
