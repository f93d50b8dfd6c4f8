// The main window: title bar, file bar, dimension form with its picture, results table with the action bar,
// and the summary bar. Its operations read the widgets, call the core and show the result.
#pragma once

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "files/pdf_report.h"
#include "files/project_file.h"
#include "model/gauge.h"
#include "takeoff/bid.h"
#include "takeoff/job.h"
#include "takeoff/job_history.h"
#include "takeoff/job_session.h"
#include "takeoff/results_table.h"
#include "takeoff/row_record.h"
#include "ui/dialogs.h"

class QComboBox;
class QMenu;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;

namespace sarvik {

class BidWindow;
class LongWork;
class MaterialWindow;
class NarrowRow;
class RatesWindow;
class ResultsModel;
class ScheduleWindow;

// What differs between the installed program and a test run.
struct AppOptions {
    bool check_for_updates = true;
    std::string manifest_url;     // empty: https://{update host}{manifest path}
    std::string ca_file;          // empty: the system's trust store
    std::string public_key;       // empty: the build setting
    std::string current_version;  // empty: the build's version
    // Starts the written install script; empty: the platform's detached start.
    std::function<Result<void>(const std::filesystem::path&)> launch_script;
    // The updater's folder; empty: the folder of the running executable.
    std::filesystem::path program_dir;
    // The process the install script waits for before it replaces the program; 0: this one.
    long install_wait_pid = 0;
    // From this many items (table rows for the workbook) on, the PDF report and the XLSX workbook are built
    // and written on a worker thread while the window stays usable (on the optimised build 3,000 items take
    // about 0.1 s as a report and 0.06 s as a workbook; 20,000 items 0.66 s and 0.38 s).
    std::size_t long_work_items = 3000;
    // From this many items (table rows for the CSV) on, the project file and the CSV are written on a
    // worker thread (100,000 items take about 0.12 s to save and 0.11 s as CSV).
    std::size_t long_write_items = 100000;
    // From this many items on, a change that prices the whole job again (a commit, a delete, a pick of the
    // class, a schedule edit, an undo or redo) has it priced on a worker thread (on the optimised build
    // the pricing and its totals take about 0.1 s at 400,000 items, 0.22 s at 1,000,000).
    std::size_t long_price_items = 400000;
    // Builds the report's bytes; empty: build_pdf_report.
    std::function<Result<std::string>(const ReportInput&)> build_report;
    // From this file size on, a project is read and priced on a worker thread (4 MiB, about 24,000 items,
    // take about 0.06 s).
    std::uintmax_t long_work_bytes = std::uintmax_t{4} << 20;
    // Runs on the worker at every step a long work reports (tests: a work as slow as they want).
    std::function<void()> work_step;
    // Reads a project file, reporting to the progress when it is not null; empty: load_project_file.
    std::function<Result<LoadedJob>(const std::filesystem::path&, const GaugeSchedule&, Progress*)> read_job;
    // Counts the other running windows of this program's executable; empty: the operating system's list.
    std::function<int()> count_other_instances;
};

class SarvikApp : public QWidget {
    Q_OBJECT

public:
    SarvikApp(Dialogs& dialogs, const QStringList& arguments, AppOptions options = {},
              QWidget* parent = nullptr);
    ~SarvikApp() override;

    // Window building.
    void setup_ui();
    void create_treeview();
    void update_entries(const QString& duct_type);
    // The form's fields relabelled with the unit selected, and emptied.
    void relabel_entries();
    void update_duct_image(const QString& duct_type);
    void handle_unit_change(const QString& unit);

    // The takeoff list.
    bool calculate();
    // The commit itself, which calculate runs as one change of the job.
    bool commit_form_into_job();
    bool update_all_rows();
    void update_totals();
    void show_totals(const Totals& totals);
    // Shows the table of the job as priced, then the summary labels.
    void show_table(const std::shared_ptr<PricedJob>& priced);
    // Names the items of a type this version does not know, priced at 0, over the table; hidden when
    // there are none.
    void show_unknown_types();

    // Selection and row commands.
    void on_tree_select();
    void duplicate_selected_row();
    void delete_item();
    void clear_table();
    void clear_all_entries();
    void clear_selection();
    void handle_click_outside(QWidget* target, const QPoint& pos);
    void handle_tree_click(const QPoint& pos);
    // Shows the edit target in the form ("Editing item N") or hides the notice when there is none.
    void show_edit_target();

    // Schedule editor, files and reports.
    void open_schedule();
    void save_project();
    void load_project();
    bool load_project_from_path(const QString& file_path, bool auto_load = true);
    // Opens a project as load_project_from_path does, a large file on a worker thread; `loaded` runs once
    // the job is in place.
    void open_project(const QString& file_path, bool auto_load, std::function<void()> loaded);
    void export_csv();
    // The table as an .xlsx workbook (from the table's menu).
    void export_xlsx();
    void export_pdf();
    // Rows copied from a spreadsheet (type, tag, dimensions) added to the table as one undo step, with a
    // box that says how many were added and which were refused and why.
    void paste_rows();

    // Updater.
    void check_for_updates();
    void show_update_ui(const QString& new_version);
    void start_update();
    void download_logic(std::string url);
    void finalize_update();
    // The folder the update installs into, and its recovery file's removal once loaded at start-up.
    std::filesystem::path program_folder() const;
    void remove_recovery_file(const QString& path) const;
    // At start-up: says why an update the script gave up was not installed, or offers a job an update
    // saved when no project is being opened.
    void after_update_start(const QStringList& arguments, bool opening_project);

    // Estimator tools: shortcuts, the results table's context menu and tooltips, the material list, undo
    // and redo, dropped project files (sarvik_app_tools.cpp).
    void setup_tools();
    void undo();
    void redo();
    // Runs an action that may change the job and returns what it returns. When the memory runs out in it,
    // the job, its table, the undo history and the edit target are put back as they were and the box
    // "{failed}the memory ran out" is shown, owned by `owner` (the window when null), and false returned.
    // `before` runs first and sets the job that is put back: a selector that has passed its pick on
    // already sets the setting it replaced again there. Running out of memory as its functions are made
    // shows the box too. A change run inside another (the project name a load sets) has no guard of its
    // own: the outer change puts the job back and shows its box.
    template <class Action, class Before = std::nullptr_t>
    bool change_job(const QString& failed, Action&& action, QWidget* owner = nullptr,
                    Before&& before = nullptr) {
        try {
            std::function<bool()> act(std::forward<Action>(action));
            std::function<void()> first;
            if constexpr (!std::is_same_v<std::decay_t<Before>, std::nullptr_t>) {
                first = std::forward<Before>(before);
            }
            return change_job_with(failed, act, owner, first);
        } catch (const std::bad_alloc&) {
            if (changing_) {
                throw;
            }
            change_failed(failed, owner);
            return false;
        }
    }
    // The end of a change that ran out of memory before it began: the settings' widgets show the
    // session's settings again, and the box.
    void change_failed(const QString& failed, QWidget* owner);
    // Whether a change of the job is running (change_job).
    bool changing() const { return changing_; }
    bool change_job_with(const QString& failed, const std::function<bool()>& action, QWidget* owner,
                         const std::function<void()>& before);
    // The widgets of a step an undo or redo restored.
    void show_restored_settings();
    // Takes the pricing that ends a change of a large job to a worker (sarvik_app_pricing.cpp); false:
    // priced here.
    bool price_elsewhere(const PricingWork& work);
    // The settings' widgets set to the session's settings; true when the unit changed.
    bool show_settings();
    bool settings_shown() const;
    // The calculation behind a row of the results table (empty for no row).
    QString explain_row(int row) const;
    void show_table_menu(const QPoint& viewport_pos);
    void show_calculation(int row);
    void open_material_list();
    // The Rates window and the Bid Summary window (Ctrl+R, Ctrl+B), one of each.
    void open_rates();
    void open_bid_summary();
    // The bid of the job as the table shows it; none when the job has no rates.
    std::optional<Bid> job_bid() const;
    // The bid's total in the summary bar and the Bid Summary, after any change of the job or its rates.
    void show_bid();
    // Opens a project chosen by the user, with the boxes of Load Project.
    void load_chosen_project(const QString& path);
    // Takes a .sarvik file dragged onto the window or any of its widgets; true when the event was one.
    bool handle_drop_event(QObject* watched, QEvent* event);

    // State. The job is the session's; the window forwards every command on it.
    JobSession session;
    std::vector<std::pair<std::string, QLineEdit*>> entries;
    SharedRowStore& row_data_storage;  // the session's store
    JobHistory& history;               // the session's history
    QPointer<ScheduleWindow> schedule_window;
    QPointer<MaterialWindow> material_window;
    QPointer<RatesWindow> rates_window;
    QPointer<BidWindow> bid_window;
    QPointer<QMenu> table_menu;
    std::optional<std::string> selected_item_id;
    QPixmap current_image_ref;
    const QString CURRENT_VERSION;
    QString UPDATE_URL;
    std::string download_url;
    QString announced_version;
    // Where the updater stands in this run of the program.
    enum class UpdaterState { Checking, Quiet, Announced, Downloading, Failed, Installing };
    UpdaterState updater_state = UpdaterState::Checking;

    // Widgets.
    QFrame* title_frame = nullptr;
    QWidget* title_left = nullptr;
    QLabel* header = nullptr;
    QWidget* title_center = nullptr;
    QLineEdit* project_name = nullptr;
    QWidget* title_right = nullptr;
    QHBoxLayout* title_right_layout = nullptr;
    QLabel* ver_label = nullptr;
    QLabel* new_ver_label = nullptr;
    QPushButton* update_btn = nullptr;
    QProgressBar* upd_progress = nullptr;
    NarrowRow* title_narrow = nullptr;  // the title bar's step for a narrow screen
    QFrame* file_bar = nullptr;
    QLineEdit* tag_entry = nullptr;
    QComboBox* type_combo = nullptr;
    QPushButton* schedule_btn = nullptr;
    QComboBox* pressure_combo = nullptr;
    QComboBox* unit_combo = nullptr;
    QLineEdit* wastage_entry = nullptr;  // its text is the wastage factor (`wastage_var`)
    QFrame* main_frame = nullptr;
    QWidget* combined_container = nullptr;
    QFrame* entries_container = nullptr;
    QWidget* entries_frame = nullptr;
    QGridLayout* entries_layout = nullptr;
    QFrame* edit_banner = nullptr;  // over the form while a row is the edit target
    QLabel* edit_lbl = nullptr;
    QPushButton* stop_edit_btn = nullptr;
    QFrame* image_container = nullptr;
    QLabel* image_label = nullptr;
    QLabel* unknown_types_lbl = nullptr;  // over the table: the items of an unknown type
    QTableView* tree = nullptr;
    ResultsModel* tree_model = nullptr;
    QWidget* action_bar = nullptr;
    QPushButton* calc_btn = nullptr;
    QPushButton* duplicate_btn = nullptr;
    QPushButton* clear_fields_btn = nullptr;
    QPushButton* delete_btn = nullptr;
    QPushButton* clear_table_btn = nullptr;
    QPushButton* save_btn = nullptr;
    QPushButton* load_btn = nullptr;
    QPushButton* export_csv_btn = nullptr;
    QPushButton* export_pdf_btn = nullptr;
    QFrame* summary_frame = nullptr;
    QLabel* total_area_lbl = nullptr;
    QLabel* total_net_lbl = nullptr;
    QLabel* total_gross_lbl = nullptr;
    QLabel* bid_total_lbl = nullptr;  // "Bid Total: 744.24 USD" when the job has rates
    QPushButton* rates_btn = nullptr;
    QPushButton* bid_btn = nullptr;
    LongWork* long_work = nullptr;  // the work running off the UI thread, at the right of the summary bar

    Dialogs& dialogs() { return dialogs_; }
    const AppOptions& options() const { return options_; }
    // Settings as the session holds them (the widgets forward each change).
    std::string pressure() const;
    std::string unit() const;
    std::string wastage_text() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // A file task in hand is finished before the window closes, so a save is never lost.
    void closeEvent(QCloseEvent* event) override;

private:
    void build_title_bar(QWidget* parent);
    void build_file_bar(QWidget* parent);
    void build_main_frame(QWidget* parent);
    void build_summary_bar(QWidget* parent);
    void make_bindings();
    void rebuild_tab_order();
    // Shows the picture read last, scaled for the screen's pixel ratio.
    void show_picture();
    void schedule_selection_notice();
    void report_table_failure(const std::string& error);
    // Puts a read and priced job in place, or reports why it cannot be; the job is untouched then.
    bool apply_loaded_job(Result<JobSession::Load> load, const QString& what);
    std::vector<int> selected_rows() const;
    // The pricing handed over last, started on the worker once the one in hand has wound down; its end
    // shown when it is still the job's; Cancel, or a pricing that failed, puts the job back as shown.
    void start_pricing();
    void show_priced_elsewhere(std::uint64_t generation, const std::shared_ptr<Result<PricedJob>>& priced);
    void cancel_pricing();
    // Stops the pricing in hand when a table shown since stands for it (Clear Table, a load).
    void drop_stale_pricing();

    Dialogs& dialogs_;
    AppOptions options_;
    bool selection_notice_pending_ = false;
    QString unit_note_;  // how loading the edit target changed the Unit selector, if it did
    bool shown_once_ = false;
    QImage picture_;           // the duct picture as read, before scaling
    int priced_pressure_ = 0;  // the Pressure selector's index the table was last built with
    std::optional<std::string> unit_before_pick_;  // the unit the Unit selector's change just replaced
    bool changing_ = false;                        // inside change_job
    bool name_typed_ = false;                      // the project name's next change is the user's typing
    std::shared_ptr<const PricingWork> queued_pricing_;  // handed over, not yet started
    bool pricing_waits_ = false;                         // for the pricing in hand to wind down
    bool pricing_in_hand_ = false;                       // the long work running is a pricing
};

}  // namespace sarvik
