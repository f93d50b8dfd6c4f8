/*
 * Turns a shared priced job into table cells, keeping the text of just one row at a time.
 * show_job() swaps job, unit and row count inside a model reset; row_appended() then takes in one
 * further row per call. data() reads through cached_row(), while row_of() and number_of() search
 * the job itself by row id and write no text.
 */
#include "ui/results_model.h"

#include <QBrush>
#include <QColor>
#include <algorithm>
#include <cstddef>

#include "model/duct.h"

namespace sarvik {

ResultsModel::ResultsModel(QObject* parent)
    : QAbstractTableModel(parent),
      dims_heading_(QString::fromUtf8(TABLE_HEADINGS[kDimensionsColumn].data(),
                                      static_cast<qsizetype>(TABLE_HEADINGS[kDimensionsColumn].size()))) {}

int ResultsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int ResultsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(TABLE_HEADINGS.size());
}

// All rows share one buffer, so the reference holds a row's text only until another row is asked
// for; row() returns a copy. If the write throws, -1 matches no row and the next call writes
// again.
const TableRow& ResultsModel::cached_row(int r) const {
    if (cached_at_ != r) {
        cached_at_ = -1;  // until the row is written in full
        write_table_row(cached_, *priced_, static_cast<std::size_t>(r), unit_);
        cached_at_ = r;
    }
    return cached_;
}

QVariant ResultsModel::data(const QModelIndex& index, int role) const {
    // With no job shown rowCount() is 0, so this test also keeps cached_row() from reading a null
    // job.
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const TableRow& row = cached_row(index.row());
    // An item of a type this version does not know keeps its values but is priced at area 0: its row
    // stands out and says so.
    auto unknown_type = [&row] { return !row.header && find_duct_type(row.cells[1]) == nullptr; };
    switch (role) {
        case Qt::DisplayRole:
            return QString::fromStdString(row.cells[static_cast<std::size_t>(index.column())]);
        case Qt::ToolTipRole: {
            // The whole text of a cell too narrow for it, then how the row's figures were made.
            QString cell = QString::fromStdString(row.cells[static_cast<std::size_t>(index.column())]);
            QString why = explainer_ ? explainer_(index.row()) : QString();
            if (unknown_type()) {
                QString note = "\"" + QString::fromStdString(row.cells[1]) +
                               "\" is a type this version does not know: this item is priced at 0.";
                // The note goes before the calculation, so the tooltip tells why the price is 0
                // first.
                why = why.isEmpty() ? note : note + "\n\n" + why;
            }
            if (why.isEmpty()) {
                return cell;
            }
            return cell.isEmpty() ? why : cell + "\n\n" + why;
        }
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
        case Qt::BackgroundRole:
            return row.header ? QBrush(QColor("#2c3e50")) : QBrush(Qt::black);
        case Qt::ForegroundRole:
            if (row.header) {
                return QBrush(Qt::yellow);
            }
            return unknown_type() ? QBrush(QColor(kUnknownTypeColour)) : QBrush(Qt::white);
        default:
            return {};
    }
}

QString ResultsModel::heading(int column) const {
    if (column == static_cast<int>(kDimensionsColumn)) {
        return dims_heading_;
    }
    const std::string_view h = TABLE_HEADINGS[static_cast<std::size_t>(column)];
    return QString::fromUtf8(h.data(), static_cast<qsizetype>(h.size()));
}

QVariant ResultsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // A vertical header gets nothing, not even the row numbers Qt would give by default.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return heading(section);
    }
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    }
    return {};
}

void ResultsModel::show_job(std::shared_ptr<const PricedJob> priced, Unit unit) {
    beginResetModel();
    priced_ = std::move(priced);
    unit_ = std::move(unit);
    // The model keeps its own count, so a job that has already grown shows its new row only after
    // row_appended().
    rows_ = priced_ != nullptr ? static_cast<int>(priced_->row_count()) : 0;
    // The same row number can mean other text under the new job or unit.
    cached_at_ = -1;
    endResetModel();
}

void ResultsModel::row_appended() {
    // With 5 rows shown, a job of 5 changes nothing; a job of 6 inserts row 5, counted from zero.
    if (priced_ == nullptr || static_cast<std::size_t>(rows_) >= priced_->row_count()) {
        return;
    }
    beginInsertRows({}, rows_, rows_);
    ++rows_;
    endInsertRows();
}

void ResultsModel::clear() {
    show_job(nullptr, Unit{});
}

TableRow ResultsModel::row(int r) const {
    return cached_row(r);
}

std::string ResultsModel::row_id(int r) const {
    // The caller keeps r below rowCount(), which also means that a job is shown.
    auto at = priced_->row(static_cast<std::size_t>(r));
    return at->header ? std::string() : priced_->entry(at->index).first.str();
}

std::optional<int> ResultsModel::row_of(std::string_view id) const {
    // Going backwards makes the first match the last row with that id. Without a job rows_ is 0
    // and the loop never runs.
    for (int r = rows_; r-- > 0;) {
        auto at = priced_->row(static_cast<std::size_t>(r));
        if (!at->header && priced_->entry(at->index).first.view() == id) {
            return r;
        }
    }
    return std::nullopt;
}

std::optional<std::string> ResultsModel::number_of(std::string_view id) const {
    // The loop below counts the job's items, not rows_, so a null job must be caught here.
    if (priced_ == nullptr) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < priced_->item_count(); ++i) {
        if (priced_->entry(i).first.view() == id) {
            return std::to_string(priced_->number(i));
        }
    }
    return std::nullopt;
}

std::vector<TableRow> ResultsModel::all_rows() const {
    std::vector<TableRow> rows(static_cast<std::size_t>(rows_));
    for (std::size_t r = 0; r < rows.size(); ++r) {
        // Each row is written straight into the result, which leaves the cached row as it was.
        write_table_row(rows[r], *priced_, r, unit_);
    }
    return rows;
}

void ResultsModel::set_dims_heading(const QString& text) {
    if (text == dims_heading_) {
        return;
    }
    dims_heading_ = text;
    emit headerDataChanged(Qt::Horizontal, static_cast<int>(kDimensionsColumn),
                           static_cast<int>(kDimensionsColumn));
}

}  // namespace sarvik
