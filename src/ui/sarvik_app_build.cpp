// The main window's widget construction: the four bands, the results table with its action bar, and the
// bindings. Each builder creates its widgets, places them as the layout gives and wires their actions.
#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QVBoxLayout>

#include "model/duct.h"
#include "model/gauge.h"
#include "ui/hint_line_edit.h"
#include "ui/qt_text.h"
#include "ui/results_model.h"
#include "ui/sarvik_app.h"
#include "ui/table_look.h"
#include "ui/validators.h"

namespace sarvik {
namespace {

QFont make_font(const QString& family, int pixel_size, bool bold = false) {
    QFont f(family);
    f.setPixelSize(pixel_size);
    f.setBold(bold);
    return f;
}

QLabel* make_label(const QString& text, const QFont& f, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(f);
    return label;
}

// Horizontal margins (before, after) around a widget in a box layout, as spacing items.
void add_with_margins(QBoxLayout* layout, QWidget* w, int before, int after) {
    layout->addSpacing(before);
    layout->addWidget(w);
    layout->addSpacing(after);
}

}  // namespace

void SarvikApp::setup_ui() {
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    // Each band's margins lie outside it, on the window's own background.
    auto add_band = [root](QWidget* band, int horizontal, int top, int bottom, int stretch) {
        auto* holder = new QHBoxLayout;
        holder->setContentsMargins(horizontal, top, horizontal, bottom);
        holder->addWidget(band);
        root->addLayout(holder, stretch);
    };
    build_title_bar(this);
    add_band(title_frame, 20, 5, 5, 0);
    build_file_bar(this);
    add_band(file_bar, 20, 5, 5, 0);
    build_main_frame(this);
    add_band(main_frame, 20, 10, 10, 1);
    build_summary_bar(this);
    add_band(summary_frame, 20, 0, 10, 0);
    make_bindings();
}

void SarvikApp::build_title_bar(QWidget* parent) {
    title_frame = new QFrame(parent);
    title_frame->setObjectName("title_frame");
    auto* bar = new QHBoxLayout(title_frame);
    bar->setContentsMargins(0, 0, 0, 0);

    title_left = new QWidget(title_frame);
    auto* left = new QHBoxLayout(title_left);
    left->setContentsMargins(0, 0, 0, 0);
    header = make_label("Ductwork Weight Calculator (SMACNA)", make_font("Segoe UI", 20, true), title_left);
    header->setStyleSheet("color: #3b8ed0;");
    left->addWidget(header);
    bar->addSpacing(20);
    bar->addWidget(title_left);
    bar->addSpacing(20);

    title_center = new QWidget(title_frame);
    auto* center = new QHBoxLayout(title_center);
    center->setContentsMargins(0, 5, 0, 0);
    center->setSpacing(0);
    add_with_margins(center, make_label("Project Name :", make_font("Arial", 12, true), title_center), 10, 2);
    project_name = new QLineEdit(title_center);
    project_name->setFixedWidth(150);
    add_with_margins(center, project_name, 5, 5);
    bar->addSpacing(20);
    bar->addWidget(title_center);
    bar->addStretch(1);

    title_right = new QWidget(title_frame);
    title_right_layout = new QHBoxLayout(title_right);
    title_right_layout->setContentsMargins(0, 5, 0, 5);
    title_right_layout->setSpacing(0);
    ver_label = make_label("Version: " + CURRENT_VERSION, make_font("Segoe UI", 11), title_right);
    title_right_layout->addWidget(ver_label);
    new_ver_label = make_label("", make_font("Segoe UI", 11, true), title_right);
    new_ver_label->setStyleSheet("color: #2ecc71; margin-left: 10px; margin-right: 10px;");
    new_ver_label->hide();
    title_right_layout->addWidget(new_ver_label);
    update_btn = new QPushButton("Update Now", title_right);
    update_btn->setFixedWidth(120);
    update_btn->setStyleSheet(
        "QPushButton { background-color: #2ecc71; color: white; border: none; border-radius: 6px;"
        " padding: 6px; } QPushButton:hover { background-color: #27ae60; }");
    update_btn->hide();
    title_right_layout->addWidget(update_btn);
    connect(update_btn, &QPushButton::clicked, this, [this] { start_update(); });
    bar->addWidget(title_right);
    bar->addSpacing(20);

    // The update check starts right after its widgets exist, before the rest of the window is built.
    check_for_updates();
}

void SarvikApp::build_file_bar(QWidget* parent) {
    file_bar = new QFrame(parent);
    file_bar->setObjectName("file_bar");
    auto* bar = new QHBoxLayout(file_bar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);

    add_with_margins(bar, make_label("Unit Tag:", make_font("Arial", 12, true), file_bar), 10, 2);
    tag_entry = new HintLineEdit("AHU-01", file_bar);
    tag_entry->setText("AHU-01");
    tag_entry->setFixedWidth(120);
    add_with_margins(bar, tag_entry, 5, 5);

    add_with_margins(bar, make_label("Duct Type:", make_font("Arial", 14, true), file_bar), 15, 2);
    type_combo = new QComboBox(file_bar);
    for (const DuctType& t : DUCT_TYPES) {
        type_combo->addItem(to_qstring(t.name));
    }
    type_combo->setFixedWidth(150);
    add_with_margins(bar, type_combo, 15, 2);

    schedule_btn = new QPushButton("Schedule", file_bar);
    schedule_btn->setFixedWidth(120);
    style_button(schedule_btn, "#1f538d");
    add_with_margins(bar, schedule_btn, 5, 5);

    add_with_margins(bar, make_label("Pressure:", make_font("Arial", 12, true), file_bar), 15, 2);
    pressure_combo = new QComboBox(file_bar);
    for (std::string_view p : PRESSURE_CLASSES) {
        pressure_combo->addItem(to_qstring(p));
    }
    pressure_combo->setFixedWidth(130);
    add_with_margins(bar, pressure_combo, 5, 5);

    add_with_margins(bar, make_label("Unit:", make_font("Arial", 12, true), file_bar), 10, 2);
    unit_combo = new QComboBox(file_bar);
    unit_combo->addItems({"mm", "Inch"});
    unit_combo->setFixedWidth(80);
    add_with_margins(bar, unit_combo, 5, 5);

    add_with_margins(bar, make_label("Factor %:", make_font("Arial", 12, true), file_bar), 10, 2);
    wastage_entry = new QLineEdit(file_bar);
    wastage_entry->setFixedWidth(50);
    wastage_entry->setValidator(new EntryValidator(EntryValidator::Kind::Numbers, wastage_entry));
    wastage_entry->setText("15");  // before the rebuild is attached, so the start-up value rebuilds nothing
    add_with_margins(bar, wastage_entry, 5, 5);

    // The hint may wrap onto two lines where the fonts are wider, so the bar fits the window.
    QLabel* hint = make_label("This Factor for S-Cleat, Drive Slip, Flanges and Seams",
                              make_font("Arial", 10), file_bar);
    hint->setWordWrap(true);
    hint->setMinimumWidth(120);
    bar->addSpacing(10);
    bar->addWidget(hint, 1);  // takes the rest of the bar, so it wraps only where it must
    bar->addSpacing(2);

    connect(type_combo, &QComboBox::activated, this,
            [this](int i) { update_entries(type_combo->itemText(i)); });
    connect(schedule_btn, &QPushButton::clicked, this, [this] { open_schedule(); });
    connect(pressure_combo, &QComboBox::activated, this, [this](int) {
        // A class the schedule cannot price is not kept: the selector goes back with the table, so a
        // save cannot record a class the job was never priced in.
        if (!update_all_rows()) {
            pressure_combo->setCurrentIndex(priced_pressure_);
        }
    });
    connect(unit_combo, &QComboBox::activated, this,
            [this](int i) { handle_unit_change(unit_combo->itemText(i)); });
    connect(wastage_entry, &QLineEdit::textChanged, this, [this](const QString&) { update_all_rows(); });
}

void SarvikApp::build_main_frame(QWidget* parent) {
    main_frame = new QFrame(parent);
    main_frame->setObjectName("main_frame");
    main_frame->setAutoFillBackground(true);
    main_frame->setBackgroundRole(QPalette::AlternateBase);
    auto* outer = new QVBoxLayout(main_frame);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    combined_container = new QWidget(main_frame);
    auto* combined = new QHBoxLayout(combined_container);
    combined->setContentsMargins(0, 0, 0, 0);
    combined->setSpacing(0);

    entries_container = new QFrame(combined_container);
    entries_container->setObjectName("entries_container");
    entries_container->setStyleSheet("QFrame#entries_container { background-color: #333333; }");
    auto* ec = new QVBoxLayout(entries_container);
    ec->setContentsMargins(20, 20, 20, 20);
    entries_frame = new QWidget(entries_container);
    entries_layout = new QGridLayout(entries_frame);
    entries_layout->setContentsMargins(0, 0, 0, 0);
    entries_layout->setHorizontalSpacing(30);
    entries_layout->setVerticalSpacing(0);
    ec->addWidget(entries_frame, 0, Qt::AlignHCenter | Qt::AlignTop);
    ec->addStretch(1);
    combined->addWidget(entries_container, 1);
    combined->addSpacing(10);

    image_container = new QFrame(combined_container);
    image_container->setObjectName("image_container");
    image_container->setStyleSheet("QFrame#image_container { background-color: #FFFFFF; }");
    image_container->setMinimumSize(300, 200);
    auto* ic = new QVBoxLayout(image_container);
    ic->setContentsMargins(10, 10, 10, 10);
    image_label = new QLabel("No Image", image_container);
    image_label->setFixedWidth(280);
    image_label->setAlignment(Qt::AlignCenter);
    image_label->setStyleSheet("color: #333333;");
    ic->addWidget(image_label, 0, Qt::AlignCenter);
    combined->addWidget(image_container);
    auto* combined_band = new QHBoxLayout;  // its margins are the main frame's own area
    combined_band->setContentsMargins(10, 5, 10, 5);
    combined_band->addWidget(combined_container);
    outer->addLayout(combined_band);

    update_entries("Straight Duct");
    create_treeview();
    outer->addSpacing(10);
    auto* tree_row = new QHBoxLayout;
    tree_row->setContentsMargins(10, 0, 10, 0);
    tree_row->addWidget(tree);
    outer->addLayout(tree_row, 1);
    outer->addSpacing(10);
    outer->addWidget(action_bar);
    outer->addSpacing(10);
}

void SarvikApp::create_treeview() {
    tree = new QTableView(main_frame);
    tree->setObjectName("tree");
    tree_model = new ResultsModel(tree);
    tree->setModel(tree_model);
    apply_table_look(tree);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (int c = 0; c < tree_model->columnCount(); ++c) {
        tree->setColumnWidth(c, c == 0 ? 40 : 135);
    }
    connect(tree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { schedule_selection_notice(); });

    action_bar = new QWidget(main_frame);
    auto* bar = new QHBoxLayout(action_bar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);
    auto make = [this](const QString& text, const QString& fill, int width) {
        auto* b = new QPushButton(text, action_bar);
        if (!fill.isEmpty()) {
            style_button(b, fill);
        }
        if (width > 0) {
            b->setFixedWidth(width);
        }
        return b;
    };
    calc_btn = make("Calculate / Update", "", 0);
    calc_btn->setFixedSize(220, 45);
    calc_btn->setFont(make_font("Arial", 14, true));
    style_button(calc_btn, accent_colour());
    duplicate_btn = make("Duplicate Row", "#2c3e50", 0);
    duplicate_btn->setEnabled(false);
    clear_fields_btn = make("Clear Inputs", "#555555", 0);
    delete_btn = make("Delete Selected", "#e74c3c", 130);
    clear_table_btn = make("Clear Table", "#c0392b", 130);
    export_pdf_btn = make("Export PDF", "#e67e22", 130);
    export_csv_btn = make("Export CSV", "#27ae60", 130);
    load_btn = make("Load Project", "#34495e", 100);
    save_btn = make("Save Project", "#34495e", 100);
    for (QPushButton* b : {calc_btn, duplicate_btn, clear_fields_btn, delete_btn, clear_table_btn}) {
        add_with_margins(bar, b, 10, 10);
    }
    bar->addStretch(1);
    // Placed from the right edge leftwards: Export PDF is the rightmost.
    add_with_margins(bar, save_btn, 5, 5);
    add_with_margins(bar, load_btn, 5, 5);
    add_with_margins(bar, export_csv_btn, 10, 10);
    add_with_margins(bar, export_pdf_btn, 10, 10);

    connect(calc_btn, &QPushButton::clicked, this, [this] { calculate(); });
    connect(duplicate_btn, &QPushButton::clicked, this, [this] { duplicate_selected_row(); });
    connect(clear_fields_btn, &QPushButton::clicked, this, [this] { clear_all_entries(); });
    connect(delete_btn, &QPushButton::clicked, this, [this] { delete_item(); });
    connect(clear_table_btn, &QPushButton::clicked, this, [this] { clear_table(); });
    connect(export_pdf_btn, &QPushButton::clicked, this, [this] { export_pdf(); });
    connect(export_csv_btn, &QPushButton::clicked, this, [this] { export_csv(); });
    connect(load_btn, &QPushButton::clicked, this, [this] { load_project(); });
    connect(save_btn, &QPushButton::clicked, this, [this] { save_project(); });
}

void SarvikApp::build_summary_bar(QWidget* parent) {
    summary_frame = new QFrame(parent);
    summary_frame->setObjectName("summary_frame");
    summary_frame->setFixedHeight(50);
    summary_frame->setStyleSheet("QFrame#summary_frame { background-color: #2c3e50; }");
    auto* bar = new QHBoxLayout(summary_frame);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);
    QFont f = make_font("Arial", 13, true);
    total_area_lbl = make_label("Total Area: 0.000 m²", f, summary_frame);
    total_net_lbl = make_label("Total Net Weight: 0.00 kg", f, summary_frame);
    total_gross_lbl = make_label("Total Gross Weight: 0.00 kg", f, summary_frame);
    total_area_lbl->setStyleSheet("color: white;");
    total_net_lbl->setStyleSheet("color: white;");
    total_gross_lbl->setStyleSheet("color: #27ae60;");
    for (QLabel* l : {total_area_lbl, total_net_lbl, total_gross_lbl}) {
        add_with_margins(bar, l, 30, 30);
    }
    bar->addStretch(1);
}

void SarvikApp::make_bindings() {
    for (auto key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* enter = new QShortcut(QKeySequence(key), this);
        enter->setContext(Qt::WindowShortcut);
        connect(enter, &QShortcut::activated, this, [this] { calculate(); });
    }
    qApp->installEventFilter(this);
}

}  // namespace sarvik
