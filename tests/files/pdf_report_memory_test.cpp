// A report that runs out of memory at any point, in libharu or in the program's own code, ends with the
// error "the memory ran out" and leaves no file; an existing file stays as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "files/pdf_report.h"
#include "pdf/pdf_layout.h"
#include "support/temp_dir.h"
#include "takeoff/job.h"
#include "takeoff/results_table.h"

namespace {

// Counts down the program's allocations while armed; the one that reaches zero fails as a full memory
// would.
std::atomic<long> g_allocations_left{-1};

void* allocate(std::size_t size) {
    if (g_allocations_left.load() >= 0 && g_allocations_left.fetch_sub(1) == 0) {
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace sarvik {
namespace {

namespace fs = std::filesystem;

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

    // How many allocations a report makes, counted through `arm` and `left`.
    long allocations(void (*arm)(long), long (*left)()) {
        EXPECT_TRUE(build_pdf_report(in_).ok());  // anything made once for the process is made
        constexpr long kMany = 1L << 40;
        arm(kMany);
        bool built = build_pdf_report(in_).ok();
        long count = kMany - left();
        arm(-1);
        EXPECT_TRUE(built);
        EXPECT_GT(count, 50);
        return count;
    }

    // Exports with allocation n failing (through `arm`), and checks the outcome; returns whether the
    // allocation was reached.
    bool export_failing(long n, void (*arm)(long), long (*left)()) {
        arm(n);
        Result<void> done = export_pdf_report(out_, in_);
        bool hit = left() < 0;
        arm(-1);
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

long libharu_left() {
    return pdf::pdf_allocations_left();
}
void arm_program(long n) {
    g_allocations_left = n;
}
long program_left() {
    return g_allocations_left.load();
}

void arm_libharu(long n) {
    pdf::fail_pdf_allocation_after(n);
}

TEST_F(PdfReportMemory, AFailedLibharuAllocationAnywhereIsAnError) {
    long count = allocations(arm_libharu, libharu_left);
    for (long n : spread(count, 300, 300)) {
        EXPECT_TRUE(export_failing(n, arm_libharu, libharu_left)) << n;
    }
    EXPECT_FALSE(export_failing(count, arm_libharu, libharu_left)) << "the count is exact";

    add_foreign_tag();
    count = allocations(arm_libharu, libharu_left);
    for (long n : spread(count, 0, 30)) {
        EXPECT_TRUE(export_failing(n, arm_libharu, libharu_left)) << n;
    }
}

TEST_F(PdfReportMemory, AFailedAllocationOfTheProgramAnywhereIsAnError) {
    // The export makes a few more allocations of its own after the report (the temporary file): the
    // count of the report alone keeps every one tried inside the report.
    long count = allocations(arm_program, program_left);
    for (long n : spread(count, 200, 400)) {
        EXPECT_TRUE(export_failing(n, arm_program, program_left)) << n;
    }

    add_foreign_tag();
    count = allocations(arm_program, program_left);
    for (long n : spread(count, 0, 30)) {
        EXPECT_TRUE(export_failing(n, arm_program, program_left)) << n;
    }
}

}  // namespace
}  // namespace sarvik
