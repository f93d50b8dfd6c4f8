// The core of the full rebuild: the grouped results table built from the record store, and the recount of
// the summary labels from its rows, for jobs of 10,000 and 100,000 items of every duct type in a few groups.
#include <benchmark/benchmark.h>

#include <string>

#include "model/duct.h"
#include "model/gauge.h"
#include "takeoff/results_table.h"

namespace {

// Deterministic mixed job: types in catalogue rotation, sizes over every gauge row (a share of them
// fractional, as inch input leaves them), five unit tags interleaved so groups gather from the whole store.
sarvik::RowStore make_store(int n) {
    static const char* const kTags[] = {"AHU-01", "AHU-02", "FCU-1", "EF-3", "General"};
    sarvik::RowStore store;
    for (int i = 0; i < n; ++i) {
        const sarvik::DuctType& t =
            sarvik::DUCT_TYPES[static_cast<std::size_t>(i) % sarvik::DUCT_TYPES.size()];
        sarvik::RowRecord r;
        r.type = std::string(t.name);
        for (std::size_t f = 0; f < t.fields.size(); ++f) {
            double v;
            if (t.fields[f] == "Angle") {
                v = 15.0 * (1 + i % 6);
            } else if (t.fields[f] == "Vanes (Qty)") {
                v = i % 4;
            } else {
                v = 100.0 + (i * 37 + static_cast<int>(f) * 211) % 3000;
                if (i % 3 == 0) {
                    v += 0.5 + 0.125 * static_cast<double>(f % 3);
                }
            }
            r.vals.push_back({std::string(t.fields[f]), v, false});
        }
        r.input_unit = i % 2 ? "mm" : "Inch";
        if (i % 11 != 0) {
            r.tag = kTags[(i / 3) % 5];
        }
        store.put(sarvik::make_row_id(), std::move(r));
    }
    return store;
}

void run_build(benchmark::State& state, const char* unit) {
    const sarvik::RowStore store = make_store(static_cast<int>(state.range(0)));
    const sarvik::GaugeSchedule schedule = sarvik::default_gauge_schedule();
    for (auto _ : state) {
        auto table = sarvik::build_results_table(store, schedule, "Low Pressure", unit, "15");
        if (!table.ok()) {
            state.SkipWithError(table.error().c_str());
            return;
        }
        benchmark::DoNotOptimize(table->rows.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_BuildResultsTable(benchmark::State& state) {
    run_build(state, "mm");
}
void BM_BuildResultsTableInch(benchmark::State& state) {
    run_build(state, "Inch");
}

void BM_CountTotals(benchmark::State& state) {
    const sarvik::RowStore store = make_store(static_cast<int>(state.range(0)));
    auto table =
        sarvik::build_results_table(store, sarvik::default_gauge_schedule(), "Low Pressure", "mm", "15");
    if (!table.ok()) {
        state.SkipWithError(table.error().c_str());
        return;
    }
    for (auto _ : state) {
        sarvik::Totals totals = sarvik::count_totals(table->rows);
        benchmark::DoNotOptimize(totals);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_BuildResultsTable)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildResultsTableInch)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountTotals)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
