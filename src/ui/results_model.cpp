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
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int ResultsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(TABLE_HEADINGS.size());
}

QVariant ResultsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const TableRow& row = rows_[static_cast<std::size_t>(index.row())];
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

void ResultsModel::set_rows(std::vector<TableRow> rows) {
    beginResetModel();
    spare_ = std::move(rows_);
    rows_ = std::move(rows);
    endResetModel();
}

void ResultsModel::append_row(TableRow row) {
    // Room first: running out of memory must not come between telling the views and the row's arrival.
    if (rows_.size() == rows_.capacity()) {
        rows_.reserve(std::max<std::size_t>(16, rows_.size() * 2));
    }
    int at = rowCount();
    beginInsertRows({}, at, at);
    rows_.push_back(std::move(row));
    endInsertRows();
}

void ResultsModel::clear() {
    set_rows({});
    spare_ = {};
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
