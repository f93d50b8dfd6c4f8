// A report that runs out of memory at any point, in libharu or in the program's own code, ends with the
// error "the memory ran out" and leaves no file; an existing file stays as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "files/pdf_report.h"
#include "pdf/pdf_layout.h"
#include "support/failing_allocations.h"
#include "support/temp_dir.h"
#include "takeoff/job.h"
#include "takeoff/results_table.h"

namespace sarvik {
namespace {

namespace fs = std::filesystem;

// Allocations made to fail in turn: armed with n, the n-th from then on fails; `reached` disarms and says
// whether it was made.
struct Failing {
    void (*arm)(long);
    bool (*reached)();
};
const Failing kLibharu{pdf::fail_pdf_allocation_after, [] {
                           bool hit = pdf::pdf_allocations_left() < 0;
                           pdf::fail_pdf_allocation_after(-1);
                           return hit;
                       }};
const Failing kProgram{test::fail_allocation, test::allocation_failed};

RowRecord straight(double w, std::string tag) {
    RowRecord r;
    r.type = "Straight Duct";
    r.vals = {{"Width", w, false}, {"Height", 300, false}, {"Length", 1000, false}};
    r.input_unit = "mm";
    r.tag = std::move(tag);
    return r;
}

class PdfReportMemory : public ::testing::Test {
protected:
    void SetUp() override {
        store_.put(make_row_id(), straight(500, "AHU-01"));
        store_.put(make_row_id(), straight(1500, "AHU-02"));
        set_labels();
        in_.project_name = "Riverside Tower";
        in_.resource_dir = dir_ / "no-resources";
        in_.unicode_fonts = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"};
        test::write_file(out_, "previous report");
    }

    // The job priced as the window prices it, its figures and totals taken for the report.
    void set_labels() {
        auto priced = priced_job(store_, schedule_, JobSettings{"", "Low Pressure", "mm", "15"});
        ASSERT_TRUE(priced.ok());
        ReportInput made = report_input(std::make_shared<const PricedJob>(std::move(*priced)), "", {}, "");
        in_.priced = made.priced;
        in_.figures = made.figures;
        in_.totals = made.totals;
    }

    // A tag in letters the standard fonts lack, set in an embedded font. Such a report takes far longer,
    // so fewer of its allocations are tried.
    void add_foreign_tag() {
        store_.put(make_row_id(), straight(800, "Κλιματιστικό"));
        set_labels();
    }

    // How many allocations a report makes: the first allocation number that a report does not reach.
    long allocations(const Failing& f) {
        EXPECT_TRUE(build_pdf_report(in_).ok());  // anything made once for the process is made
        auto reached = [&](long n) {
            f.arm(n);
            (void)build_pdf_report(in_);
            return f.reached();
        };
        long low = 0;  // reached
        long high = 1;
        while (reached(high)) {
            low = high;
            high *= 2;
        }
        while (high - low > 1) {
            long mid = low + (high - low) / 2;
            (reached(mid) ? low : high) = mid;
        }
        EXPECT_GT(high, 50);
        return high;
    }

    // Exports with allocation n failing, and checks the outcome; returns whether the allocation was
    // reached.
    bool export_failing(long n, const Failing& f) {
        f.arm(n);
        Result<void> done = export_pdf_report(out_, in_);
        bool hit = f.reached();
        if (!hit) {
            EXPECT_TRUE(done.ok()) << done.error();
            test::write_file(out_, "previous report");
            return false;
        }
        EXPECT_FALSE(done.ok()) << "allocation " << n << " failed, yet the report was written";
        if (!done.ok()) {
            EXPECT_EQ(done.error(), "the memory ran out") << "allocation " << n;
        }
        EXPECT_EQ(test::read_file(out_), "previous report") << "allocation " << n;
        std::size_t files = 0;
        for (auto it = fs::directory_iterator(dir_.path()); it != fs::directory_iterator(); ++it) {
            ++files;
        }
        EXPECT_EQ(files, 1u) << "allocation " << n << " left a file behind";
        return true;
    }

    // Allocation numbers to fail: every one of the first `dense`, then spread evenly up to `count`.
    static std::vector<long> spread(long count, long dense, long more) {
        std::vector<long> ns;
        for (long n = 0; n < std::min(count, dense); ++n) {
            ns.push_back(n);
        }
        for (long k = 0; k < more && count > dense; ++k) {
            ns.push_back(dense + (count - dense) * k / more);
        }
        ns.push_back(count - 1);
        return ns;
    }

    test::TempDir dir_;
    fs::path out_ = dir_ / "out.pdf";
    GaugeSchedule schedule_ = default_gauge_schedule();
    RowStore store_;
    ReportInput in_;
};

TEST_F(PdfReportMemory, AFailedLibharuAllocationAnywhereIsAnError) {
    long count = allocations(kLibharu);
    for (long n : spread(count, 300, 300)) {
        EXPECT_TRUE(export_failing(n, kLibharu)) << n;
    }
    EXPECT_FALSE(export_failing(count, kLibharu)) << "the count is exact";

    add_foreign_tag();
    count = allocations(kLibharu);
    for (long n : spread(count, 0, 30)) {
        EXPECT_TRUE(export_failing(n, kLibharu)) << n;
    }
}

TEST_F(PdfReportMemory, AFailedAllocationOfTheProgramAnywhereIsAnError) {
    // The export makes a few more allocations of its own after the report (the temporary file): the
    // count of the report alone keeps every one tried inside the report.
    long count = allocations(kProgram);
    for (long n : spread(count, 200, 400)) {
        EXPECT_TRUE(export_failing(n, kProgram)) << n;
    }

    add_foreign_tag();
    count = allocations(kProgram);
    for (long n : spread(count, 0, 30)) {
        EXPECT_TRUE(export_failing(n, kProgram)) << n;
    }
}

}  // namespace
}  // namespace sarvik
