// A list of texts kept elsewhere (the outline's locations or inventory),
// shown by a list view: only the rows in sight are turned into interface
// text, so a list of a hundred thousand entries costs what its visible rows
// cost, and an edit that replaces a few rows tells the view just those.
#pragma once

#include <QAbstractListModel>

#include <algorithm>

#include <string>
#include <vector>

class TTextRowsModel final : public QAbstractListModel {
    Q_OBJECT

public:
    explicit TTextRowsModel(QObject* parent = nullptr);

    // The rows are these texts (UTF-8) from now on, every one new; none: no rows.
    // The vector is read in place and must stay while it is shown.
    void SetRows(const std::vector<std::string>* rows);
    // Rows [row, row + removed) of the texts before are now rows
    // [row, row + added) of the texts (already changed).
    void ReplaceRows(int row, int removed, int added);
    const std::vector<std::string>* Rows() const { return m_rows; }
    QString Text(int row) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    const std::vector<std::string>* m_rows = nullptr;
    int m_count = 0; // the rows the view knows of
};
