// The results table of the priced job shown through a Qt model: a rebuild of thousands of items costs no
// widget per cell and no text per cell either, as the view asks only for the cells it paints and each is
// written from the item's figures when it is asked for.
#pragma once

#include <QAbstractTableModel>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "takeoff/job.h"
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

    // Shows the rows of `priced`, the item dimensions in `unit`; the priced job must not change while it
    // is shown but by an append told through row_appended().
    void show_job(std::shared_ptr<const PricedJob> priced, Unit unit);
    // The priced job's last item, appended to it after the last row shown (Duplicate Row).
    void row_appended();
    void clear();

    // Row `r` (below rowCount()) as the table shows it.
    TableRow row(int r) const;
    // Its record's row id; empty for a group header.
    std::string row_id(int r) const;
    // The row of the item with this row id, the last one when it shows more than once.
    std::optional<int> row_of(std::string_view id) const;
    // The "#" of the item with this row id, when the table shows it.
    std::optional<std::string> number_of(std::string_view id) const;
    // Every row as the table shows it (for an export of the table).
    std::vector<TableRow> all_rows() const;

    // The calculation behind a row, added to its cells' tooltips.
    void set_explainer(std::function<QString(int row)> explainer) { explainer_ = std::move(explainer); }

    QString heading(int column) const;
    void set_dims_heading(const QString& text);

private:
    // The row a paint asks for cell after cell, written once.
    const TableRow& cached_row(int r) const;

    std::shared_ptr<const PricedJob> priced_;
    Unit unit_;
    int rows_ = 0;
    mutable TableRow cached_;
    mutable int cached_at_ = -1;
    QString dims_heading_;
    std::function<QString(int row)> explainer_;
};

}  // namespace sarvik
