// The material list window: per gauge of the pressure class it displays, thickness, items, area, weights
// and the sheets to order for a chosen sheet size, with the job's totals in that class. Its class selector
// is a what-if: it never changes the job.
#pragma once

#include <QWidget>
#include <functional>
#include <string>

#include "common/result.h"
#include "common/value.h"
#include "takeoff/material_list.h"
#include "takeoff/row_record.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace sarvik {

class Dialogs;

// What the window reads from the job each time it refreshes.
struct MaterialSource {
    std::function<const RowStore&()> store;
    std::function<const Value&()> schedule;
    std::function<std::string()> pressure;  // the class in force
    std::function<std::string()> wastage;
    std::function<std::string()> unit;  // "mm" or "Inch": inch sheet sizes are offered for an Inch job
};

class MaterialWindow final : public QWidget {
public:
    MaterialWindow(QWidget* parent, Dialogs& dialogs, MaterialSource source);

    // Recomputes the list and the totals from the job as it is now.
    void refresh();
    void export_csv();
    // The sheet size the list is worked out for: the last one picked or typed and confirmed (Enter or
    // leaving the entry) that was a sheet size.
    SheetSize sheet_size() const { return sheet_; }
    // Takes the entry's text as the sheet size, or keeps the size in use and says why not.
    void apply_sheet_text();

    QComboBox* pressure_combo = nullptr;
    QComboBox* sheet_combo = nullptr;
    QTableWidget* list_tree = nullptr;
    QLabel* totals_lbl = nullptr;
    QLabel* status_lbl = nullptr;
    QLabel* sheet_lbl = nullptr;
    QPushButton* export_btn = nullptr;

private:
    void refresh_list();

    Dialogs& dialogs_;
    MaterialSource source_;
    Result<MaterialList> list_;
    SheetSize sheet_ = SHEET_SIZES[0];
    std::string sheet_error_;
    bool inch_offered_ = false;

    void offer_sheet_sizes();
};

}  // namespace sarvik
