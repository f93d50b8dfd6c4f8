// The estimator's tools in the main window: keyboard shortcuts, the results table's context menu and row
// tooltips with the calculation behind each row, the material list window, undo and redo of every change
// to the job, project files dropped onto the window, and rows pasted from a spreadsheet.
#include <QClipboard>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QLabel>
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
#include <new>
#include <optional>

#include "common/operation_phrases.h"
#include "sarvik/build_config.h"
#include "takeoff/bid.h"
#include "takeoff/explain.h"
#include "takeoff/row_import.h"
#include "ui/bid_window.h"
#include "ui/file_paths.h"
#include "ui/gauge_data.h"
#include "ui/long_work.h"
#include "ui/material_window.h"
#include "ui/out_of_memory.h"
#include "ui/qt_text.h"
#include "ui/rates_window.h"
#include "ui/resource_dir.h"
#include "ui/results_model.h"
#include "ui/sarvik_app.h"
#include "ui/schedule_window.h"
#include "ui/validators.h"

namespace sarvik {
namespace {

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
    add_shortcut(QKeySequence(Qt::CTRL | Qt::Key_R), this, Qt::WindowShortcut, [this] { open_rates(); });
    add_shortcut(QKeySequence(Qt::CTRL | Qt::Key_B), this, Qt::WindowShortcut,
                 [this] { open_bid_summary(); });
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
    rates_btn->setToolTip(named("Rates", QKeySequence(Qt::CTRL | Qt::Key_R)));
    bid_btn->setToolTip(named("Bid Summary", QKeySequence(Qt::CTRL | Qt::Key_B)));
    connect(rates_btn, &QPushButton::clicked, this, [this] { open_rates(); });
    connect(bid_btn, &QPushButton::clicked, this, [this] { open_bid_summary(); });

    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tree, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { show_table_menu(pos); });
    tree_model->set_explainer([this](int row) {
        try {
            return explain_row(row);
        } catch (const std::bad_alloc&) {
            return QString();  // no tooltip when the memory ran out
        }
    });

    setAcceptDrops(true);
    session.start_history_here();
    // A typed project name is no step of its own: the next change keeps it, and an undo does not take it
    // back. A load sets the name from the program, which the session takes as a setting only. The typed
    // text comes with the textChanged that follows at once, which makes the one change of the keystroke.
    connect(project_name, &QLineEdit::textEdited, this, [this] { name_typed_ = true; });
}

// ---- Undo and redo ----

void SarvikApp::undo() {
    change_job((to_qstring(operation_phrase(Operation::undo)) + ": "), [this] {
        if (auto back = session.undo(); back && !*back) {
            report_table_failure(back->error());
        }
        return true;
    });
}

void SarvikApp::redo() {
    change_job((to_qstring(operation_phrase(Operation::redo)) + ": "), [this] {
        if (auto next = session.redo(); next && !*next) {
            report_table_failure(next->error());
        }
        return true;
    });
}

void SarvikApp::change_failed(const QString& failed, QWidget* owner) {
    changing_ = true;  // the widgets' own changes are part of this one
    try {
        if (!settings_shown()) {
            show_settings();
        }
    } catch (const std::bad_alloc&) {
        // Not even that fits: the box is all that is left.
    }
    changing_ = false;
    dialogs_.error(owner != nullptr ? owner : this, "Error", failed + "the memory ran out");
}

bool SarvikApp::change_job_with(const QString& failed, const std::function<bool()>& action, QWidget* owner,
                                const std::function<void()>& before) {
    if (changing_) {
        // Part of the change in hand, which puts the job back when the memory runs out.
        if (before) {
            before();
        }
        return action();
    }
    changing_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{changing_};
    std::optional<JobSession::Kept> kept;
    std::optional<std::string> target;
    try {
        target = selected_item_id;
        if (before) {
            before();
        }
        kept.emplace(session.keep());
        return action();
    } catch (const std::bad_alloc&) {
        try {
            if (kept) {
                session.put_back(std::move(*kept));
                // A job put back by a rebuild has dropped the edit target, which the change never reached.
                selected_item_id = std::move(target);
                show_edit_target();
            } else if (before) {
                before();  // the job before a pick the selector has passed on already
            }
            // A setting whose widget changed but whose passing on to the session failed.
            if (!settings_shown()) {
                show_settings();
            }
        } catch (const std::bad_alloc&) {
            // Not even the job before fits again: the box is all that is left.
        }
        dialogs_.error(owner != nullptr ? owner : this, "Error", failed + "the memory ran out");
        return false;
    }
}

bool SarvikApp::show_settings() {
    const JobSettings& state = session.settings();
    project_name->setText(to_qstring(state.project_name));
    pressure_combo->setCurrentText(to_qstring(state.pressure));
    bool unit_changed = unit_combo->currentText() != to_qstring(state.unit);
    unit_combo->setCurrentText(to_qstring(state.unit));
    {
        QSignalBlocker quiet(wastage_entry);  // one rebuild after this, not one for the text
        set_program_text(wastage_entry, to_qstring(state.wastage));
    }
    if (unit_changed) {
        relabel_entries();  // the fields' unit labels, as after a pick
    }
    return unit_changed;
}

bool SarvikApp::settings_shown() const {
    const JobSettings& state = session.settings();
    return to_std(project_name->text()) == state.project_name &&
           to_std(pressure_combo->currentText()) == state.pressure &&
           to_std(unit_combo->currentText()) == state.unit && to_std(wastage_entry->text()) == state.wastage;
}

void SarvikApp::show_restored_settings() {
    show_settings();
    if (schedule_window != nullptr && schedule_window->isVisible()) {
        (void)schedule_window->refresh_trees();  // every restored schedule was shown before
    }
    // The restored job has no record being edited: a commit right after an undo adds a new row.
    selected_item_id.reset();
    tree->clearSelection();
}

// ---- The calculation behind a row, the context menu, the material list ----

QString SarvikApp::explain_row(int row) const {
    const std::shared_ptr<PricedJob>& priced = session.priced();
    if (priced == nullptr || row < 0 || priced->gauges() == nullptr) {
        return {};
    }
    auto at = priced->row(static_cast<std::size_t>(row));
    if (!at) {
        return {};
    }
    Pricing pricing{priced->gauges(), priced->pressure(), priced->wastage().text};
    std::string text;
    const JobRates* rates = session.rates();
    if (at->header) {
        const PricedJob::Group& g = priced->groups()[at->index];
        text = explain_group(g.records, g.first + 1, pricing);
        if (rates != nullptr) {
            // The group's costs are those of the bid, whose groups are the table's in the same order.
            const Bid bid = price_bid(*priced, rates->rates());
            if (at->index < bid.groups.size()) {
                text += group_cost_text(bid, at->index, rates->rates());
            }
        }
    } else {
        text = explain_item(priced->entry(at->index).second, priced->number(at->index), pricing);
        if (rates != nullptr) {
            for (const std::string& line : item_cost_lines(bid_item(*priced, at->index), rates->rates())) {
                text += line + "\n";
            }
        }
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
    table_menu->addAction("Export XLSX…", this, [this] { export_xlsx(); });
    table_menu->popup(tree->viewport()->mapToGlobal(viewport_pos));
}

void SarvikApp::paste_rows() {
    change_job((to_qstring(operation_phrase(Operation::paste_rows)) + ": "), [this] {
        ImportedRows imported =
            import_rows(to_std(QGuiApplication::clipboard()->text()), RowText::tab_separated, unit());
        if (imported.records.empty() && imported.refused.empty()) {
            dialogs_.information(
                this, "Paste Rows",
                "The clipboard holds no rows. Copy them from a spreadsheet, one item a row: its "
                "type, its unit tag, then its dimensions in the form's order, in the job's unit.");
            return true;
        }
        const std::size_t added = imported.records.size();
        // One change of the job: one step of the history. A schedule that cannot price the job leaves it as
        // it was, as a commit does.
        if (added > 0) {
            if (auto done = session.add(std::move(imported.records)); !done) {
                report_table_failure(done.error());
                return false;
            }
        }
        QString summary = QString("%1 %2 added").arg(added).arg(added == 1 ? "row" : "rows");
        if (imported.refused.empty()) {
            dialogs_.information(this, "Paste Rows", summary);
            return true;
        }
        // A long list is cut short: the box must fit on the screen.
        constexpr std::size_t kShown = 20;
        const std::size_t refused = imported.refused.size();
        std::vector<RefusedLine> shown(
            imported.refused.begin(),
            imported.refused.begin() + static_cast<std::ptrdiff_t>(std::min(refused, kShown)));
        QString report = summary + QString(", %1 refused:\n").arg(refused) +
                         to_qstring(refused_lines_text(shown)).trimmed();
        if (refused > kShown) {
            report += QString("\n… and %1 more").arg(refused - kShown);
        }
        dialogs_.error(this, "Paste Rows", report);
        return true;
    });
}

void SarvikApp::show_calculation(int row) {
    run_action(this, dialogs_, (to_qstring(operation_phrase(Operation::show_calculation)) + ": "), [&] {
        QString text = explain_row(row);
        if (!text.isEmpty()) {
            dialogs_.information(this, "Calculation", text);
        }
    });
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
    run_action(this, dialogs_, (to_qstring(operation_phrase(Operation::open_material_list)) + ": "), [&] {
        material_window = new MaterialWindow(this, dialogs_, std::move(source));
        material_window->show();
    });
}

std::optional<Bid> SarvikApp::job_bid() const {
    const JobRates* rates = session.rates();
    if (rates == nullptr || session.priced() == nullptr) {
        return std::nullopt;
    }
    return price_bid(*session.priced(), rates->rates());
}

void SarvikApp::show_bid() {
    if (bid_total_lbl == nullptr) {
        return;  // the summary bar is still being built
    }
    // One bid per change, for the label and the open summary alike: a large job's bid takes a while.
    const bool summary_open = bid_window != nullptr && bid_window->isVisible();
    try {
        std::optional<Bid> bid = job_bid();
        bid_total_lbl->setVisible(bid.has_value());
        if (bid) {
            bid_total_lbl->setText("Bid Total: " + to_qstring(money_text(bid->total)) +
                                   (bid->currency.empty() ? QString() : " " + to_qstring(bid->currency)));
        }
        if (summary_open) {
            bid_window->show_bid(std::move(bid));
        }
    } catch (const std::bad_alloc&) {
        bid_total_lbl->hide();
        if (summary_open) {
            bid_window->refresh();
        }
    }
}

void SarvikApp::open_rates() {
    if (rates_window != nullptr && rates_window->isVisible()) {
        rates_window->raise();
        rates_window->activateWindow();
        return;
    }
    delete rates_window.data();
    RatesSource source;
    source.rates = [this] { return session.rates(); };
    source.set_rates = [this](std::optional<JobRates> rates) {
        change_job(to_qstring(operation_phrase(Operation::save_rates)) + ": ", [&] {
            session.set_rates(std::move(rates));
            return true;
        });
    };
    // Every gauge a class of the schedule in force names, thinnest first as the rows go, and the fixed
    // row's for sizes no row covers.
    source.gauges = [] {
        std::vector<std::string> gauges;
        auto add = [&gauges](const std::string& g) {
            if (std::find(gauges.begin(), gauges.end(), g) == gauges.end()) {
                gauges.push_back(g);
            }
        };
        for (std::string_view pressure : PRESSURE_CLASSES) {
            if (auto table = GaugeTable::from_schedule(GAUGE_DATA, pressure)) {
                for (const GaugeRange& r : table->ranges()) {
                    add(r.row.gauge);
                }
            }
        }
        add(fallback_gauge_row().gauge);
        return gauges;
    };
    source.tags = [this] {
        std::vector<std::string> tags;
        if (session.priced() != nullptr) {
            for (const PricedJob::Group& g : session.priced()->groups()) {
                tags.push_back(g.records.tag);
            }
        }
        return tags;
    };
    source.undo = [this] { undo(); };
    source.redo = [this] { redo(); };
    rates_window = new RatesWindow(this, dialogs_, std::move(source));
    // The bid is one key away while the rates are edited, and the rates while the bid is read.
    auto* to_bid = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_B), rates_window);
    connect(to_bid, &QShortcut::activated, this, [this] { open_bid_summary(); });
    rates_window->show();
}

void SarvikApp::open_bid_summary() {
    if (bid_window != nullptr && bid_window->isVisible()) {
        bid_window->raise();
        bid_window->activateWindow();
        return;
    }
    delete bid_window.data();
    BidSource source;
    source.bid = [this] { return job_bid(); };
    source.project_name = [this] { return session.settings().project_name; };
    source.resource_dir = [] { return to_path(resource_dir()); };
    source.publisher_url = build::kPublisherUrl;
    source.undo = [this] { undo(); };
    source.redo = [this] { redo(); };
    run_action(this, dialogs_, to_qstring(operation_phrase(Operation::bid)) + ": ", [&] {
        bid_window = new BidWindow(this, dialogs_, std::move(source));
        auto* to_rates = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_R), bid_window);
        connect(to_rates, &QShortcut::activated, this, [this] { open_rates(); });
        bid_window->show();
    });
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
