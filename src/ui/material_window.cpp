#include "ui/material_window.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>
#include <new>

#include "common/operation_phrases.h"
#include "files/csv_export.h"
#include "ui/dialogs.h"
#include "ui/file_paths.h"
#include "ui/file_writer.h"
#include "ui/out_of_memory.h"
#include "ui/qt_text.h"
#include "ui/selector.h"
#include "ui/table_look.h"

namespace sarvik {

MaterialWindow::MaterialWindow(QWidget* parent, Dialogs& dialogs, MaterialSource source)
    : QWidget(parent, Qt::Window),
      dialogs_(dialogs),
      source_(std::move(source)),
      list_(make_error("not computed yet")) {
    setWindowTitle("Material List");
    resize(820, 420);
    auto* root = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    root->addLayout(bar);

    auto* pressure_label = new QLabel("Pressure:", this);
    bar->addWidget(pressure_label);
    pressure_combo = new Selector(this);  // no wheel or typed letter changes the class by accident
    pressure_label->setBuddy(pressure_combo);
    pressure_combo->setAccessibleName("Pressure");
    pressure_combo->view()->setAccessibleName("Pressure");
    pressure_combo->setObjectName("material_pressure_combo");
    for (std::string_view c : PRESSURE_CLASSES) {
        pressure_combo->addItem(to_qstring(c));
    }
    pressure_combo->setCurrentText(to_qstring(source_.pressure()));
    bar->addWidget(pressure_combo);

    bar->addSpacing(20);
    sheet_lbl = new QLabel("Sheet (mm):", this);
    bar->addWidget(sheet_lbl);
    sheet_combo = new QComboBox(this);
    sheet_combo->setObjectName("sheet_combo");
    sheet_combo->setEditable(true);
    sheet_combo->setInsertPolicy(QComboBox::NoInsert);
    offer_sheet_sizes();
    sheet_combo->setMinimumWidth(140);
    sheet_lbl->setBuddy(sheet_combo);
    for (QWidget* part : {static_cast<QWidget*>(sheet_combo), static_cast<QWidget*>(sheet_combo->lineEdit()),
                          static_cast<QWidget*>(sheet_combo->view())}) {
        part->setAccessibleName("Sheet size");
    }
    bar->addWidget(sheet_combo);
    bar->addStretch(1);

    export_btn = new QPushButton("Export CSV…", this);
    style_button(export_btn, "#27ae60");
    bar->addWidget(export_btn);

    list_tree = new QTableWidget(this);
    list_tree->setObjectName("material_tree");
    list_tree->setAccessibleName("Material list");
    list_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_tree->setSelectionMode(QAbstractItemView::NoSelection);
    list_tree->verticalHeader()->setVisible(false);
    apply_table_look(list_tree);
    root->addWidget(list_tree, 1);

    totals_lbl = new QLabel(this);
    totals_lbl->setObjectName("material_totals_lbl");
    totals_lbl->setWordWrap(true);
    root->addWidget(totals_lbl);
    status_lbl = new QLabel(this);
    status_lbl->setStyleSheet("color: #e74c3c;");
    root->addWidget(status_lbl);

    connect(pressure_combo, &QComboBox::activated, this, [this](int) { refresh(); });
    // A typed size counts once it is confirmed, never half typed.
    connect(sheet_combo, &QComboBox::activated, this, [this](int) { apply_sheet_text(); });
    connect(sheet_combo->lineEdit(), &QLineEdit::editingFinished, this, [this] { apply_sheet_text(); });
    connect(export_btn, &QPushButton::clicked, this, [this] { export_csv(); });
    refresh();
    pressure_combo->setFocus();  // the window opens on its first control
}

void MaterialWindow::offer_sheet_sizes() {
    bool inch = source_.unit && source_.unit() == "Inch";
    if (inch == inch_offered_ && sheet_combo->count() > 0) {
        return;
    }
    inch_offered_ = inch;
    QString typed = sheet_combo->currentText();
    QSignalBlocker quiet(sheet_combo);
    sheet_combo->clear();
    for (const SheetSize& s : SHEET_SIZES) {
        sheet_combo->addItem(to_qstring(sheet_size_text(s)));
    }
    if (inch) {
        for (const SheetSize& s : INCH_SHEET_SIZES) {
            sheet_combo->addItem(to_qstring(sheet_size_text(s)));
        }
    }
    if (!typed.isEmpty()) {
        sheet_combo->setEditText(typed);
    }
    sheet_lbl->setText(inch ? "Sheet:" : "Sheet (mm):");
}

void MaterialWindow::apply_sheet_text() {
    auto sheet = parse_sheet_size(to_std(sheet_combo->currentText()));
    if (sheet) {
        sheet_ = *sheet;
        sheet_error_.clear();
    } else {
        sheet_error_ = sheet.error();
    }
    refresh();
}

void MaterialWindow::refresh() {
    // Running out of memory is one more reason beside the last good list, as a sheet that is none is.
    try {
        refresh_list();
    } catch (const std::bad_alloc&) {
        list_ = make_error("the memory ran out");
        status_lbl->setText(to_qstring(list_.error()));
        export_btn->setEnabled(false);
    }
}

void MaterialWindow::refresh_list() {
    offer_sheet_sizes();
    std::string shown = to_std(pressure_combo->currentText());
    list_ = build_material_list(source_.store(), source_.schedule(), shown, source_.wastage(), sheet_);
    QStringList problems;
    for (const std::string& p : {sheet_error_, list_ ? list_->order_error : list_.error()}) {
        if (!p.empty()) {
            problems << to_qstring(p);
        }
    }
    status_lbl->setText(problems.join("\n"));
    export_btn->setEnabled(list_.ok());
    if (!list_) {
        return;  // the last good list stays in view beside the reason
    }
    std::vector<std::string> headings = material_headings(list_->sheet);
    std::vector<std::vector<std::string>> cells = material_cells(*list_);
    list_tree->clear();
    list_tree->setColumnCount(static_cast<int>(headings.size()));
    list_tree->setRowCount(static_cast<int>(cells.size()));
    QStringList labels;
    for (const std::string& h : headings) {
        labels << to_qstring(h);
    }
    list_tree->setHorizontalHeaderLabels(labels);
    for (std::size_t r = 0; r < cells.size(); ++r) {
        for (std::size_t c = 0; c < cells[r].size(); ++c) {
            auto* item = new QTableWidgetItem(to_qstring(cells[r][c]));
            item->setTextAlignment(Qt::AlignCenter);
            list_tree->setItem(static_cast<int>(r), static_cast<int>(c), item);
        }
    }
    list_tree->resizeColumnsToContents();

    // The totals the summary labels would show in the displayed class, against the class in force.
    std::string in_force = source_.pressure();
    std::optional<Totals> base;
    ClassTotals displayed{shown, std::nullopt, {}};
    for (ClassTotals& c : totals_by_pressure_class(source_.store(), source_.schedule(), source_.wastage())) {
        if (c.pressure == in_force) {
            base = c.totals;
        }
        if (c.pressure == shown) {
            displayed = std::move(c);
        }
    }
    QString text =
        "Totals in " + to_qstring(class_totals_text(displayed, shown == in_force ? std::nullopt : base));
    if (shown != in_force && base) {
        text += "\nDifferences in brackets are to " + to_qstring(in_force) + ", the class in force.";
    }
    totals_lbl->setText(text);
}

void MaterialWindow::export_csv() {
    run_action(this, dialogs_, (to_qstring(operation_phrase(Operation::export_csv)) + ": "), [this] {
        if (!list_) {
            return;
        }
        auto path = dialogs_.save_file(this, {"CSV files", "*.csv", "csv", "Sarvik Material List.csv"});
        if (!path) {
            return;
        }
        file_writer(this, dialogs_, to_path(*path),
                    (to_qstring(operation_phrase(Operation::export_csv)) + ": "),
                    "CSV Exported Successfully")(
            csv_table_text(material_headings(list_->sheet), material_cells(*list_)));
    });
}

}  // namespace sarvik
