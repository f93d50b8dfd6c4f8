// What undo costs on every change of a large job: the snapshot taken after each rebuild, when nothing
// changed (a comparison) and after one commit (a comparison and a copy of the store), beside the full
// rebuild the same change already pays for.
#include <benchmark/benchmark.h>

#include <string>

#include "bench/support/job_generator.h"
#include "model/gauge.h"
#include "takeoff/job_history.h"
#include "takeoff/results_table.h"

namespace {

sarvik::RowStore make_job(int n) {
    return sarvik::bench::generate_job(static_cast<std::size_t>(n)).store;
}

void BM_SnapshotUnchanged(benchmark::State& state) {
    sarvik::RowStore store = make_job(static_cast<int>(state.range(0)));
    sarvik::GaugeSchedule schedule = sarvik::default_gauge_schedule();
    sarvik::JobState base = sarvik::snapshot_job(store, schedule, "Job", "Low Pressure", "mm", "15", nullptr);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            sarvik::snapshot_job(store, schedule, "Job", "Low Pressure", "mm", "16", &base));
    }
}

void BM_SnapshotAfterACommit(benchmark::State& state) {
    sarvik::RowStore store = make_job(static_cast<int>(state.range(0)));
    sarvik::GaugeSchedule schedule = sarvik::default_gauge_schedule();
    sarvik::JobState base = sarvik::snapshot_job(store, schedule, "Job", "Low Pressure", "mm", "15", nullptr);
    sarvik::RowRecord last = store.entries().back().second;
    last.vals[0].value += 1;
    store.put(store.entries().back().first, last);  // the last record differs: the whole store is compared
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            sarvik::snapshot_job(store, schedule, "Job", "Low Pressure", "mm", "15", &base));
    }
}

void BM_RebuildForComparison(benchmark::State& state) {
    sarvik::RowStore store = make_job(static_cast<int>(state.range(0)));
    sarvik::GaugeSchedule schedule = sarvik::default_gauge_schedule();
    for (auto _ : state) {
        benchmark::DoNotOptimize(sarvik::build_results_table(store, schedule, "Low Pressure", "mm", "15"));
    }
}

BENCHMARK(BM_SnapshotUnchanged)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnapshotAfterACommit)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildForComparison)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
