// Time and memory of the PDF report on realistic jobs of 1,000 and 10,000 items, with the program's own
// pictures. Run one size per process to read its peak resident memory:
//   pdf_report_bench --benchmark_filter=/1000$ --benchmark_repetitions=5
// The same 10,000-item job with texts far too long to set, beside the job as generated:
//   pdf_report_bench --benchmark_filter='/10000$' --benchmark_repetitions=5
// "LongTexts" holds a project name of "Word " x 2000, a 2 MB tag (on one item, a group of its own) and a
// 2 MB type; "EveryTextLong" gives every item's tag and type 2 KiB more. Each must stay within twice the time
// of the job as generated.
#include <benchmark/benchmark.h>

#include <string>
#include <utility>

#include "bench/support/job_generator.h"
#include "files/pdf_report.h"
#include "takeoff/job.h"
#include "takeoff/results_table.h"

namespace {

using namespace sarvik;

// The process before any job is built, for comparison with its peak.
const std::size_t kStartRss = bench::peak_rss_bytes();

enum class Texts { AsGenerated, LongTexts, EveryTextLong };

// Lengthens the job's texts; the figures stay as they were.
void lengthen(bench::GeneratedJob& job, Texts texts) {
    if (texts == Texts::AsGenerated) {
        return;
    }
    std::string name;
    for (int i = 0; i < 2000; ++i) {
        name += "Word ";
    }
    job.settings.project_name = name;
    const std::string huge(2u << 20, 'T');
    const std::string more(2048, 'x');
    RowStore store;
    std::size_t i = 0;
    for (const RowStore::Entry& e : job.store) {
        RowRecord rec = e.second;
        if (texts == Texts::EveryTextLong) {
            rec.type = rec.type.str() + more;
            if (rec.tag) {
                rec.tag = rec.tag->str() + more;
            }
        } else if (i == 0) {
            rec.type = rec.type.str() + huge;
        } else if (i == 1) {
            rec.tag = huge;  // a group of its own
        }
        store.put(e.first, std::move(rec));
        ++i;
    }
    job.store = std::move(store);
}

void run(benchmark::State& state, Texts texts) {
    bench::GeneratedJob job = bench::generate_job(static_cast<std::size_t>(state.range(0)));
    lengthen(job, texts);
    auto priced = priced_job(job.store, job.schedule, job.settings);
    if (!priced) {
        state.SkipWithError(priced.error().c_str());
        return;
    }
    ReportInput in = report_input(std::make_shared<const PricedJob>(std::move(*priced)),
                                  job.settings.project_name, SARVIK_BENCH_RESOURCES, "www.sarvik.invalid");
    in.resource_dir = SARVIK_BENCH_RESOURCES;
    in.publisher_url = "www.sarvik.invalid";
    std::size_t rss_with_job = bench::peak_rss_bytes();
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
    constexpr double kMiB = 1024.0 * 1024.0;
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["pdf_MiB"] = static_cast<double>(bytes) / kMiB;
    state.counters["start_rss_MiB"] = static_cast<double>(kStartRss) / kMiB;
    state.counters["job_rss_MiB"] = static_cast<double>(rss_with_job) / kMiB;
    state.counters["peak_rss_MiB"] = static_cast<double>(bench::peak_rss_bytes()) / kMiB;
}

void BM_PdfReport(benchmark::State& state) {
    run(state, Texts::AsGenerated);
}
void BM_PdfReportLongTexts(benchmark::State& state) {
    run(state, Texts::LongTexts);
}
void BM_PdfReportEveryTextLong(benchmark::State& state) {
    run(state, Texts::EveryTextLong);
}

BENCHMARK(BM_PdfReport)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_PdfReportLongTexts)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();
BENCHMARK(BM_PdfReportEveryTextLong)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
