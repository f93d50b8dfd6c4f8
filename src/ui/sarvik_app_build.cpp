// The main window's widget construction: the four bands, the results table with its action bar, and the
// bindings. Each builder creates its widgets, places them as the layout gives and wires their actions.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <new>
#include <utility>
#include <vector>

#include "model/duct.h"
#include "model/gauge.h"
#include "ui/enter_binding.h"
#include "ui/hint_line_edit.h"
#include "ui/long_work.h"
#include "ui/narrow_row.h"
#include "ui/out_of_memory.h"
#include "ui/qt_text.h"
#include "ui/results_model.h"
#include "ui/row_line_view.h"
#include "ui/sarvik_app.h"
#include "ui/selector.h"
#include "ui/table_look.h"
#include "ui/validators.h"

namespace sarvik {
namespace {

QLabel* make_label(const QString& text, const QFont& f, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(f);
    return label;
}

// A label that names an entry: the entry takes the label's text, less its colon, as its accessible name,
// and the label is its buddy.
QLabel* name_entry(QLabel* label, QWidget* entry) {
    label->setBuddy(entry);
    QString name = label->text();
    while (name.endsWith(':') || name.endsWith(' ')) {
        name.chop(1);
    }
    entry->setAccessibleName(name);
    if (auto* selector = qobject_cast<QComboBox*>(entry)) {
        selector->view()->setAccessibleName(name);  // its list, read when it opens
    }
    return label;
}

// Horizontal margins (before, after) around a widget in a box layout, as spacing items.
void add_with_margins(QBoxLayout* layout, QWidget* w, int before, int after) {
    layout->addSpacing(before);
    layout->addWidget(w);
    layout->addSpacing(after);
}

// The same, but where the window is short of width all but 3 px of each margin give way (in the action
// bar together with the sized buttons, down to their text), and of those 3 px all but 1 in the narrow
// step of `row`.
void add_with_yielding_margins(QBoxLayout* layout, QWidget* w, int before, int after,
                               NarrowRow* row = nullptr) {
    auto add = [layout, row](int margin) {
        int kept = std::min(margin, 3);
        layout->addSpacing(kept);
        if (row != nullptr) {
            row->add_last_spacing(layout, 1);  // on a narrow screen 1 px of each is kept
        }
        layout->addSpacerItem(
            new QSpacerItem(margin - kept, 0, QSizePolicy::Preferred, QSizePolicy::Minimum));
    };
    add(before);
    layout->addWidget(w);
    add(after);
}

// A button of a given width that narrows to its text when the window is short of width.
class SizedButton final : public QPushButton {
public:
    SizedButton(const QString& text, int width, QWidget* parent) : QPushButton(text, parent), width_(width) {
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        QSize natural = QPushButton::sizeHint();
        return {std::max(width_, natural.width()), natural.height()};
    }
    QSize minimumSizeHint() const override { return QPushButton::sizeHint(); }

private:
    int width_;
};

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
    title_frame->setAccessibleName("Title bar");
    auto* bar = new QHBoxLayout(title_frame);
    bar->setContentsMargins(0, 0, 0, 0);
    // On a narrow screen the spacings, the project name and the update's widgets narrow.
    title_narrow = new NarrowRow(title_frame);
    auto add_spacing = [this, bar] {
        bar->addSpacing(20);
        title_narrow->add_last_spacing(bar, 5);
    };

    title_left = new QWidget(title_frame);
    auto* left = new QHBoxLayout(title_left);
    left->setContentsMargins(0, 0, 0, 0);
    header = make_label("Ductwork Weight Calculator (SMACNA)", ui_font("Segoe UI", 20, true), title_left);
    header->setStyleSheet("color: #3b8ed0;");
    left->addWidget(header);
    add_spacing();
    bar->addWidget(title_left);
    add_spacing();

    title_center = new QWidget(title_frame);
    auto* center = new QHBoxLayout(title_center);
    center->setContentsMargins(0, 5, 0, 0);
    center->setSpacing(0);
    QLabel* project_label = make_label("Project Name :", ui_font("Arial", 12, true), title_center);
    add_with_margins(center, project_label, 10, 2);
    project_name = new QLineEdit(title_center);
    name_entry(project_label, project_name);
    project_name->setFixedWidth(150);
    add_with_margins(center, project_name, 5, 5);
    title_narrow->add_widget(project_name, 100);
    add_spacing();
    bar->addWidget(title_center);
    bar->addStretch(1);

    title_right = new QWidget(title_frame);
    title_right_layout = new QHBoxLayout(title_right);
    title_right_layout->setContentsMargins(0, 5, 0, 5);
    title_right_layout->setSpacing(0);
    ver_label = make_label("Version: " + CURRENT_VERSION, ui_font("Segoe UI", 11), title_right);
    title_right_layout->addWidget(ver_label);
    new_ver_label = make_label("", ui_font("Segoe UI", 11, true), title_right);
    new_ver_label->setStyleSheet("color: #2ecc71; margin-left: 10px; margin-right: 10px;");
    new_ver_label->hide();
    title_right_layout->addWidget(new_ver_label);
    update_btn = new QPushButton("Update Now", title_right);
    update_btn->setFixedWidth(120);
    style_button(update_btn, "#2ecc71", "#27ae60");
    update_btn->hide();
    title_narrow->add_widget(update_btn, update_btn->sizeHint().width());
    title_right_layout->addWidget(update_btn);
    connect(update_btn, &QPushButton::clicked, this, [this] { start_update(); });
    bar->addWidget(title_right);
    add_spacing();

    // The update check starts right after its widgets exist, before the rest of the window is built.
    check_for_updates();
}

void SarvikApp::build_file_bar(QWidget* parent) {
    file_bar = new QFrame(parent);
    file_bar->setObjectName("file_bar");
    file_bar->setAccessibleName("Job settings");
    auto* bar = new QHBoxLayout(file_bar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);
    // On a narrow screen the entries and selectors narrow to their texts.
    auto* narrow = new NarrowRow(file_bar);

    QLabel* tag_label = make_label("Unit Tag:", ui_font("Arial", 12, true), file_bar);
    add_with_yielding_margins(bar, tag_label, 10, 2);
    tag_entry = new HintLineEdit("AHU-01", file_bar);
    name_entry(tag_label, tag_entry);
    tag_entry->setText("AHU-01");
    tag_entry->setFixedWidth(120);
    narrow->add_widget(tag_entry, 80);
    add_with_yielding_margins(bar, tag_entry, 5, 5);

    QLabel* type_label = make_label("Duct Type:", ui_font("Arial", 14, true), file_bar);
    add_with_yielding_margins(bar, type_label, 15, 2);
    type_combo = new Selector(file_bar);
    name_entry(type_label, type_combo);
    for (const DuctType& t : DUCT_TYPES) {
        type_combo->addItem(to_qstring(t.name));
    }
    type_combo->setFixedWidth(150);
    narrow->add_widget(type_combo, type_combo->minimumSizeHint().width());
    add_with_yielding_margins(bar, type_combo, 15, 2);

    schedule_btn = new QPushButton("Schedule", file_bar);
    schedule_btn->setFixedWidth(120);
    style_button(schedule_btn, "#1f538d");
    narrow->add_widget(schedule_btn, schedule_btn->sizeHint().width());
    add_with_yielding_margins(bar, schedule_btn, 5, 5);

    QLabel* pressure_label = make_label("Pressure:", ui_font("Arial", 12, true), file_bar);
    add_with_yielding_margins(bar, pressure_label, 15, 2);
    pressure_combo = new Selector(file_bar);
    name_entry(pressure_label, pressure_combo);
    for (std::string_view p : PRESSURE_CLASSES) {
        pressure_combo->addItem(to_qstring(p));
    }
    pressure_combo->setFixedWidth(130);
    narrow->add_widget(pressure_combo, pressure_combo->minimumSizeHint().width());
    add_with_yielding_margins(bar, pressure_combo, 5, 5);

    QLabel* unit_label = make_label("Unit:", ui_font("Arial", 12, true), file_bar);
    add_with_yielding_margins(bar, unit_label, 10, 2);
    unit_combo = new Selector(file_bar);
    name_entry(unit_label, unit_combo);
    unit_combo->addItems({"mm", "Inch"});
    unit_combo->setFixedWidth(80);
    narrow->add_widget(unit_combo, unit_combo->minimumSizeHint().width());
    add_with_yielding_margins(bar, unit_combo, 5, 5);

    QLabel* factor_label = make_label("Factor %:", ui_font("Arial", 12, true), file_bar);
    add_with_yielding_margins(bar, factor_label, 10, 2);
    wastage_entry = new QLineEdit(file_bar);
    name_entry(factor_label, wastage_entry);
    wastage_entry->setFixedWidth(50);
    wastage_entry->setValidator(new EntryValidator({}, wastage_entry));
    wastage_entry->setText("15");  // before the rebuild is attached, so the start-up value rebuilds nothing
    add_with_yielding_margins(bar, wastage_entry, 5, 5);

    // The hint may wrap onto two lines where the fonts are wider, so the bar fits the window.
    QLabel* hint =
        make_label("This Factor for S-Cleat, Drive Slip, Flanges and Seams", ui_font("Arial", 10), file_bar);
    hint->setWordWrap(true);
    hint->setMinimumWidth(120);
    bar->addSpacing(10);
    bar->addWidget(hint, 1);  // takes the rest of the bar, so it wraps only where it must
    bar->addSpacing(2);

    connect(type_combo, &QComboBox::activated, this,
            [this](int i) { update_entries(type_combo->itemText(i)); });
    connect(schedule_btn, &QPushButton::clicked, this, [this] { open_schedule(); });
    connect(pressure_combo, &QComboBox::activated, this, [this](int index) {
        // The selector has passed the pick on already; the job before it had the class the table was
        // built with.
        std::string picked;
        bool priced = change_job(
            failed_text(Operation::update_table),
            [&] {
                session.set_pressure(picked);
                return update_all_rows();
            },
            nullptr,
            [&] {
                picked = to_std(pressure_combo->itemText(index));
                session.set_pressure(to_std(pressure_combo->itemText(priced_pressure_)));
            });
        // A class the schedule cannot price is not kept: the selector goes back with the table, so a
        // save cannot record a class the job was never priced in.
        if (!priced) {
            pressure_combo->setCurrentIndex(priced_pressure_);
        }
    });
    connect(unit_combo, &QComboBox::activated, this,
            [this](int i) { handle_unit_change(unit_combo->itemText(i)); });
    // Each setting goes to the session as it changes, by the user or the program, before any action.
    connect(pressure_combo, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        try {
            session.set_pressure(to_std(text));
        } catch (const std::bad_alloc&) {
            if (changing()) {
                throw;  // the change that set the selector (a load) puts the job back
            }
            // Nothing passed on: a pick's action sets the class itself.
        }
    });
    connect(unit_combo, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        try {
            std::string before = session.settings().unit;
            session.set_unit(to_std(text));
            // What the change replaced, for a pick whose action follows at once; gone by the next event,
            // so a later pick of the same unit (no change) does not take it for its own.
            if (!unit_before_pick_) {
                QTimer::singleShot(0, this, [this] { unit_before_pick_.reset(); });
            }
            unit_before_pick_ = std::move(before);
        } catch (const std::bad_alloc&) {
            if (changing()) {
                throw;  // the change that set the selector (a load) puts the job back
            }
            // Nothing recorded: a pick's action then puts back the unit the session holds.
        }
    });
    connect(project_name, &QLineEdit::textChanged, this, [this](const QString& text) {
        const bool typed = std::exchange(name_typed_, false);
        change_job(failed_text(Operation::rename_project), [&] {
            if (typed) {
                session.type_project_name(to_std(text));
            } else {
                session.set_project_name(to_std(text));
            }
            return true;
        });
    });
    connect(wastage_entry, &QLineEdit::textChanged, this, [this](const QString& text) {
        change_job(failed_text(Operation::update_table), [&] {
            session.set_wastage(to_std(text));
            return update_all_rows();
        });
    });
}

void SarvikApp::build_main_frame(QWidget* parent) {
    main_frame = new QFrame(parent);
    main_frame->setObjectName("main_frame");
    main_frame->setAccessibleName("Takeoff");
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
    entries_container->setAccessibleName("Dimensions");
    entries_container->setStyleSheet("QFrame#entries_container { background-color: #333333; }");
    auto* ec = new QVBoxLayout(entries_container);
    ec->setContentsMargins(20, 20, 20, 20);
    entries_frame = new QWidget(entries_container);
    entries_layout = new QGridLayout(entries_frame);
    entries_layout->setContentsMargins(0, 0, 0, 0);
    entries_layout->setHorizontalSpacing(30);
    entries_layout->setVerticalSpacing(0);
    // While a row is the edit target: which item Enter saves into, and the way out.
    edit_banner = new QFrame(entries_container);
    edit_banner->setObjectName("edit_banner");
    edit_banner->setAccessibleName("Editing");
    edit_banner->setStyleSheet("QFrame#edit_banner { background-color: #1f538d; border-radius: 4px; }");
    auto* banner = new QHBoxLayout(edit_banner);
    banner->setContentsMargins(10, 4, 4, 4);
    edit_lbl = new QLabel(edit_banner);
    edit_lbl->setObjectName("edit_lbl");
    edit_lbl->setStyleSheet("color: white;");
    edit_lbl->setWordWrap(true);
    banner->addWidget(edit_lbl, 1);
    stop_edit_btn = new QPushButton("Stop Editing (Esc)", edit_banner);
    stop_edit_btn->setObjectName("stop_edit_btn");
    style_button(stop_edit_btn, "#555555");
    banner->addWidget(stop_edit_btn);
    edit_banner->hide();
    connect(stop_edit_btn, &QPushButton::clicked, this, [this] { clear_selection(); });
    ec->addWidget(edit_banner);
    ec->addWidget(entries_frame, 0, Qt::AlignHCenter | Qt::AlignTop);
    ec->addStretch(1);
    combined->addWidget(entries_container, 1);
    combined->addSpacing(10);

    image_container = new QFrame(combined_container);
    image_container->setObjectName("image_container");
    image_container->setAccessibleName("Duct picture");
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
    unknown_types_lbl = new QLabel(main_frame);
    unknown_types_lbl->setObjectName("unknown_types_lbl");
    unknown_types_lbl->setAccessibleName("Unknown types");
    unknown_types_lbl->setWordWrap(true);
    unknown_types_lbl->setStyleSheet(QString("color: %1; font-weight: bold;").arg(kUnknownTypeColour));
    unknown_types_lbl->hide();
    auto* tree_row = new QVBoxLayout;
    tree_row->setContentsMargins(10, 0, 10, 0);
    tree_row->setSpacing(6);
    tree_row->addWidget(unknown_types_lbl);
    tree_row->addWidget(tree, 1);
    outer->addLayout(tree_row, 1);
    outer->addSpacing(10);
    outer->addWidget(action_bar);
    outer->addSpacing(10);
}

void SarvikApp::create_treeview() {
    tree = new RowLineView(main_frame);
    tree->setObjectName("tree");
    tree->setAccessibleName("Results");
    tree_model = new ResultsModel(tree);
    tree->setModel(tree_model);
    apply_table_look(tree);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (int c = 0; c < tree_model->columnCount(); ++c) {
        tree->setColumnWidth(c, c == 0 ? 40 : 135);
    }
    // The dimension strings are the longest texts: that column takes the width the others leave, and
    // its tooltip holds the whole text where it is still cut short.
    give_spare_width_to(tree, static_cast<int>(kDimensionsColumn));
    connect(tree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { schedule_selection_notice(); });

    action_bar = new QWidget(main_frame);
    auto* bar = new QHBoxLayout(action_bar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);
    // Width 0: the button's own size.
    auto make = [this](const QString& text, const QString& fill, int width) {
        auto* b = new SizedButton(text, width, action_bar);
        style_button(b, fill);
        return b;
    };
    calc_btn = new SizedButton("Calculate / Update", 220, action_bar);
    calc_btn->setFixedHeight(45);
    calc_btn->setFont(ui_font("Arial", 14, true));
    style_accent_button(calc_btn);
    duplicate_btn = make("Duplicate Row", "#2c3e50", 0);
    duplicate_btn->setEnabled(false);
    clear_fields_btn = make("Clear Inputs", "#555555", 0);
    delete_btn = make("Delete Selected", "#e74c3c", 130);
    clear_table_btn = make("Clear Table", "#c0392b", 130);
    export_pdf_btn = make("Export PDF", "#e67e22", 130);
    export_csv_btn = make("Export CSV", "#27ae60", 130);
    load_btn = make("Load Project", "#34495e", 100);
    save_btn = make("Save Project", "#34495e", 100);
    // On a narrow screen the buttons stand 2 px apart.
    auto* narrow = new NarrowRow(action_bar);
    for (QPushButton* b : {calc_btn, duplicate_btn, clear_fields_btn, delete_btn, clear_table_btn}) {
        add_with_yielding_margins(bar, b, 10, 10, narrow);
    }
    bar->addStretch(1);
    // Placed from the right edge leftwards: Export PDF is the rightmost.
    add_with_yielding_margins(bar, save_btn, 5, 5, narrow);
    add_with_yielding_margins(bar, load_btn, 5, 5, narrow);
    add_with_yielding_margins(bar, export_csv_btn, 10, 10, narrow);
    add_with_yielding_margins(bar, export_pdf_btn, 10, 10, narrow);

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
    summary_frame->setAccessibleName("Totals");
    summary_frame->setFixedHeight(50);
    summary_frame->setStyleSheet("QFrame#summary_frame { background-color: #2c3e50; }");
    auto* bar = new QHBoxLayout(summary_frame);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);
    QFont f = ui_font("Arial", 13, true);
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
    bid_total_lbl = make_label("", f, summary_frame);
    bid_total_lbl->setObjectName("bid_total_lbl");
    bid_total_lbl->setStyleSheet("color: #f1c40f;");
    bid_total_lbl->hide();
    add_with_margins(bar, bid_total_lbl, 10, 10);
    // Reached from the keyboard by their shortcuts (Ctrl+R, Ctrl+B), so the tab order of the job's
    // controls stays as it is.
    rates_btn = new QPushButton("Rates…", summary_frame);
    rates_btn->setObjectName("rates_btn");
    style_button(rates_btn, "#1f538d");
    rates_btn->setFocusPolicy(Qt::NoFocus);
    bar->addWidget(rates_btn);
    bar->addSpacing(8);
    bid_btn = new QPushButton("Bid Summary…", summary_frame);
    bid_btn->setObjectName("bid_btn");
    style_button(bid_btn, "#8e44ad");
    bid_btn->setFocusPolicy(Qt::NoFocus);
    bar->addWidget(bid_btn);
    bar->addSpacing(10);
    long_work = new LongWork(summary_frame);
    long_work->on_step = options_.work_step;
    bar->addWidget(long_work);
    bar->addSpacing(20);
}

void SarvikApp::make_bindings() {
    new EnterBinding(this, [this] { calculate(); });
    qApp->installEventFilter(this);
    rebuild_tab_order();
}

void SarvikApp::rebuild_tab_order() {
    if (tree == nullptr) {
        return;  // the first form is built before the table; the chain is made once all exist
    }
    // Band by band, each left to right: the title bar, the file bar, the form in form order, the action
    // bar as it reads, then the table.
    std::vector<QWidget*> chain{project_name,   update_btn, tag_entry,     type_combo,   schedule_btn,
                                pressure_combo, unit_combo, wastage_entry, stop_edit_btn};
    for (const auto& [field, entry] : entries) {
        chain.push_back(entry);
    }
    chain.insert(chain.end(), {calc_btn, duplicate_btn, clear_fields_btn, delete_btn, clear_table_btn,
                               save_btn, load_btn, export_csv_btn, export_pdf_btn, tree});
    for (std::size_t i = 1; i < chain.size(); ++i) {
        QWidget::setTabOrder(chain[i - 1], chain[i]);
    }
}

}  // namespace sarvik
