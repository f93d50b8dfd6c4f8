// The main window's file commands: project save and load, CSV export and the PDF report. Each asks for a
// path, calls the core, and reports the outcome in a box.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <new>
#include <vector>

#include "common/operation_phrases.h"
#include "common/progress.h"
#include "files/atomic_write.h"
#include "files/csv_export.h"
#include "files/pdf_report.h"
#include "files/project_file.h"
#include "files/xlsx_export.h"
#include "sarvik/build_config.h"
#include "ui/file_paths.h"
#include "ui/file_writer.h"
#include "ui/gauge_data.h"
#include "ui/long_work.h"
#include "ui/out_of_memory.h"
#include "ui/qt_text.h"
#include "ui/resource_dir.h"
#include "ui/results_model.h"
#include "ui/sarvik_app.h"
#include "ui/schedule_window.h"
#include "ui/validators.h"

namespace sarvik {
namespace {

// Work on a worker thread has no caller to catch a failed allocation: it becomes the work's error.
template <class Work>
auto guard_memory(Work&& work) -> decltype(work()) {
    try {
        return work();
    } catch (const std::bad_alloc&) {
        return Error{"the memory ran out"};
    }
}

// The part of a large load's time spent reading the file, before its records are priced (0.56 to 0.64
// of it for 20,000 to 1,000,000 items on the optimised build).
constexpr double kLoadReadPart = 0.6;

// The rows the table shows after those of the job it was last priced from (the ones Duplicate Row
// appended since), copied for a worker that writes the table again from the priced job.
std::vector<TableRow> rows_appended_since(const PricedJob& priced, const ResultsModel& model) {
    const auto shown = static_cast<std::size_t>(model.rowCount());
    std::size_t rebuilt = priced.groups().size();
    for (const PricedJob::Group& group : priced.groups()) {
        rebuilt += group.records.entries.size();
    }
    std::vector<TableRow> after;
    for (std::size_t r = std::min(rebuilt, shown); r < shown; ++r) {
        after.push_back(model.row(static_cast<int>(r)));
    }
    return after;
}

}  // namespace

void SarvikApp::save_project() {
    run_action(this, dialogs_, (to_qstring(operation_phrase(Operation::save_project)) + ": "), [&] {
        if (long_work->busy()) {
            return;  // one file task at a time on the job
        }
        auto path =
            dialogs_.save_file(this, {"Sarvik Sheet", "*.sarvik", "sarvik",
                                      to_qstring(default_project_file_name(to_std(project_name->text())))});
        if (!path) {
            return;
        }
        JobSettings settings = session.settings();
        auto write = file_writer(this, dialogs_, to_path(*path),
                                 (to_qstring(operation_phrase(Operation::save_project)) + ": "),
                                 "Project Saved Successfully");
        if (row_data_storage.size() < options_.long_write_items) {
            write(project_text(row_data_storage, GAUGE_DATA, settings, session.rates()));
            return;
        }
        // A large job is written on a worker from a shared snapshot, record by record, into a temporary
        // file that takes the target's place only once it is complete; Cancel stops it part way.
        auto store = row_data_storage.shared();
        auto schedule = std::make_shared<const GaugeSchedule>(GAUGE_DATA);
        std::shared_ptr<const JobRates> rates =
            session.rates() != nullptr ? std::make_shared<const JobRates>(*session.rates()) : nullptr;
        auto done =
            file_outcome(this, dialogs_, (to_qstring(operation_phrase(Operation::save_project)) + ": "),
                         "Project Saved Successfully");
        long_work->start("Saving project…",
                         [store, schedule, settings, rates, target = to_path(*path),
                          done](Progress& progress) -> LongWork::End {
                             auto written = std::make_shared<const Result<void>>(guard_memory([&] {
                                 ProjectPieces pieces(*store, *schedule, settings, rates.get(), &progress);
                                 return write_file_atomic(target, pieces);
                             }));
                             return {[written, done] { done(*written); }, true};
                         });
    });
}

void SarvikApp::load_project() {
    run_action(this, dialogs_, (to_qstring(operation_phrase(Operation::load_project)) + ": "), [&] {
        if (long_work->busy()) {
            return;
        }
        auto path = dialogs_.open_file(this, {"Sarvik Sheet", "*.sarvik", "", ""});
        if (!path) {
            return;
        }
        load_chosen_project(*path);
    });
}

bool SarvikApp::load_project_from_path(const QString& file_path, bool auto_load) {
    // The whole file is read and checked, and the job priced, before anything changes here.
    QString what = auto_load ? (to_qstring(operation_phrase(Operation::auto_load_project)) + ": ")
                             : (to_qstring(operation_phrase(Operation::load_project)) + ": ");
    return change_job(what, [&] {
        auto read = options_.read_job ? options_.read_job : load_project_file;
        auto job = read(to_path(file_path), GAUGE_DATA, nullptr);
        if (!job) {
            dialogs_.error(this, "Error", what + to_qstring(job.error()));
            return false;
        }
        auto load = session.price_load(std::move(job->store), std::move(job->schedule),
                                       std::move(job->settings), std::move(job->rates));
        return apply_loaded_job(std::move(load), what);
    });
}

void SarvikApp::open_project(const QString& file_path, bool auto_load, std::function<void()> loaded) {
    run_action(this, dialogs_,
               auto_load ? (to_qstring(operation_phrase(Operation::auto_load_project)) + ": ")
                         : (to_qstring(operation_phrase(Operation::load_project)) + ": "),
               [&] {
                   if (long_work->busy()) {
                       return;  // one file task at a time on the job
                   }
                   std::filesystem::path path = to_path(file_path);
                   std::error_code size_error;
                   std::uintmax_t size = std::filesystem::file_size(path, size_error);
                   if (size_error || size < options_.long_work_bytes) {
                       if (load_project_from_path(file_path, auto_load)) {
                           loaded();
                       }
                       return;
                   }
                   // Read and priced on a worker against the schedule in force now; put in place here unless
                   // cancelled.
                   QString what = auto_load
                                      ? (to_qstring(operation_phrase(Operation::auto_load_project)) + ": ")
                                      : (to_qstring(operation_phrase(Operation::load_project)) + ": ");
                   auto read = options_.read_job ? options_.read_job : load_project_file;
                   auto schedule = std::make_shared<const GaugeSchedule>(GAUGE_DATA);
                   long_work->start(
                       "Loading project…",
                       [this, path, schedule, read, what, loaded](Progress& progress) -> LongWork::End {
                           // Reading the file is the larger part; pricing the records read follows.
                           ProgressStage reading(&progress, 0, kLoadReadPart);
                           auto job = std::make_shared<Result<LoadedJob>>(
                               guard_memory([&] { return read(path, *schedule, &reading); }));
                           auto load = std::make_shared<Result<JobSession::Load>>(make_error("not priced"));
                           if (*job) {
                               progress_step(&reading, 1, 1);
                               *load = guard_memory([&] {
                                   return JobSession::price_loaded(
                                       std::move((*job)->store), std::move((*job)->schedule),
                                       std::move((*job)->settings), {}, std::move((*job)->rates), false);
                               });
                               progress_step(&progress, 1, 1);
                           }
                           return {[this, job, load, what, loaded] {
                               if (!*job) {
                                   dialogs_.error(this, "Error", what + to_qstring(job->error()));
                                   return;
                               }
                               if (apply_loaded_job(std::move(*load), what)) {
                                   loaded();
                               }
                           }};
                       });
               });
}

bool SarvikApp::apply_loaded_job(Result<JobSession::Load> load, const QString& what) {
    // Running out of memory once the job has begun to change puts back the job that was open.
    return change_job(what, [&] {
        if (!load) {
            dialogs_.error(this, "Error", what + to_qstring(load.error()));
            return false;
        }
        // An open editor shows every class: a schedule it could not show fails the load, before any change.
        bool editor_open = schedule_window != nullptr && schedule_window->isVisible();
        if (editor_open) {
            if (auto shown = ScheduleWindow::check_classes(load->schedule); !shown) {
                dialogs_.error(this, "Error", what + to_qstring(shown.error()));
                return false;
            }
        }
        const JobSettings& settings = load->settings;
        project_name->setText(to_qstring(settings.project_name));
        // Set without their actions; the load accepts only values the selectors list.
        pressure_combo->setCurrentText(to_qstring(settings.pressure));
        unit_combo->setCurrentText(to_qstring(settings.unit));
        {
            // The factor's own rebuild would build the table priced above a second time, from the same store,
            // schedule and settings: the load's table stands for it.
            QSignalBlocker quiet(wastage_entry);
            set_program_text(wastage_entry, to_qstring(settings.wastage));
        }
        // The job read, its schedule and settings in place, and the table priced above shown.
        session.apply(std::move(*load));
        if (editor_open) {
            (void)schedule_window->refresh_trees();  // checked above
        }
        return true;
    });
}

void SarvikApp::export_csv() {
    const QString failed = to_qstring(operation_phrase(Operation::export_csv)) + ": ";
    run_action(this, dialogs_, failed, [&] {
        if (long_work->busy()) {
            return;
        }
        auto path = dialogs_.save_file(this, {"CSV files", "*.csv", "csv", "Sarvik Report.csv"});
        if (!path) {
            return;
        }
        std::shared_ptr<const PricedJob> priced = session.priced();
        const auto shown = static_cast<std::size_t>(tree_model->rowCount());
        if (shown < options_.long_write_items || priced == nullptr || priced->item_count() == 0) {
            file_writer(this, dialogs_, to_path(*path), failed,
                        "CSV Exported Successfully")(csv_text(tree_model->all_rows()));
            return;
        }
        // A large table is written again on a worker, row by row, from the store the table was last built
        // from (which stays as it is while the priced job holds it), with the settings it was built with;
        // the rows appended since (Duplicate Row) are copied here. Cancel stops it part way.
        std::vector<TableRow> after = rows_appended_since(*priced, *tree_model);
        auto schedule = std::make_shared<const GaugeSchedule>(GAUGE_DATA);
        auto done = file_outcome(this, dialogs_, failed, "CSV Exported Successfully");
        long_work->start(
            "Exporting CSV…",
            [priced, schedule, settings = session.settings(), after = std::move(after),
             target = to_path(*path), done](Progress& progress) mutable -> LongWork::End {
                auto written = std::make_shared<const Result<void>>(guard_memory([&]() -> Result<void> {
                    auto rows = ResultsRows::open(priced->store(), *schedule, priced->pressure(),
                                                  settings.unit, settings.wastage);
                    if (!rows) {
                        return Error{rows.error()};
                    }
                    CsvPieces pieces(*rows, std::move(after), &progress);
                    return write_file_atomic(target, pieces);
                }));
                return {[written, done] { done(*written); }, true};
            });
    });
}

void SarvikApp::export_xlsx() {
    const QString failed = to_qstring(operation_phrase(Operation::export_xlsx)) + ": ";
    run_action(this, dialogs_, failed, [&] {
        if (long_work->busy()) {
            return;
        }
        auto path = dialogs_.save_file(this, {"Excel workbooks", "*.xlsx", "xlsx", "Sarvik Report.xlsx"});
        if (!path) {
            return;
        }
        const auto shown = static_cast<std::size_t>(tree_model->rowCount());
        const std::string heading = to_std(tree_model->heading(static_cast<int>(kDimensionsColumn)));
        std::shared_ptr<const PricedJob> priced = session.priced();
        if (shown < options_.long_work_items || priced == nullptr || priced->item_count() == 0) {
            file_writer(this, dialogs_, to_path(*path), failed,
                        "XLSX Exported Successfully")(xlsx_bytes(tree_model->all_rows(), heading));
            return;
        }
        // A large table is put on the sheet on a worker, as the CSV is: row by row from the store the table
        // was last built from, then the rows appended since, copied here. Cancel stops it part way.
        std::vector<TableRow> after = rows_appended_since(*priced, *tree_model);
        auto schedule = std::make_shared<const GaugeSchedule>(GAUGE_DATA);
        auto done = file_outcome(this, dialogs_, failed, "XLSX Exported Successfully");
        long_work->start(
            "Exporting XLSX…",
            [priced, schedule, settings = session.settings(), after = std::move(after), heading,
             target = to_path(*path), done](Progress& progress) -> LongWork::End {
                auto written = std::make_shared<const Result<void>>(guard_memory([&]() -> Result<void> {
                    auto rows = ResultsRows::open(priced->store(), *schedule, priced->pressure(),
                                                  settings.unit, settings.wastage);
                    if (!rows) {
                        return Error{rows.error()};
                    }
                    rows->leave_out_ids();
                    const std::size_t grouped = rows->size();
                    TableRow row;
                    auto bytes = xlsx_bytes(
                        grouped + after.size(),
                        [&](std::size_t r) -> const TableRow& {
                            if (r < grouped) {
                                rows->next(row);
                                return row;
                            }
                            return after[r - grouped];
                        },
                        heading, &progress);
                    if (!bytes) {
                        return Error{bytes.error()};
                    }
                    return write_file_atomic(target, *bytes);
                }));
                return {[written, done] { done(*written); }, true};
            });
    });
}

void SarvikApp::export_pdf() {
    run_action(this, dialogs_, (to_qstring(operation_phrase(Operation::export_pdf)) + ": "), [&] {
        if (long_work->busy()) {
            return;
        }
        auto path =
            dialogs_.save_file(this, {"PDF files", "*.pdf", "pdf",
                                      to_qstring(default_report_file_name(to_std(project_name->text())))});
        if (!path) {
            return;
        }
        // The job as the table shows it, shared with the worker: its figures and totals are taken now, and
        // its store and gauge table stay as they are while it is held.
        ReportInput input = report_input(session.priced(), session.settings().project_name,
                                         to_path(resource_dir()), build::kPublisherUrl);
        auto build = options_.build_report ? options_.build_report : build_pdf_report;
        if (row_data_storage.size() < options_.long_work_items) {
            file_writer(this, dialogs_, to_path(*path),
                        (to_qstring(operation_phrase(Operation::export_pdf)) + ": "),
                        "PDF Exported Successfully")(build(input));
            return;
        }
        // A large report is built on a worker, which reports the rows laid out, and written there through a
        // temporary file; Cancel stops it part way.
        auto done = file_outcome(this, dialogs_, (to_qstring(operation_phrase(Operation::export_pdf)) + ": "),
                                 "PDF Exported Successfully");
        long_work->start("Exporting PDF…",
                         [input, build, target = to_path(*path), done](Progress& progress) -> LongWork::End {
                             ReportInput watched = input;
                             watched.progress = &progress;
                             auto written =
                                 std::make_shared<const Result<void>>(guard_memory([&]() -> Result<void> {
                                     auto bytes = build(watched);
                                     if (!bytes) {
                                         return Error{bytes.error()};
                                     }
                                     progress_step(&progress, 1, 1);
                                     return write_file_atomic(target, *bytes);
                                 }));
                             return {[written, done] { done(*written); }, true};
                         });
    });
}

}  // namespace sarvik
