// The estimator's tools in the main window: keyboard shortcuts, the results table's context menu and row
// tooltips with the calculation behind each row, the material list window, undo and redo of every change
// to the job, and project files dropped onto the window.
#include <QClipboard>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QTableView>
#include <QTimer>
#include <QUrl>
#include <charconv>

#include "files/xlsx_export.h"
#include "takeoff/explain.h"
#include "takeoff/row_import.h"
#include "ui/gauge_data.h"
#include "ui/long_work.h"
#include "ui/material_window.h"
#include "ui/qt_text.h"
#include "ui/results_model.h"
#include "ui/sarvik_app.h"
#include "ui/schedule_window.h"
#include "ui/validators.h"

namespace sarvik {
namespace {

std::size_t item_number(const std::string& cell) {
    std::size_t n = 0;
    std::from_chars(cell.data(), cell.data() + cell.size(), n);
    return n;
}

// The one local .sarvik file a drag carries, or an empty text.
QString dropped_project(const QMimeData* mime) {
    if (mime == nullptr || !mime->hasUrls() || mime->urls().size() != 1) {
        return {};
    }
    const QUrl& url = mime->urls().front();
    if (!url.isLocalFile()) {
        return {};
    }
    QString path = url.toLocalFile();
    return path.toLower().endsWith(".sarvik") ? path : QString();
}

}  // namespace

void SarvikApp::setup_tools() {
    auto add_shortcut = [this](const QKeySequence& keys, QWidget* scope, Qt::ShortcutContext context,
                               auto action) {
        auto* s = new QShortcut(keys, scope);
        s->setContext(context);
        connect(s, &QShortcut::activated, this, action);
    };
    // Window-wide keys yield to a focused text entry that takes them itself (its own undo, Ctrl+D
    // deleting a character): the entry accepts the shortcut override first.
    add_shortcut(QKeySequence(Qt::CTRL | Qt::Key_Z), this, Qt::WindowShortcut, [this] { undo(); });
    add_shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), this, Qt::WindowShortcut,
                 [this] { redo(); });
    add_shortcut(QKeySequence(Qt::CTRL | Qt::Key_Y), this, Qt::WindowShortcut, [this] { redo(); });
    add_shortcut(QKeySequence(Qt::CTRL | Qt::Key_S), this, Qt::WindowShortcut, [this] { save_project(); });
    add_shortcut(QKeySequence(Qt::CTRL | Qt::Key_O), this, Qt::WindowShortcut, [this] { load_project(); });
    add_shortcut(QKeySequence(Qt::CTRL | Qt::Key_D), this, Qt::WindowShortcut,
                 [this] { duplicate_selected_row(); });
    add_shortcut(QKeySequence(Qt::Key_Escape), this, Qt::WindowShortcut, [this] { clear_selection(); });
    add_shortcut(QKeySequence(Qt::Key_Delete), tree, Qt::WidgetShortcut, [this] { delete_item(); });
    add_shortcut(QKeySequence::Paste, tree, Qt::WidgetShortcut, [this] { paste_rows(); });
    // Shift+F10 opens the row menu where the Menu key does: at the table's current row.
    add_shortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), tree, Qt::WidgetShortcut, [this] {
        show_table_menu(tree->inputMethodQuery(Qt::ImCursorRectangle).toRect().center());
    });

    auto named = [](const QString& text, const QKeySequence& keys) {
        return text + " (" + keys.toString(QKeySequence::NativeText) + ")";
    };
    calc_btn->setToolTip("Calculate / Update (Enter)");
    duplicate_btn->setToolTip(named("Duplicate Row", QKeySequence(Qt::CTRL | Qt::Key_D)));
    delete_btn->setToolTip(named("Delete Selected", QKeySequence(Qt::Key_Delete)));
    save_btn->setToolTip(named("Save Project", QKeySequence(Qt::CTRL | Qt::Key_S)));
    load_btn->setToolTip(named("Load Project", QKeySequence(Qt::CTRL | Qt::Key_O)));

    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { show_table_menu(pos); });
    tree_model->set_explainer([this](int row) { return explain_row(row); });

    setAcceptDrops(true);
    history_base_ = job_state();
    // A typed project name is no step of its own: the next change keeps it, and an undo does not take it
    // back. A load sets the name from the program, which this does not see.
    connect(project_name, &QLineEdit::textEdited, this,
            [this](const QString& text) { history_base_.project_name = to_std(text); });
}

// ---- Undo and redo ----

JobState SarvikApp::job_state(const JobState* previous) const {
    return snapshot_job(row_data_storage, GAUGE_DATA, to_std(project_name->text()), pressure(), unit(),
                        wastage_text(), previous);
}

void SarvikApp::note_job_change() {
    if (restoring_ || !history_base_.store) {
        return;
    }
    JobState now = job_state(&history_base_);
    const JobState& b = history_base_;
    bool factor_only = now.store == b.store && now.schedule == b.schedule &&
                       now.project_name == b.project_name && now.pressure == b.pressure &&
                       now.unit == b.unit && now.wastage != b.wastage;
    history.record(history_base_, now, factor_only ? JobHistory::Change::Factor : JobHistory::Change::Other);
    history_base_ = std::move(now);
    if (material_window != nullptr) {
        material_window->refresh();
    }
}

void SarvikApp::undo() {
    if (auto back = history.undo(job_state(&history_base_))) {
        apply_job_state(*back);
    }
}

void SarvikApp::redo() {
    if (auto next = history.redo(job_state(&history_base_))) {
        apply_job_state(*next);
    }
}

void SarvikApp::apply_job_state(const JobState& state) {
    restoring_ = true;
    row_data_storage = SharedRowStore(state.store);
    GAUGE_DATA = *state.schedule;
    project_name->setText(to_qstring(state.project_name));
    pressure_combo->setCurrentText(to_qstring(state.pressure));
    bool unit_changed = unit_combo->currentText() != to_qstring(state.unit);
    unit_combo->setCurrentText(to_qstring(state.unit));
    {
        QSignalBlocker quiet(wastage_entry);  // one rebuild below, not one for the text
        set_program_text(wastage_entry, to_qstring(state.wastage));
    }
    if (unit_changed) {
        update_entries(type_combo->currentText());  // the fields' unit labels, as after a pick
    }
    if (schedule_window != nullptr && schedule_window->isVisible()) {
        (void)schedule_window->refresh_trees();  // every restored schedule was shown before
    }
    // The restored job has no record being edited: a commit right after an undo adds a new row.
    selected_item_id.reset();
    tree->clearSelection();
    update_all_rows();
    restoring_ = false;
    history_base_ = state;
    if (material_window != nullptr) {
        material_window->refresh();
    }
}

// ---- The calculation behind a row, the context menu, the material list ----

QString SarvikApp::explain_row(int row) const {
    const std::vector<TableRow>& rows = tree_model->rows();
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size()) {
        return {};
    }
    auto gauges = GaugeTable::from_schedule(GAUGE_DATA, pressure());
    if (!gauges) {
        return {};
    }
    Pricing pricing{&*gauges, pressure(), wastage_text()};
    const TableRow& r = rows[static_cast<std::size_t>(row)];
    std::string text;
    if (!r.header) {
        const RowRecord* record = row_data_storage.find(r.id);
        if (record == nullptr) {
            return {};
        }
        text = explain_item(*record, item_number(r.cells[0]), pricing);
    } else {
        // The group of the n-th header row; its first item follows it.
        std::size_t group = 0;
        for (int i = 0; i < row; ++i) {
            group += rows[static_cast<std::size_t>(i)].header ? 1 : 0;
        }
        std::vector<RecordGroup> groups = group_records(row_data_storage);
        if (group >= groups.size()) {
            return {};
        }
        std::size_t next = static_cast<std::size_t>(row) + 1;
        std::size_t first = next < rows.size() && !rows[next].header ? item_number(rows[next].cells[0]) : 1;
        text = explain_group(groups[group], first, pricing);
    }
    return to_qstring(text).trimmed();
}

void SarvikApp::show_table_menu(const QPoint& viewport_pos) {
    int row = tree->indexAt(viewport_pos).row();
    delete table_menu.data();
    table_menu = new QMenu(this);
    table_menu->setAttribute(Qt::WA_DeleteOnClose);
    table_menu->setAccessibleName("Row menu");
    QAction* calc = table_menu->addAction("Show Calculation", this, [this, row] { show_calculation(row); });
    calc->setEnabled(row >= 0);
    table_menu->addAction("Material List", this, [this] { open_material_list(); });
    QAction* paste = table_menu->addAction("Paste Rows", this, [this] { paste_rows(); });
    paste->setShortcut(QKeySequence::Paste);
    QAction* xlsx = table_menu->addAction("Export XLSX…", this, [this] { export_xlsx(); });
    xlsx->setEnabled(xlsx_available());
    table_menu->popup(tree->viewport()->mapToGlobal(viewport_pos));
}

void SarvikApp::paste_rows() {
    const std::string text = to_std(QGuiApplication::clipboard()->text());
    ImportedRows imported = import_rows(text, false, unit());
    if (imported.records.empty() && imported.refused.empty()) {
        dialogs_.information(
            this, "Paste Rows",
            "The clipboard holds no rows. Copy them from a spreadsheet, one item a row: its "
            "type, its unit tag, then its dimensions in the form's order, in the job's unit.");
        return;
    }
    const std::size_t added = imported.records.size();
    if (added > 0) {
        for (RowRecord& record : imported.records) {
            row_data_storage.put(make_row_id(), std::move(record));
        }
        update_all_rows();  // the rebuild records the whole paste as one step
    }
    QString summary = QString("%1 %2 added").arg(added).arg(added == 1 ? "row" : "rows");
    if (imported.refused.empty()) {
        dialogs_.information(this, "Paste Rows", summary);
        return;
    }
    summary += QString(", %1 refused:\n").arg(imported.refused.size());
    dialogs_.error(this, "Paste Rows", summary + to_qstring(refused_lines_text(imported.refused)).trimmed());
}

void SarvikApp::show_calculation(int row) {
    QString text = explain_row(row);
    if (!text.isEmpty()) {
        dialogs_.information(this, "Calculation", text);
    }
}

void SarvikApp::open_material_list() {
    if (material_window != nullptr && material_window->isVisible()) {
        material_window->raise();
        material_window->activateWindow();
        return;
    }
    delete material_window.data();
    MaterialSource source{[this]() -> const RowStore& { return row_data_storage; },
                          []() -> const Value& { return GAUGE_DATA; }, [this] { return pressure(); },
                          [this] { return wastage_text(); }, [this] { return unit(); }};
    material_window = new MaterialWindow(this, dialogs_, std::move(source));
    material_window->show();
}

// ---- Loading a chosen or dropped project ----

void SarvikApp::load_chosen_project(const QString& path) {
    open_project(path, false,
                 [this] { dialogs_.information(this, "Success", "Project Loaded Successfully"); });
}

bool SarvikApp::handle_drop_event(QObject* watched, QEvent* event) {
    auto type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop) {
        return false;
    }
    if (!watched->isWidgetType() || static_cast<QWidget*>(watched)->window() != this) {
        return false;
    }
    auto* drop = static_cast<QDropEvent*>(event);
    QString path = dropped_project(drop->mimeData());
    if (path.isEmpty()) {
        return false;
    }
    drop->acceptProposedAction();
    if (type == QEvent::Drop) {
        // After the drop has returned to the dragging program, with the same boxes as Load Project.
        QTimer::singleShot(0, this, [this, path] { load_chosen_project(path); });
    }
    return true;
}

}  // namespace sarvik
