// Time and memory of the PDF report for jobs of 1,000 and 10,000 items (about 25 and 250 pages). Run one
// size per process to read its peak resident memory:
//   pdf_report_bench --benchmark_filter=/1000$ --benchmark_repetitions=5
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <filesystem>

#include "files/pdf_report.h"
#include "model/duct.h"
#include "support/pdf_test_support.h"
#include "takeoff/results_table.h"

namespace {

namespace fs = std::filesystem;
using namespace sarvik;

// Resource folder with a logo and the seven pictures, written once.
const fs::path& resources() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / "sarvik-pdf-bench";
        fs::create_directories(d / "images");
        test::PngFormat logo;
        logo.width = 256;
        logo.height = 256;
        test::write_png(d / "logo.png", logo,
                        [](auto x, auto y, int c) { return c == 3 ? (x + y) % 256 : (x * y + c) % 256; });
        test::PngFormat pic;
        pic.width = 300;
        pic.height = 200;
        for (const DuctType& t : DUCT_TYPES) {
            test::write_png(d / "images" / (std::string(t.name) + ".png"), pic,
                            [](auto x, auto y, int c) { return c == 3 ? 255u : (x + 2 * y + 40 * c) % 256; });
        }
        return d;
    }();
    return dir;
}

RowStore make_store(int items) {
    RowStore store;
    for (int i = 0; i < items; ++i) {
        const DuctType& type = DUCT_TYPES[static_cast<std::size_t>(i) % DUCT_TYPES.size()];
        RowRecord r;
        r.type = std::string(type.name);
        for (std::size_t f = 0; f < type.fields.size(); ++f) {
            double v = type.fields[f] == "Angle" ? 90.0
                       : type.fields[f] == "Vanes (Qty)"
                           ? 2.0
                           : 200.0 + static_cast<double>((i * 37 + f * 53) % 900);
            r.vals.push_back({std::string(type.fields[f]), v, false});
        }
        r.input_unit = "mm";
        r.tag = "AHU-" + std::to_string(1 + i / 25);
        store.put(make_row_id(), std::move(r));
    }
    return store;
}

long peak_rss_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The process before any job is built, for comparison with its peak.
const long kStartRss = peak_rss_kib();

void BM_PdfReport(benchmark::State& state) {
    RowStore store = make_store(static_cast<int>(state.range(0)));
    GaugeSchedule schedule = default_gauge_schedule();
    auto table = build_results_table(store, schedule, "Low Pressure", "mm", "15");
    ReportInput in;
    in.store = &store;
    in.schedule = &schedule;
    in.pressure = "Low Pressure";
    in.wastage_text = "15";
    in.project_name = "Benchmark Tower";
    in.summary_labels = summary_texts(count_totals(table->rows));
    in.resource_dir = resources();
    in.publisher_url = "www.sarvik.invalid";
    long rss_with_job = peak_rss_kib();
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto pdf = build_pdf_report(in);
        if (!pdf.ok()) {
            state.SkipWithError(pdf.error().c_str());
            return;
        }
        bytes = pdf->size();
        benchmark::DoNotOptimize(pdf->data());
    }
    state.counters["pdf_MiB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
    state.counters["start_rss_MiB"] = static_cast<double>(kStartRss) / 1024.0;
    state.counters["job_rss_MiB"] = static_cast<double>(rss_with_job) / 1024.0;
    state.counters["peak_rss_MiB"] = static_cast<double>(peak_rss_kib()) / 1024.0;
}
BENCHMARK(BM_PdfReport)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
