/*
 * A Qt table model over a copied CSVTable. Each setter swaps state between beginResetModel and
 * endResetModel, so attached views reload everything at once. While the first row is the header,
 * every body index is shifted down by one table row, and the horizontal header reads that row.
 */
#include "CSVTableModel.h"

#include <algorithm>

CSVTableModel::CSVTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

CSVTableModel::~CSVTableModel() = default;

void CSVTableModel::setTable(const CSVTable &table, const QSet<qsizetype> &numericColumns, bool firstRowIsHeader)
{
    beginResetModel();
    m_table = table;
    m_numericColumns = numericColumns;
    // The column count is cached when the table is set and stays fixed until the next setTable.
    m_columnCount = table.columnCount();
    m_firstRowIsHeader = firstRowIsHeader;
    endResetModel();
}

void CSVTableModel::setFirstRowIsHeader(bool on)
{
    // Skipping an unchanged flag avoids a reset, which would make views drop their selection and
    // current index.
    if (on == m_firstRowIsHeader)
        return;
    beginResetModel();
    m_firstRowIsHeader = on;
    endResetModel();
}

int CSVTableModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // One row is held back for the header. A table of one row with the header on gives 0, and an
    // empty table gives -1, which is clamped to 0.
    const qsizetype rows = m_table.rows.size() - (m_firstRowIsHeader ? 1 : 0);
    return int(std::max<qsizetype>(rows, 0));
}

int CSVTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columnCount);
}

QString CSVTableModel::cell(qsizetype row, qsizetype column) const
{
    if (row < 0 || row >= m_table.rows.size())
        return {};
    // QList::value returns an empty string for a column past the end of a short row.
    return m_table.rows.at(row).value(column);
}

QVariant CSVTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    // Model row 0 is table row 1 while the header is on.
    const qsizetype row = index.row() + (m_firstRowIsHeader ? 1 : 0);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return cell(row, index.column());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignVCenter
                                   | (m_numericColumns.contains(index.column()) ? Qt::AlignRight : Qt::AlignLeft));
    default:
        return {};
    }
}

QVariant CSVTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        if (role == Qt::DisplayRole)
            return QString::number(section + 1);
        if (role == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    }
    if (role == Qt::DisplayRole)
        return m_firstRowIsHeader ? cell(0, section) : QString();
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}
