// A large job's PDF report, project file and CSV are made and written, a large project read, and a large
// job priced again after a change, off the UI thread: the window stays usable and shows a progress bar with
// Cancel, a second long task waits its turn, Cancel stops the work part way and leaves the file and the
// job as they were, and closing the window waits for the work.
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableView>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <future>
#include <iterator>
#include <memory>
#include <string>
#include <thread>

#include "common/progress.h"
#include "files/csv_export.h"
#include "files/pdf_report.h"
#include "files/project_file.h"
#include "support/temp_dir.h"
#include "takeoff/results_table.h"
#include "ui/gauge_data.h"
#include "ui/long_work.h"
#include "ui/qt_text.h"
#include "ui/results_model.h"
#include "ui_fixture.h"

namespace sarvik::test {
namespace {

std::string read_all(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class LongWorkTest : public WindowTest {
protected:
    // A window whose report builder waits until the test lets it go: a report as slow as the test wants.
    void open_slow() {
        AppOptions options;
        options.check_for_updates = false;
        options.long_work_items = 1;
        options.long_write_items = 1;
        std::shared_future<void> go = release_.get_future().share();
        options.build_report = [go, this](const ReportInput& input) {
            ++builds_;
            go.wait();
            return build_pdf_report(input);
        };
        app = std::make_unique<SarvikApp>(dialogs, QStringList{"sarvik"}, options);
        app->show();
        QApplication::setActiveWindow(app.get());
        settle();
    }
    void let_go() { release_.set_value(); }
    bool wait_until_idle() {
        QElapsedTimer waited;
        waited.start();
        while (app->long_work->busy() && waited.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        settle();
        return !app->long_work->busy();
    }
    // Waits for the worker to be inside the builder.
    void wait_for_build() {
        QElapsedTimer waited;
        waited.start();
        while (builds_.load() == 0 && waited.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }

    std::promise<void> release_;
    std::atomic<int> builds_{0};
};

TEST_F(LongWorkTest, TheReportIsBuiltOffTheUiThreadWhileTheWindowStaysUsable) {
    TempDir dir;
    open_slow();
    commit({"500", "300", "1200"});
    commit({"400", "200", "1000"});
    std::filesystem::path out = dir.path() / "report.pdf";
    dialogs.files.push_back(QString::fromStdString(out.string()));
    app->export_pdf();
    wait_for_build();
    ASSERT_EQ(builds_.load(), 1);
    EXPECT_TRUE(app->long_work->busy());
    EXPECT_TRUE(app->long_work->isVisible());
    EXPECT_EQ(app->long_work->what_lbl->text(), "Exporting PDF…");
    EXPECT_TRUE(app->long_work->cancel_btn->isEnabled());
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_FALSE(std::filesystem::exists(out));

    // The window goes on: a commit is taken and priced meanwhile.
    commit({"300", "200", "800"});
    EXPECT_EQ(row_count(), 4);
    // No second file task starts on the job: no dialog is even asked for.
    std::size_t asked = dialogs.file_dialogs.size();
    app->export_pdf();
    app->save_project();
    app->export_csv();
    app->load_project();
    EXPECT_EQ(dialogs.file_dialogs.size(), asked);

    let_go();
    ASSERT_TRUE(wait_until_idle());
    EXPECT_FALSE(app->long_work->isVisible());
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].title, "Success");
    EXPECT_EQ(dialogs.boxes[0].text, "PDF Exported Successfully");
    EXPECT_EQ(read_all(out).substr(0, 5), "%PDF-");
    EXPECT_EQ(builds_.load(), 1);
}

TEST_F(LongWorkTest, ACancelledExportLeavesTheFileAndTheJobAsTheyWere) {
    TempDir dir;
    open_slow();
    commit({"500", "300", "1200"});
    std::filesystem::path out = dir.path() / "report.pdf";
    { std::ofstream(out, std::ios::binary) << "the report of last week"; }
    RowStore before = app->row_data_storage;
    dialogs.files.push_back(QString::fromStdString(out.string()));
    app->export_pdf();
    wait_for_build();
    app->long_work->cancel_btn->click();
    settle();
    // Winding down: still one task on the job until the worker is done.
    EXPECT_TRUE(app->long_work->busy());
    EXPECT_EQ(app->long_work->what_lbl->text(), "Cancelling…");
    EXPECT_FALSE(app->long_work->cancel_btn->isEnabled());
    std::size_t asked = dialogs.file_dialogs.size();
    app->export_pdf();
    EXPECT_EQ(dialogs.file_dialogs.size(), asked);

    let_go();
    ASSERT_TRUE(wait_until_idle());
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(read_all(out), "the report of last week");
    EXPECT_EQ(app->row_data_storage, before);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) {
        ++files;
    }
    EXPECT_EQ(files, 1u);  // no temporary left beside it
}

TEST_F(LongWorkTest, ALargeJobsSaveIsMadeOffTheUiThreadAndWritesTheSameFile) {
    TempDir dir;
    open_slow();
    commit({"500", "300", "1200"});
    commit({"400", "200", "1000"});
    std::filesystem::path at_once = dir.path() / "at once.sarvik";
    ASSERT_TRUE(
        save_project_file(at_once, app->row_data_storage, GAUGE_DATA, {"", "Low Pressure", "mm", "15"}).ok());
    std::filesystem::path out = dir.path() / "job.sarvik";
    dialogs.files.push_back(QString::fromStdString(out.string()));
    app->save_project();
    EXPECT_TRUE(app->long_work->busy());
    EXPECT_EQ(app->long_work->what_lbl->text(), "Saving project…");
    ASSERT_TRUE(wait_until_idle());
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Project Saved Successfully");
    EXPECT_EQ(read_all(out), read_all(at_once));
    let_go();
}

TEST_F(LongWorkTest, ACancelledSaveOrCsvStopsPartWayAndLeavesTheFileAsItWas) {
    struct Case {
        const char* name;
        void (SarvikApp::*action)();
        const char* what;
    };
    for (const Case& c : {Case{"save", &SarvikApp::save_project, "Saving project…"},
                          Case{"csv", &SarvikApp::export_csv, "Exporting CSV…"}}) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        // Each step of the work waits until the test lets it go: the first one holds it part way.
        std::promise<void> step;
        std::shared_future<void> go = step.get_future().share();
        std::atomic<int> steps{0};
        AppOptions options;
        options.check_for_updates = false;
        options.long_write_items = 1;
        options.work_step = [go, &steps] {
            ++steps;
            go.wait();
        };
        app = std::make_unique<SarvikApp>(dialogs, QStringList{"sarvik"}, options);
        app->show();
        settle();
        commit({"500", "300", "1200"});
        std::filesystem::path out = dir.path() / "job";
        { std::ofstream(out, std::ios::binary) << "yesterday's file"; }
        dialogs.files.push_back(QString::fromStdString(out.string()));
        (app.get()->*c.action)();
        EXPECT_EQ(app->long_work->what_lbl->text(), c.what);
        QElapsedTimer waited;
        waited.start();
        while (steps.load() == 0 && waited.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        app->long_work->cancel_btn->click();
        step.set_value();
        ASSERT_TRUE(wait_until_idle());
        EXPECT_EQ(steps.load(), 1);  // stopped at the check after its first step
        EXPECT_TRUE(dialogs.boxes.empty());
        EXPECT_EQ(read_all(out), "yesterday's file");
        std::size_t files = 0;
        for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) {
            ++files;
        }
        EXPECT_EQ(files, 1u);  // no temporary left beside it
        app.reset();
    }
}

TEST_F(LongWorkTest, TheBarShowsHowFarTheWorkIsWhileTheWindowTakesTypingAndCancelStopsIt) {
    TempDir dir;
    // A source that reads half of its file and then goes on forever unless it is stopped.
    AppOptions options;
    options.check_for_updates = false;
    options.long_work_bytes = 0;
    options.read_job = [](const std::filesystem::path&, const GaugeSchedule&,
                          Progress* progress) -> Result<LoadedJob> {
        for (std::uint64_t step = 0;; ++step) {
            progress_step(progress, std::min<std::uint64_t>(step, 50), 100);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    app = std::make_unique<SarvikApp>(dialogs, QStringList{"sarvik"}, options);
    app->show();
    QApplication::setActiveWindow(app.get());
    settle();
    commit({"500", "300", "1200"});
    std::filesystem::path job = dir.path() / "job.sarvik";
    { std::ofstream(job, std::ios::binary) << "{}"; }
    dialogs.files.push_back(QString::fromStdString(job.string()));
    app->tag_entry->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), app->tag_entry);
    app->load_project();
    ASSERT_TRUE(app->long_work->busy());
    // Half the reading, which is the first part of the load, shows as that part of the bar.
    QElapsedTimer waited;
    waited.start();
    while (app->long_work->bar->value() < 300 && waited.elapsed() < 60000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_EQ(app->long_work->bar->value(), 300);
    EXPECT_EQ(app->long_work->bar->maximum(), 1000);
    // The window takes typing meanwhile.
    commit({"400", "200", "1000"});
    EXPECT_EQ(row_count(), 3);
    RowStore before = app->row_data_storage;
    app->long_work->cancel_btn->setFocus();  // as a click gives it
    ASSERT_EQ(QApplication::focusWidget(), app->long_work->cancel_btn);
    app->long_work->cancel_btn->click();
    // The worker stops by itself: nothing else would end it.
    ASSERT_TRUE(wait_until_idle());
    EXPECT_FALSE(app->long_work->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), app->tag_entry);  // the keys go back where they were
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(app->row_data_storage, before);
}

TEST_F(LongWorkTest, ALargeTablesCsvIsWrittenOffTheUiThreadWithTheRowsAsShown) {
    TempDir dir;
    AppOptions options;
    options.check_for_updates = false;
    options.long_write_items = 1;
    app = std::make_unique<SarvikApp>(dialogs, QStringList{"sarvik"}, options);
    app->show();
    QApplication::setActiveWindow(app.get());
    settle();
    // Two groups in inches, and a copy appended after the last row since the last rebuild.
    pick(app->unit_combo, "Inch");
    set_tag("AHU-01");
    commit({"20", "12", "48"});
    set_tag("=FAN-2");
    commit({"16", "8.5", "40"});
    click_row(1);
    app->duplicate_selected_row();
    settle();
    ASSERT_EQ(row_count(), 5);
    std::string shown = csv_text(app->tree_model->all_rows());
    std::filesystem::path out = dir.path() / "table.csv";
    dialogs.files.push_back(QString::fromStdString(out.string()));
    app->export_csv();
    EXPECT_TRUE(app->long_work->busy());
    ASSERT_TRUE(wait_until_idle());
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "CSV Exported Successfully");
    EXPECT_EQ(read_all(out), shown);
}

TEST_F(LongWorkTest, ClosingTheWindowWaitsForTheWorkInHand) {
    TempDir dir;
    open_slow();
    commit({"500", "300", "1200"});
    std::filesystem::path out = dir.path() / "report.pdf";
    dialogs.files.push_back(QString::fromStdString(out.string()));
    app->export_pdf();
    wait_for_build();
    app->close();
    settle();
    EXPECT_TRUE(app->isVisible());
    let_go();
    ASSERT_TRUE(wait_until_idle());
    EXPECT_FALSE(app->isVisible());
    EXPECT_EQ(read_all(out).substr(0, 5), "%PDF-");
}

TEST_F(LongWorkTest, ALargeProjectLoadsOffTheUiThreadAndACancelledOneChangesNothing) {
    TempDir dir;
    // A reader that waits until the test lets it go: a load as slow as the test wants.
    std::promise<void> reading;
    std::shared_future<void> go = reading.get_future().share();
    std::atomic<int> reads{0};
    AppOptions options;
    options.check_for_updates = false;
    options.long_work_bytes = 0;
    options.read_job = [go, &reads](const std::filesystem::path& p, const GaugeSchedule& current,
                                    Progress* progress) {
        ++reads;
        go.wait();
        return load_project_file(p, current, progress);
    };
    app = std::make_unique<SarvikApp>(dialogs, QStringList{"sarvik"}, options);
    app->show();
    QApplication::setActiveWindow(app.get());
    settle();
    commit({"500", "300", "1200"});
    std::filesystem::path job = dir.path() / "job.sarvik";
    ASSERT_TRUE(
        save_project_file(job, app->row_data_storage, GAUGE_DATA, {"Block C", "High Pressure", "mm", "20"})
            .ok());
    commit({"400", "200", "1000"});

    // Cancelled: the job stays as it was, with the commit made while the file was being read.
    dialogs.files.push_back(QString::fromStdString(job.string()));
    app->load_project();
    EXPECT_TRUE(app->long_work->busy());
    EXPECT_EQ(app->long_work->what_lbl->text(), "Loading project…");
    commit({"300", "200", "800"});
    EXPECT_EQ(row_count(), 4);
    RowStore before = app->row_data_storage;
    app->long_work->cancel_btn->click();
    reading.set_value();
    ASSERT_TRUE(wait_until_idle());
    EXPECT_EQ(app->row_data_storage, before);
    EXPECT_EQ(app->project_name->text(), "");
    EXPECT_TRUE(dialogs.boxes.empty());

    // Carried through: the load replaces the job as a whole.
    dialogs.files.push_back(QString::fromStdString(job.string()));
    app->load_project();
    EXPECT_TRUE(app->long_work->busy());
    ASSERT_TRUE(wait_until_idle());
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].text, "Project Loaded Successfully");
    EXPECT_EQ(app->project_name->text(), "Block C");
    EXPECT_EQ(app->pressure_combo->currentText(), "High Pressure");
    EXPECT_EQ(app->row_data_storage.size(), 1u);
    EXPECT_EQ(row_count(), 2);
    EXPECT_EQ(reads.load(), 2);
}

// A window that prices every change on the worker, each step of which waits while `hold_` is set.
class PricingTest : public LongWorkTest {
protected:
    void open_pricing() {
        AppOptions options;
        options.check_for_updates = false;
        options.long_price_items = 1;
        options.work_step = [this] {
            if (hold_.load()) {
                ++held_;
                while (hold_.load()) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            }
        };
        app = std::make_unique<SarvikApp>(dialogs, QStringList{"sarvik"}, options);
        app->show();
        QApplication::setActiveWindow(app.get());
        settle();
        // Every table the window shows: the items it holds.
        QObject::connect(app->tree_model, &QAbstractItemModel::modelReset, app.get(),
                         [this] { shown_items_.push_back(app->session.priced()->item_count()); });
    }
    // Waits for the worker to be held at a step.
    void wait_until_held(int steps = 1) {
        QElapsedTimer waited;
        waited.start();
        while (held_.load() < steps && waited.elapsed() < 60000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        ASSERT_GE(held_.load(), steps);
    }
    void commit_and_wait(const std::vector<QString>& values) {
        commit(values);
        ASSERT_TRUE(wait_until_idle());
    }
    void release() { hold_ = false; }

    std::atomic<bool> hold_{false};
    std::atomic<int> held_{0};
    std::vector<std::size_t> shown_items_;
};

TEST_F(PricingTest, ALargeJobsChangeIsPricedOffTheUiThreadAndOnlyTheJobAsItStandsIsShown) {
    open_pricing();
    commit_and_wait({"500", "300", "1200"});
    commit_and_wait({"400", "200", "1000"});
    ASSERT_EQ(row_count(), 3);
    std::vector<std::vector<QString>> before = table();

    hold_ = true;
    commit({"300", "200", "800"});
    wait_until_held();
    // Made and recorded at once; the table shows the job as it was meanwhile.
    EXPECT_TRUE(app->long_work->busy());
    EXPECT_TRUE(app->long_work->isVisible());
    EXPECT_EQ(app->long_work->what_lbl->text(), "Updating the table…");
    EXPECT_EQ(app->row_data_storage.size(), 3u);
    EXPECT_EQ(table(), before);
    // No second long task on the job meanwhile: no dialog is even asked for, and Duplicate Row, which adds
    // to the table shown, does nothing.
    std::size_t asked = dialogs.file_dialogs.size();
    app->save_project();
    app->export_csv();
    app->export_pdf();
    app->export_xlsx();
    EXPECT_EQ(dialogs.file_dialogs.size(), asked);
    click_row(1);
    app->duplicate_selected_row();
    EXPECT_EQ(app->row_data_storage.size(), 3u);
    app->clear_selection();
    // The window takes another change: the pricing in hand is stopped and the newest one is the one shown.
    commit({"250", "250", "600"});
    EXPECT_EQ(app->row_data_storage.size(), 4u);
    release();
    ASSERT_TRUE(wait_until_idle());
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_EQ(row_count(), 5);
    EXPECT_EQ(shown_items_.back(), 4u);
    EXPECT_EQ(std::count(shown_items_.begin(), shown_items_.end(), 3u), 0);  // the overtaken job never
    auto fresh = build_results_table(app->row_data_storage, GAUGE_DATA, "Low Pressure", "mm", "15");
    ASSERT_TRUE(fresh.ok());
    ASSERT_EQ(table().size(), fresh->rows.size());
    for (std::size_t r = 0; r < fresh->rows.size(); ++r) {
        EXPECT_EQ(to_std(cell(static_cast<int>(r), 4)), fresh->rows[r].cells[4]);
        EXPECT_EQ(to_std(cell(static_cast<int>(r), 7)), fresh->rows[r].cells[7]);
    }
    EXPECT_EQ(app->total_gross_lbl->text(), QString::fromStdString(summary_texts(fresh->totals)[2]));

    // Undo and redo are priced there too, each change of its own.
    app->undo();
    ASSERT_TRUE(wait_until_idle());
    EXPECT_EQ(row_count(), 4);
    app->undo();
    ASSERT_TRUE(wait_until_idle());
    EXPECT_EQ(table(), before);
    app->redo();
    ASSERT_TRUE(wait_until_idle());
    EXPECT_EQ(row_count(), 4);
}

TEST_F(PricingTest, CancelPutsTheJobBackAsTheTableShowsItAndItsResultNeverComes) {
    open_pricing();
    commit_and_wait({"500", "300", "1200"});
    commit_and_wait({"400", "200", "1000"});
    commit_and_wait({"600", "250", "900"});
    app->undo();  // a step to redo
    ASSERT_TRUE(wait_until_idle());
    ASSERT_EQ(row_count(), 3);
    const RowStore before = app->row_data_storage;
    const std::vector<std::vector<QString>> shown = table();
    const std::size_t undo_steps = app->history.undo_steps();
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const std::vector<Case> cases = {
        {"a commit",
         [&] {
             commit({"300", "200", "800"});
         }},
        {"a pick of the class", [&] { pick(app->pressure_combo, "High Pressure"); }},
        {"a redo", [&] { app->redo(); }},
        {"a delete",
         [&] {
             click_row(1);
             app->delete_item();
         }},
    };
    int steps = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        hold_ = true;
        c.change();
        wait_until_held(++steps);
        ASSERT_TRUE(app->long_work->busy());
        app->tag_entry->setFocus();
        app->long_work->cancel_btn->click();
        // Put back at once, while the worker winds down.
        EXPECT_EQ(app->row_data_storage, before);
        EXPECT_EQ(app->pressure_combo->currentText(), "Low Pressure");
        EXPECT_EQ(app->session.settings().pressure, "Low Pressure");
        EXPECT_EQ(app->history.undo_steps(), undo_steps);
        EXPECT_TRUE(app->history.can_redo());
        EXPECT_EQ(table(), shown);
        release();
        ASSERT_TRUE(wait_until_idle());
        EXPECT_TRUE(dialogs.boxes.empty());
        EXPECT_EQ(app->row_data_storage, before);
        EXPECT_EQ(table(), shown);
        EXPECT_EQ(QApplication::focusWidget(), app->tag_entry);
        EXPECT_EQ(shown_items_.back(), 2u);
    }
    // The job goes on from there: the redo brings the third commit back.
    app->redo();
    ASSERT_TRUE(wait_until_idle());
    EXPECT_EQ(row_count(), 4);
}

}  // namespace
}  // namespace sarvik::test
