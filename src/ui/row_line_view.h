// A table view in which a click anywhere on a row's line, right of the last column too, is a click on that
// row; only the space below the last row is empty.
#pragma once

#include <QTableView>

namespace sarvik {

class RowLineView final : public QTableView {
public:
    explicit RowLineView(QWidget* parent) : QTableView(parent) {}

    QModelIndex indexAt(const QPoint& pos) const override {
        QModelIndex index = QTableView::indexAt(pos);
        if (index.isValid() || model() == nullptr || model()->columnCount() == 0) {
            return index;
        }
        int row = rowAt(pos.y());
        int last = model()->columnCount() - 1;
        if (row < 0 || pos.x() < columnViewportPosition(last) + columnWidth(last)) {
            return index;
        }
        return model()->index(row, last);
    }
};

}  // namespace sarvik
