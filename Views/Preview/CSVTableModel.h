#pragma once

// The CSV preview's table as a Qt model: the body rows (all rows, or all but the first while
// the first is the header) with their numbers in the vertical header and, while it is on, the
// first row as the horizontal header. Short rows read as empty cells; numeric columns align
// right in the body.

#include "QuilloryCore/CSV/CSVTable.h"

#include <QAbstractTableModel>
#include <QSet>

class CSVTableModel final : public QAbstractTableModel
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CSVTableModel)

public:
    explicit CSVTableModel(QObject *parent = nullptr);
    ~CSVTableModel() override;

    void setTable(const CSVTable &table, const QSet<qsizetype> &numericColumns, bool firstRowIsHeader);
    void setFirstRowIsHeader(bool on);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QString cell(qsizetype row, qsizetype column) const;

    CSVTable m_table;
    QSet<qsizetype> m_numericColumns;
    qsizetype m_columnCount = 0;
    bool m_firstRowIsHeader = true;
};
