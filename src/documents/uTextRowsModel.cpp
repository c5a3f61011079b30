/*
 * Exposes strings owned elsewhere as a flat list model. m_count is the row count the view was last
 * told, kept apart from the vector's size so that ReplaceRows can check a reported change against
 * it. Rows become QStrings only when data asks for them.
 */
#include "documents/uTextRowsModel.h"

TTextRowsModel::TTextRowsModel(QObject* parent) : QAbstractListModel(parent) {}

void TTextRowsModel::SetRows(const std::vector<std::string>* rows)
{
    beginResetModel();
    m_rows = rows;
    m_count = rows ? static_cast<int>(rows->size()) : 0;
    endResetModel();
}

void TTextRowsModel::ReplaceRows(int row, int removed, int added)
{
    const int size = m_rows ? static_cast<int>(m_rows->size()) : 0;
    // The counts must lead from the known count to the vector's present size without reaching past
    // the known rows; anything else is announced as a full reset.
    if (row < 0 || removed < 0 || added < 0 || row + removed > m_count || m_count - removed + added != size) {
        SetRows(m_rows); // not what the view knows: every row anew
        return;
    }
    // Rows that stay in place change their text; the rest go or come.
    const int kept = std::min(removed, added);
    if (kept > 0)
        emit dataChanged(index(row), index(row + kept - 1), {Qt::DisplayRole, Qt::ToolTipRole});
    if (removed > kept) {
        beginRemoveRows(QModelIndex(), row + kept, row + removed - 1);
        m_count -= removed - kept;
        endRemoveRows();
    } else if (added > kept) {
        beginInsertRows(QModelIndex(), row + kept, row + added - 1);
        m_count += added - kept;
        endInsertRows();
    }
}

QString TTextRowsModel::Text(int row) const
{
    // A row the view still knows but the vector has lost gives an empty string.
    if (!m_rows || row < 0 || row >= m_count || row >= static_cast<int>(m_rows->size()))
        return {};
    return QString::fromStdString((*m_rows)[static_cast<size_t>(row)]);
}

int TTextRowsModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_count; }

QVariant TTextRowsModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return Text(index.row());
}
