#include "ui/schedule_window.h"

#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTableWidget>
#include <QVBoxLayout>
#include <memory>
#include <optional>
#include <utility>

#include "model/gauge.h"
#include "model/number_format.h"
#include "model/number_text.h"
#include "ui/dialogs.h"
#include "ui/enter_binding.h"
#include "ui/gauge_data.h"
#include "ui/qt_text.h"
#include "ui/screen_fit.h"
#include "ui/table_look.h"

namespace sarvik {
namespace {

QString cell_text(const Value& v) {
    switch (v.kind()) {
        case Value::Kind::Int:
        case Value::Kind::BigInt:
            return to_qstring(v.integer_text());
        case Value::Kind::Double:
            return to_qstring(format_shortest(v.as_number()));
        case Value::Kind::String:
            return to_qstring(v.as_string());
        case Value::Kind::Bool:
            return v.as_bool() ? "true" : "false";
        default:
            return QString();
    }
}

// Whether the editor can show one class of the schedule, or why not.
Result<void> check_class(const Value& schedule, const std::string& pressure) {
    if (auto found = schedule_class(schedule, pressure); !found) {
        return Error{found.error()};
    }
    return {};
}

QLabel* title_label(const QString& text, const QString& colour, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(ui_font("Arial", 16, true));
    label->setStyleSheet("color: " + colour + ";");
    label->setAlignment(Qt::AlignCenter);
    return label;
}

}  // namespace

ScheduleWindow::ScheduleWindow(QWidget* parent_window, Dialogs& dialogs,
                               std::function<bool()> schedule_edited, std::function<void()> undo,
                               std::function<void()> redo,
                               std::function<bool(const std::function<bool()>&)> run_change)
    : QWidget(parent_window, Qt::Window | Qt::WindowStaysOnTopHint),
      parent(parent_window),
      cols{"From (mm)", "To (mm)", "Gauge", "Thickness (mm)", "Weight (kg/m²)"},
      dialogs_(dialogs),
      schedule_edited_(std::move(schedule_edited)),
      run_change_(std::move(run_change)) {
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle("Rectangular Duct Construction Schedule - Editor");

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(10, 10, 10, 10);

    scroll_frame = new QScrollArea(this);
    scroll_frame->setWidgetResizable(true);
    scroll_frame->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_frame->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The keys reach the tables, which scroll into view as they take the focus; the area is no stop.
    scroll_frame->setFocusPolicy(Qt::NoFocus);
    scroll_frame->setAccessibleName("Schedule tables");
    scroll_frame->verticalScrollBar()->setAccessibleName("Schedule tables");
    scroll_frame->horizontalScrollBar()->setAccessibleName("Schedule tables");
    auto* content = new QWidget(scroll_frame);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(10, 0, 10, 0);
    col->setSpacing(0);
    auto add_section = [&](const QString& title, const QString& colour) {
        col->addSpacing(10);
        col->addWidget(title_label(title, colour, content));
        col->addSpacing(10);
        QTableWidget* table = create_styled_tree();
        table->setParent(content);
        table->setAccessibleName(title);
        col->addSpacing(5);
        col->addWidget(table);
        col->addSpacing(5);
        return table;
    };
    lp_tree = add_section("Low Pressure 2\" W.G (SMACNA)", "#3b8ed0");
    mp_tree = add_section("Medium Pressure 3\" W.G (SMACNA)", "#e67e22");
    hp_tree = add_section("High Pressure 4\" W.G (SMACNA)", "#3b8ed0");
    col->addStretch(1);
    scroll_frame->setWidget(content);
    root->addWidget(scroll_frame, 1);

    edit_frame = new QWidget(this);
    auto* grid = new QGridLayout(edit_frame);
    grid->setContentsMargins(20, 20, 20, 20);
    for (int i = 0; i < 5; ++i) {
        auto* label = new QLabel(cols[static_cast<std::size_t>(i)] + ":", edit_frame);
        grid->addWidget(label, 0, i);
        auto* entry = new QLineEdit(edit_frame);
        entry->setObjectName(cols[static_cast<std::size_t>(i)]);
        entry->setAccessibleName(cols[static_cast<std::size_t>(i)]);
        label->setBuddy(entry);
        entry->setFixedWidth(90);
        grid->addWidget(entry, 1, i);
        edit_entries[cols[static_cast<std::size_t>(i)]] = entry;
    }
    auto* sync = new QPushButton("Update && Sync", edit_frame);  // "&&" shows one "&", not a mnemonic
    sync->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    sync->setObjectName("update_sync_btn");
    style_button(sync, "#27ae60");
    grid->addWidget(sync, 1, 5, Qt::AlignLeft);
    grid->setColumnStretch(6, 1);
    root->addWidget(edit_frame);

    for (QTableWidget* t : {lp_tree, mp_tree, hp_tree}) {
        connect(t, &QTableWidget::itemSelectionChanged, this, [this, t] { on_tree_select(t); });
    }
    connect(sync, &QPushButton::clicked, this, [this] { update_row(); });
    new EnterBinding(this, [this] { update_row(); });
    // Escape closes the editor; the main window's undo and redo keys work here too (an entry with the
    // focus takes them for its own text first, as in the main window).
    auto add_shortcut = [this](const QKeySequence& keys, std::function<void()> action) {
        auto* s = new QShortcut(keys, this);
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, std::move(action));
    };
    add_shortcut(QKeySequence(Qt::Key_Escape), [this] { close(); });
    if (undo) {
        add_shortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), undo);
    }
    if (redo) {
        add_shortcut(QKeySequence(Qt::CTRL | Qt::Key_Y), redo);
        add_shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), redo);
    }
    lp_tree->setFocus();  // the editor opens on its first table
    // 850 x 850 where the screen has room, else the screen's available area; the tables scroll.
    new ScreenFit(this, QSize(850, 850));

    // A construction on a schedule without one of the classes shows the classes before it.
    (void)refresh_trees();
}

void ScheduleWindow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange) {
        restyle_buttons(this);  // the focus ring follows the light or dark mode
    }
    QWidget::changeEvent(event);
}

QTableWidget* ScheduleWindow::create_styled_tree() {
    auto* table = new QTableWidget(0, 5, this);
    QStringList headings;
    for (const QString& c : cols) {
        headings << c;
    }
    table->setHorizontalHeaderLabels(headings);
    apply_table_look(table);
    for (int c = 0; c < 5; ++c) {
        table->setColumnWidth(c, 130);
    }
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    int header_height = table->horizontalHeader()->sizeHint().height();
    table->setFixedHeight(header_height + 6 * 30 + 2);
    table->setMinimumWidth(5 * 130 + 2);
    return table;
}

std::string ScheduleWindow::pressure_of(const QTableWidget* table) const {
    if (table == lp_tree) {
        return "Low Pressure";
    }
    if (table == mp_tree) {
        return "Medium Pressure";
    }
    return "High Pressure";
}

Result<void> ScheduleWindow::refresh_trees() {
    for (QTableWidget* t : {lp_tree, mp_tree, hp_tree}) {
        t->setRowCount(0);
    }
    selected_tree = nullptr;  // the remembered row went with the rows
    selected_item = -1;
    for (QTableWidget* t : {lp_tree, mp_tree, hp_tree}) {
        std::string pressure = pressure_of(t);
        if (auto shown = check_class(GAUGE_DATA, pressure); !shown) {
            return Error{shown.error()};
        }
        const Value::Array& rows = GAUGE_DATA.find(pressure)->as_array();
        t->setRowCount(static_cast<int>(rows.size()));
        for (std::size_t r = 0; r < rows.size(); ++r) {
            if (!rows[r].is_array()) {
                continue;
            }
            const Value::Array& cells = rows[r].as_array();
            for (std::size_t c = 0; c < cells.size() && c < 5; ++c) {
                auto* item = new QTableWidgetItem(cell_text(cells[c]));
                item->setTextAlignment(Qt::AlignCenter);
                t->setItem(static_cast<int>(r), static_cast<int>(c), item);
            }
        }
    }
    return {};
}

Result<void> ScheduleWindow::check_classes(const Value& schedule) {
    for (std::string_view pressure : PRESSURE_CLASSES) {
        if (auto shown = check_class(schedule, std::string(pressure)); !shown) {
            return shown;
        }
    }
    return {};
}

void ScheduleWindow::on_tree_select(QTableWidget* table) {
    QModelIndexList rows = table->selectionModel()->selectedRows();
    if (rows.isEmpty()) {
        return;
    }
    int top = rows.front().row();
    for (const QModelIndex& i : rows) {
        top = std::min(top, i.row());
    }
    selected_tree = table;
    selected_item = top;
    for (int c = 0; c < 5; ++c) {
        QLineEdit* entry = edit_entries[cols[static_cast<std::size_t>(c)]];
        entry->clear();
        QTableWidgetItem* item = table->item(top, c);
        entry->setText(item != nullptr ? item->text() : QString());
    }
}

void ScheduleWindow::update_row() {
    if (run_change_) {
        run_change_([this] { return apply_edit(); });
    } else {
        apply_edit();
    }
}

bool ScheduleWindow::apply_edit() {
    if (selected_tree == nullptr || selected_item < 0) {
        return false;
    }
    std::array<double, 4> numbers{};
    static constexpr std::array<int, 4> kNumeric = {0, 1, 3, 4};
    for (std::size_t i = 0; i < kNumeric.size(); ++i) {
        auto v = parse_number_text(to_std(edit_entries[cols[static_cast<std::size_t>(kNumeric[i])]]->text()));
        if (!v) {
            return false;
        }
        numbers[i] = *v;
    }
    QString gauge = edit_entries[cols[2]]->text();
    std::string pressure = pressure_of(selected_tree);
    Value* cls = GAUGE_DATA.find(pressure);
    if (cls == nullptr || !cls->is_array() || selected_item >= static_cast<int>(cls->as_array().size())) {
        return false;
    }
    Value row(Value::Array{Value(numbers[0]), Value(numbers[1]), Value(to_std(gauge)), Value(numbers[2]),
                           Value(numbers[3])});
    // The cells are made before anything changes, so running out of memory here leaves all as it was.
    std::array<std::unique_ptr<QTableWidgetItem>, 5> cells;
    for (std::size_t c = 0; c < cells.size(); ++c) {
        cells[c] = std::make_unique<QTableWidgetItem>(cell_text(row.as_array()[c]));
        cells[c]->setTextAlignment(Qt::AlignCenter);
    }
    cls->as_array()[static_cast<std::size_t>(selected_item)] = std::move(row);
    for (std::size_t c = 0; c < cells.size(); ++c) {
        selected_tree->setItem(selected_item, static_cast<int>(c), cells[c].release());
    }
    if (!schedule_edited_()) {
        return false;
    }
    dialogs_.information(this, "Success", "Schedule Sync Completed");
    return true;
}

}  // namespace sarvik
