// The results table's rows shown through a Qt model, so a rebuild of thousands of items costs no widget
// per cell: the view asks only for the cells it paints.
#pragma once

#include <QAbstractTableModel>
#include <functional>
#include <vector>

#include "takeoff/results_table.h"

namespace sarvik {

// The text colour of an item row of a type this version does not know, and of the notice that names them.
inline constexpr const char* kUnknownTypeColour = "#f39c12";

class ResultsModel final : public QAbstractTableModel {
public:
    explicit ResultsModel(QObject* parent);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    const std::vector<TableRow>& rows() const { return rows_; }
    // Shows `rows`; the rows shown until now are kept as the spare rows.
    void set_rows(std::vector<TableRow> rows);
    // Rows for the next rebuild to write over: the table shown before the current one, kept so that
    // rebuilding a job of about the same size reuses the cells' storage instead of allocating and freeing
    // every one of them.
    std::vector<TableRow> take_spare_rows() { return std::move(spare_); }
    void append_row(TableRow row);
    void clear();

    // The calculation behind a row, added to its cells' tooltips.
    void set_explainer(std::function<QString(int row)> explainer) { explainer_ = std::move(explainer); }

    QString heading(int column) const;
    void set_dims_heading(const QString& text);

private:
    std::vector<TableRow> rows_;
    std::vector<TableRow> spare_;
    QString dims_heading_;
    std::function<QString(int row)> explainer_;
};

}  // namespace sarvik
