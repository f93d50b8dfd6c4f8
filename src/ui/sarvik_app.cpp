#include "ui/sarvik_app.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdio>

#include "model/duct.h"
#include "model/number_format.h"
#include "sarvik/build_config.h"
#include "takeoff/commit.h"
#include "takeoff/results_table.h"
#include "ui/gauge_data.h"
#include "ui/hint_line_edit.h"
#include "ui/resource_dir.h"
#include "ui/results_model.h"
#include "ui/schedule_window.h"
#include "ui/table_look.h"
#include "ui/theme.h"
#include "ui/validators.h"

namespace sarvik {

QString to_qstring(const std::string& s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

std::string to_std(const QString& s) {
    return s.toUtf8().toStdString();
}

namespace {

QString qs(std::string_view s) {
    return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size()));
}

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

bool is_unconverted(const std::string& field) {
    return field == "Angle" || field == "Vanes (Qty)";
}

}  // namespace

QString accent_colour() {
    return dark_mode_active() ? "#1f538d" : "#3b8ed0";
}

void style_button(QPushButton* button, const QString& fill) {
    QColor base(fill);
    button->setStyleSheet(
        QString("QPushButton { background-color: %1; color: white; border: none;"
                " border-radius: 6px; padding: 6px 14px; }"
                "QPushButton:hover { background-color: %2; }"
                "QPushButton:pressed { background-color: %3; }"
                "QPushButton:disabled { background-color: %4; color: #b0b0b0; }")
            .arg(base.name(), base.darker(125).name(), base.darker(145).name(), QColor("#5a5a5a").name()));
    button->setCursor(Qt::PointingHandCursor);
}

SarvikApp::SarvikApp(Dialogs& dialogs, const QStringList& arguments, AppOptions options, QWidget* parent)
    : QWidget(parent),
      CURRENT_VERSION(options.current_version.empty() ? QString(build::kVersion)
                                                      : to_qstring(options.current_version)),
      dialogs_(dialogs),
      options_(std::move(options)) {
    setWindowTitle("HVAC Sarvik Calculator - SMACNA Standard");
    resize(1200, 950);
    setup_ui();
    QIcon icon(asset_path("logo.ico"));
    if (!icon.isNull()) {
        setWindowIcon(icon);
    }
    selected_item_id.reset();

    // The first argument opens its project once the event loop runs; further arguments are ignored.
    if (arguments.size() > 1) {
        QString path = arguments.at(1);
        if (QFileInfo::exists(path) && path.toLower().endsWith(".sarvik")) {
            QTimer::singleShot(100, this, [this, path] { load_project_from_path(path); });
        }
    }
}

SarvikApp::~SarvikApp() = default;

std::string SarvikApp::pressure() const {
    return to_std(pressure_combo->currentText());
}
std::string SarvikApp::unit() const {
    return to_std(unit_combo->currentText());
}
std::string SarvikApp::wastage_text() const {
    return to_std(wastage_entry->text());
}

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
        type_combo->addItem(qs(t.name));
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
        pressure_combo->addItem(qs(p));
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

void SarvikApp::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange && calc_btn != nullptr) {
        style_button(calc_btn, accent_colour());  // the accent follows the light or dark mode
    }
    QWidget::changeEvent(event);
}

bool SarvikApp::eventFilter(QObject* watched, QEvent* event) {
    auto type = event->type();
    bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
                 type == QEvent::MouseButtonDblClick;
    if (mouse && tree != nullptr && watched == tree->viewport() &&
        static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) {
        return true;  // rows are selected, and so edited, with the left button only
    }
    if (type == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton) {
            if (tree != nullptr && watched == tree->viewport()) {
                handle_tree_click(me->position().toPoint());
            } else if (watched->isWidgetType()) {
                handle_click_outside(static_cast<QWidget*>(watched), me->position().toPoint());
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Dimension form and picture ----

void SarvikApp::update_entries(const QString& duct_type) {
    while (QLayoutItem* item = entries_layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    entries.clear();
    const DuctType* type = find_duct_type(to_std(duct_type));
    if (type != nullptr) {
        QString unit_text = unit_combo != nullptr ? unit_combo->currentText() : QString("mm");
        for (std::size_t i = 0; i < type->fields.size(); ++i) {
            int col = static_cast<int>(i % 3);
            int row = static_cast<int>(i / 3) * 2;
            QString field = qs(type->fields[i]);
            auto* label = new QLabel(field + " (" + unit_text + ")", entries_frame);
            label->setStyleSheet("color: white; padding-top: 5px;");
            entries_layout->addWidget(label, row, col);
            auto* entry = new QLineEdit(entries_frame);
            entry->setObjectName(field);
            entry->setFixedWidth(120);
            entry->setValidator(new EntryValidator(
                field == "Angle" ? EntryValidator::Kind::Angle : EntryValidator::Kind::Numbers, entry));
            entries_layout->addWidget(entry, row + 1, col);
            entries_layout->setRowMinimumHeight(row + 1, 40);
            entries.emplace_back(std::string(type->fields[i]), entry);
        }
    }
    update_duct_image(duct_type);
}

void SarvikApp::update_duct_image(const QString& duct_type) {
    QString path = asset_path("images/" + duct_type + ".png");
    if (!QFileInfo::exists(path)) {
        image_label->setPixmap(QPixmap());
        current_image_ref = QPixmap();
        image_label->setText("Not Found:\n" + duct_type);
        std::printf("Image not found at: %s\n", path.toUtf8().constData());
        std::fflush(stdout);
        return;
    }
    QImageReader reader(path);
    QImage image = reader.read();
    if (image.isNull()) {
        std::printf("Error loading image: %s\n", reader.errorString().toUtf8().constData());
        std::fflush(stdout);
        // The picture shown before stays, with the message over it.
        if (!current_image_ref.isNull()) {
            QPixmap marked = current_image_ref;
            QPainter painter(&marked);
            painter.fillRect(QRect(0, marked.height() / 2 - 14, marked.width(), 28),
                             QColor(255, 255, 255, 220));
            painter.setPen(QColor("#c0392b"));
            painter.drawText(marked.rect(), Qt::AlignCenter, "Error loading image");
            painter.end();
            image_label->setPixmap(marked);
        } else {
            image_label->setText("Error loading image");
        }
        return;
    }
    current_image_ref =
        QPixmap::fromImage(image.scaled(250, 150, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    image_label->setText(QString());
    image_label->setPixmap(current_image_ref);
}

void SarvikApp::handle_unit_change(const QString&) {
    update_entries(type_combo->currentText());
    update_all_rows();
}

// ---- The takeoff list ----

Result<GaugeRow> SarvikApp::get_auto_gauge(double dim, const std::string& pressure_class) const {
    return sarvik::get_auto_gauge(GAUGE_DATA, dim, pressure_class);
}

void SarvikApp::report_table_failure(const std::string& error) {
    dialogs_.error(this, "Error", "Failed to update the table: " + to_qstring(error));
}

bool SarvikApp::calculate() {
    std::vector<FormField> fields;
    fields.reserve(entries.size());
    for (const auto& [field, entry] : entries) {
        fields.push_back(FormField{field, to_std(entry->text())});
    }
    auto record = commit_form(to_std(type_combo->currentText()), unit(), to_std(tag_entry->text()), fields);
    if (!record) {
        dialogs_.error(this, "Error", to_qstring(record.error()));
        return false;
    }
    RowStore before = row_data_storage;
    if (selected_item_id) {
        row_data_storage.put(*selected_item_id, std::move(record.value()));
    } else {
        row_data_storage.put(make_row_id(), std::move(record.value()));
    }
    if (!update_all_rows()) {
        // The schedule cannot price the job: keep the store as it was, matching the table left in place.
        row_data_storage = std::move(before);
        return false;
    }
    selected_item_id.reset();
    tree->clearSelection();
    return true;
}

bool SarvikApp::update_all_rows() {
    auto table = build_results_table(row_data_storage, GAUGE_DATA, pressure(), unit(), wastage_text());
    if (!table) {
        report_table_failure(table.error());
        return false;
    }
    show_table(std::move(table.value()));
    return true;
}

void SarvikApp::show_table(ResultsTable table) {
    priced_pressure_ = pressure_combo->currentIndex();
    tree_model->set_rows(std::move(table.rows));
    if (!table.dims_heading.empty()) {
        tree_model->set_dims_heading(to_qstring(table.dims_heading));
    }
    schedule_selection_notice();  // a reset drops the selection without a selection signal
    update_totals();
}

void SarvikApp::update_totals() {
    auto texts = summary_texts(count_totals(tree_model->rows()));
    total_area_lbl->setText(to_qstring(texts[0]));
    total_net_lbl->setText(to_qstring(texts[1]));
    total_gross_lbl->setText(to_qstring(texts[2]));
}

bool SarvikApp::add_row_to_tree(const std::string& row_id) {
    const RowRecord* record = row_data_storage.find(row_id);
    if (record == nullptr) {
        return false;
    }
    auto row = build_appended_row(*record, row_id, GAUGE_DATA, pressure(), wastage_text(),
                                  tree_model->rows().size());
    if (!row) {
        report_table_failure(row.error());
        return false;
    }
    tree_model->append_row(std::move(row.value()));
    return true;
}

// ---- Selection and row commands ----

void SarvikApp::schedule_selection_notice() {
    if (selection_notice_pending_) {
        return;
    }
    selection_notice_pending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            selection_notice_pending_ = false;
            on_tree_select();
        },
        Qt::QueuedConnection);
}

std::vector<int> SarvikApp::selected_rows() const {
    std::vector<int> rows;
    for (const QModelIndex& index : tree->selectionModel()->selectedRows()) {
        rows.push_back(index.row());
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

void SarvikApp::on_tree_select() {
    std::vector<int> rows = selected_rows();
    if (rows.empty()) {
        duplicate_btn->setEnabled(false);
        return;
    }
    const TableRow& first = tree_model->rows()[static_cast<std::size_t>(rows.front())];
    const RowRecord* record = first.header ? nullptr : row_data_storage.find(first.id);
    if (record == nullptr) {
        selected_item_id.reset();
        return;
    }
    selected_item_id = first.id;
    QString type = to_qstring(record->type);
    if (type_combo->findText(type) >= 0) {
        type_combo->setCurrentText(type);
    }
    duplicate_btn->setEnabled(true);
    // A record without a unit of entry was entered in millimetres; a loaded file holds no other units.
    unit_combo->setCurrentText(to_qstring(record->input_unit.value_or("mm")));
    if (find_duct_type(record->type) == nullptr) {
        return;
    }
    update_entries(type);
    bool inch = record->input_unit && *record->input_unit == "Inch";
    for (const Dimension& d : record->vals) {
        for (const auto& [field, entry] : entries) {
            if (field == d.field) {
                double v = inch && !is_unconverted(field) ? d.value / kInchFactor : d.value;
                set_validated_text(entry, to_qstring(format_shortest(v)));
            }
        }
    }
}

void SarvikApp::duplicate_selected_row() {
    std::vector<int> rows = selected_rows();
    if (rows.empty()) {
        return;
    }
    const TableRow& first = tree_model->rows()[static_cast<std::size_t>(rows.front())];
    const RowRecord* source = first.header ? nullptr : row_data_storage.find(first.id);
    if (source == nullptr) {
        return;
    }
    RowRecord copy;
    copy.type = source->type;
    copy.vals = source->vals;
    copy.input_unit = source->input_unit;
    std::string id = make_row_id();
    row_data_storage.put(id, std::move(copy));
    if (!add_row_to_tree(id)) {
        row_data_storage.erase(id);
        return;
    }
    update_totals();
    int last = tree_model->rowCount() - 1;
    tree->selectionModel()->select(tree_model->index(last, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    tree->scrollTo(tree_model->index(last, 0));
}

void SarvikApp::delete_item() {
    std::vector<int> rows = selected_rows();
    if (rows.empty()) {
        return;
    }
    std::vector<std::string> ids;
    for (int r : rows) {
        const TableRow& row = tree_model->rows()[static_cast<std::size_t>(r)];
        if (!row.header) {
            ids.push_back(row.id);
        }
    }
    RowStore before = row_data_storage;
    row_data_storage.erase(ids);
    if (!update_all_rows()) {
        row_data_storage = std::move(before);
    }
}

void SarvikApp::clear_table() {
    if (tree_model->rowCount() == 0) {
        return;
    }
    if (!dialogs_.question(this, "Confirm", "Delete all?")) {
        return;
    }
    tree_model->clear();
    schedule_selection_notice();
    row_data_storage.clear();
    update_totals();
}

void SarvikApp::clear_all_entries() {
    for (const auto& [field, entry] : entries) {
        entry->clear();
    }
}

void SarvikApp::clear_selection() {
    tree->clearSelection();
    selected_item_id.reset();
    duplicate_btn->setEnabled(false);
}

void SarvikApp::handle_click_outside(QWidget* target, const QPoint& pos) {
    // Only a click on the window's own background or on the main frame's deselects. A click that reaches
    // them passed on from a child lands on that child, which childAt finds.
    if ((target == this || target == main_frame) && target->childAt(pos) == nullptr) {
        clear_selection();
    }
}

void SarvikApp::handle_tree_click(const QPoint& pos) {
    if (!tree->indexAt(pos).isValid()) {
        clear_selection();
    }
}

void SarvikApp::open_schedule() {
    if (schedule_window != nullptr && schedule_window->isVisible()) {
        schedule_window->raise();
        schedule_window->activateWindow();
        schedule_window->setFocus();
        return;
    }
    delete schedule_window.data();
    schedule_window = new ScheduleWindow(this);
    schedule_window->show();
}

}  // namespace sarvik
