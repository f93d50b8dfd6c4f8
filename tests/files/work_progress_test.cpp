// The long file tasks report how far they are and stop part way when asked: loading a project (bytes
// read), saving one (records written), the CSV (rows written) and the PDF report (rows laid out, then the
// objects of its file made). A
// stopped task ends with WorkStopped, leaves the target file as it was and no temporary beside it.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/support/job_generator.h"
#include "common/progress.h"
#include "files/atomic_write.h"
#include "files/csv_export.h"
#include "files/pdf_report.h"
#include "files/project_file.h"
#include "files/xlsx_export.h"
#include "support/temp_dir.h"
#include "takeoff/job.h"
#include "takeoff/results_table.h"

namespace sarvik::test {
namespace {

namespace fs = std::filesystem;

// A watcher that notes every report and asks for a stop once it has seen `stop_after` of them, or one of more
// than `stop_beyond` of the whole.
class ScriptedProgress final : public Progress {
public:
    explicit ScriptedProgress(std::size_t stop_after = SIZE_MAX, double stop_beyond = 2)
        : stop_after_(stop_after), stop_beyond_(stop_beyond) {}
    void report(std::uint64_t done, std::uint64_t total) override {
        fractions.push_back(static_cast<double>(done) / static_cast<double>(total));
    }
    bool stop_requested() const override {
        return fractions.size() >= stop_after_ || (!fractions.empty() && fractions.back() > stop_beyond_);
    }

    std::vector<double> fractions;

private:
    std::size_t stop_after_;
    double stop_beyond_;
};

std::string read_all(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::size_t files_in(const fs::path& dir) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) {
        ++n;
    }
    return n;
}

class WorkProgress : public ::testing::Test {
protected:
    // A job large enough for many pieces of every task: its file is several of the reader's windows.
    static void SetUpTestSuite() {
        job_ = new bench::GeneratedJob(bench::generate_job(4000));
        auto priced = priced_job(job_->store, job_->schedule, job_->settings);
        ASSERT_TRUE(priced.ok()) << priced.error();
        priced_ = new std::shared_ptr<const PricedJob>(std::make_shared<const PricedJob>(std::move(*priced)));
    }
    static void TearDownTestSuite() {
        delete priced_;
        delete job_;
    }

    // Each task as the window runs it on a worker: into `out`, watched by `progress`.
    struct Task {
        const char* name;
        std::function<Result<void>(const fs::path& out, Progress* progress)> run;
    };
    std::vector<Task> tasks() const {
        return {
            {"save",
             [](const fs::path& out, Progress* p) {
                 ProjectPieces pieces(job_->store, job_->schedule, job_->settings, nullptr, p);
                 return write_file_atomic(out, pieces);
             }},
            {"csv",
             [](const fs::path& out, Progress* p) -> Result<void> {
                 auto rows = ResultsRows::open(job_->store, job_->schedule, job_->settings.pressure,
                                               job_->settings.unit, job_->settings.wastage);
                 if (!rows) {
                     return Error{rows.error()};
                 }
                 CsvPieces pieces(*rows, {}, p);
                 return write_file_atomic(out, pieces);
             }},
            {"xlsx",
             [](const fs::path& out, Progress* p) -> Result<void> {
                 auto rows = ResultsRows::open(job_->store, job_->schedule, job_->settings.pressure,
                                               job_->settings.unit, job_->settings.wastage);
                 if (!rows) {
                     return Error{rows.error()};
                 }
                 TableRow row;
                 auto bytes = xlsx_bytes(
                     rows->size(),
                     [&](std::size_t) -> const TableRow& {
                         rows->next(row);
                         return row;
                     },
                     "", p);
                 if (!bytes) {
                     return Error{bytes.error()};
                 }
                 return write_file_atomic(out, *bytes);
             }},
            {"pdf",
             [](const fs::path& out, Progress* p) -> Result<void> {
                 ReportInput in = report_input(*priced_, "Block C", fs::path(SARVIK_RESOURCES), "");
                 in.unicode_fonts = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
                 in.progress = p;
                 auto bytes = build_pdf_report(in);
                 if (!bytes) {
                     return Error{bytes.error()};
                 }
                 return write_file_atomic(out, *bytes);
             }},
            {"load",
             [this](const fs::path&, Progress* p) -> Result<void> {
                 auto loaded = load_project_file(saved_, job_->schedule, p);
                 if (!loaded) {
                     return Error{loaded.error()};
                 }
                 EXPECT_EQ(loaded->store, job_->store);
                 return {};
             }},
        };
    }

    void SetUp() override {
        ASSERT_TRUE(save_project_file(saved_, job_->store, job_->schedule, job_->settings).ok());
    }

    static bench::GeneratedJob* job_;
    static std::shared_ptr<const PricedJob>* priced_;
    TempDir dir_;
    fs::path saved_ = dir_.path() / "saved.sarvik";
};

bench::GeneratedJob* WorkProgress::job_ = nullptr;
std::shared_ptr<const PricedJob>* WorkProgress::priced_ = nullptr;

TEST_F(WorkProgress, EachTaskReportsAFractionThatGrowsToTheWhole) {
    for (const Task& task : tasks()) {
        SCOPED_TRACE(task.name);
        ScriptedProgress watched;
        // Files of their own: a task that writes none (the load) must not find the one before it left.
        fs::path out = dir_.path() / (std::string(task.name) + ".out");
        auto done = task.run(out, &watched);
        ASSERT_TRUE(done.ok()) << done.error();
        // Many steps between nothing and the whole, never going back.
        ASSERT_GE(watched.fractions.size(), 3u);
        EXPECT_LT(watched.fractions.front(), 0.01);
        for (std::size_t i = 1; i < watched.fractions.size(); ++i) {
            EXPECT_GE(watched.fractions[i], watched.fractions[i - 1]);
        }
        EXPECT_LE(watched.fractions.back(), 1.0);
        EXPECT_GT(watched.fractions.back(), 0.5);
        // The same bytes as the task without a watcher.
        fs::path plain = dir_.path() / (std::string(task.name) + ".plain");
        ASSERT_TRUE(task.run(plain, nullptr).ok());
        EXPECT_EQ(fs::exists(out), fs::exists(plain));
        // A report and a workbook hold the time they were made.
        if (fs::exists(out) && std::string(task.name) != "pdf" && std::string(task.name) != "xlsx") {
            EXPECT_EQ(read_all(out), read_all(plain));
        }
    }
}

TEST_F(WorkProgress, AStopAskedForPartWayEndsTheTaskThereAndLeavesTheFileAsItWas) {
    for (const Task& task : tasks()) {
        SCOPED_TRACE(task.name);
        fs::path out = dir_.path() / "out";
        { std::ofstream(out, std::ios::binary) << "last week's file"; }
        ScriptedProgress watched(2);  // stops at its second report, part way
        EXPECT_THROW((void)task.run(out, &watched), WorkStopped);
        EXPECT_EQ(watched.fractions.size(), 2u);
        EXPECT_LT(watched.fractions.back(), 1.0);
        EXPECT_EQ(read_all(out), "last week's file");
        EXPECT_EQ(files_in(dir_.path()), 2u);  // the file and the saved job: no temporary left
        fs::remove(out);
    }
}

// The report's file is made once its rows are laid out, in the last 5 % of the bar: that part moves as the
// file's objects are made, and a stop asked for there ends the report, whether it is made whole (as the
// window makes it) or written out in pieces (the export's and the command line's way).
TEST_F(WorkProgress, AReportFollowedAndStoppedWhileItsFileIsMadeLeavesTheOldFile) {
    auto in = [](Progress* p) {
        ReportInput r = report_input(*priced_, "Block C", fs::path(SARVIK_RESOURCES), "");
        r.unicode_fonts = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
        r.progress = p;
        return r;
    };
    const std::vector<Task> reports = {
        {"whole",
         [&](const fs::path& out, Progress* p) -> Result<void> {
             auto bytes = build_pdf_report(in(p));
             if (!bytes) {
                 return Error{bytes.error()};
             }
             return write_file_atomic(out, *bytes);
         }},
        {"pieces", [&](const fs::path& out, Progress* p) { return export_pdf_report(out, in(p)); }},
    };
    constexpr double kLaidOut = 0.95;
    for (const Task& task : reports) {
        SCOPED_TRACE(task.name);
        fs::path out = dir_.path() / "out.pdf";
        ScriptedProgress watched;
        ASSERT_TRUE(task.run(out, &watched).ok());
        std::vector<double> making;
        for (double f : watched.fractions) {
            if (f > kLaidOut + 1e-9 && f < 1) {
                making.push_back(f);
            }
        }
        ASSERT_GE(making.size(), 3u);
        EXPECT_EQ(watched.fractions.back(), 1.0);

        { std::ofstream(out, std::ios::binary) << "last week's report"; }
        ScriptedProgress stopping(SIZE_MAX, kLaidOut + 1e-9);  // at the first report of the file's making
        EXPECT_THROW((void)task.run(out, &stopping), WorkStopped);
        EXPECT_GT(stopping.fractions.back(), kLaidOut);
        EXPECT_LT(stopping.fractions.back(), 1.0);
        EXPECT_EQ(read_all(out), "last week's report");
        EXPECT_EQ(files_in(dir_.path()), 2u);  // the report and the saved job: no temporary left
        fs::remove(out);
    }
}

TEST(ProgressStages, AStageFillsItsPartOfTheWholeAndTheSharedBarNeverGoesBack) {
    SharedProgress bar;
    ProgressStage reading(&bar, 0, 0.6);
    reading.report(1, 2);
    EXPECT_EQ(bar.done_thousandths(), 300u);
    ProgressStage pricing(&bar, 0.6, 1);
    pricing.report(1, 4);
    EXPECT_EQ(bar.done_thousandths(), 700u);
    reading.report(2, 2);  // late news of the earlier stage
    EXPECT_EQ(bar.done_thousandths(), 700u);
    progress_step(&bar, 1, 1);
    EXPECT_EQ(bar.done_thousandths(), 1000u);
    EXPECT_FALSE(pricing.stop_requested());
    bar.request_stop();
    EXPECT_TRUE(pricing.stop_requested());
    EXPECT_THROW(progress_step(pricing.get(), 1, 2), WorkStopped);
    ProgressStage of_nothing(nullptr, 0, 1);
    EXPECT_EQ(of_nothing.get(), nullptr);
    progress_step(of_nothing.get(), 1, 2);  // nobody watches: nothing to report, nothing stops
}

}  // namespace
}  // namespace sarvik::test
