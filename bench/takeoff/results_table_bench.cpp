// The core of the full rebuild on realistic jobs: the grouped results table built from the record store
// (per item), the recount of the summary labels, the CSV text of the table, and the rows streamed as CSV
// without the table.
#include <benchmark/benchmark.h>

#include <ostream>
#include <streambuf>

#include "bench/support/job_generator.h"
#include "files/csv_export.h"
#include "takeoff/results_table.h"

namespace {

using sarvik::bench::GeneratedJob;

const GeneratedJob& job_of(std::size_t items) {
    static std::size_t cached_items = 0;
    static GeneratedJob job;
    if (cached_items != items) {
        job = sarvik::bench::generate_job(items);
        cached_items = items;
    }
    return job;
}

void run_build(benchmark::State& state, const char* unit) {
    const GeneratedJob& job = job_of(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto table = sarvik::build_results_table(job.store, job.schedule, job.settings.pressure, unit,
                                                 job.settings.wastage);
        if (!table.ok()) {
            state.SkipWithError(table.error().c_str());
            return;
        }
        benchmark::DoNotOptimize(table->rows.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_CoreBuild(benchmark::State& state) {
    run_build(state, "mm");
}
void BM_CoreBuildInch(benchmark::State& state) {
    run_build(state, "Inch");
}

// The rebuild as the window runs it on each change: written over the rows of an earlier table.
void BM_CoreRebuildInPlace(benchmark::State& state) {
    const GeneratedJob& job = job_of(static_cast<std::size_t>(state.range(0)));
    sarvik::ResultsTable table;
    for (auto _ : state) {
        auto built = sarvik::rebuild_results_table(table, job.store, job.schedule, job.settings.pressure,
                                                   "mm", job.settings.wastage);
        if (!built.ok()) {
            state.SkipWithError(built.error().c_str());
            return;
        }
        benchmark::DoNotOptimize(table.rows.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

sarvik::ResultsTable table_of(benchmark::State& state) {
    const GeneratedJob& job = job_of(static_cast<std::size_t>(state.range(0)));
    auto table = sarvik::build_results_table(job.store, job.schedule, job.settings.pressure,
                                             job.settings.unit, job.settings.wastage);
    if (!table.ok()) {
        state.SkipWithError(table.error().c_str());
        return {};
    }
    return std::move(*table);
}

void BM_CountTotals(benchmark::State& state) {
    const sarvik::ResultsTable table = table_of(state);
    for (auto _ : state) {
        sarvik::Totals totals = sarvik::count_totals(table.rows);
        benchmark::DoNotOptimize(totals);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_CsvText(benchmark::State& state) {
    const sarvik::ResultsTable table = table_of(state);
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string csv = sarvik::csv_text(table.rows);
        bytes = csv.size();
        benchmark::DoNotOptimize(csv.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

// Standard output as sarvik-cli has it, a 64 KiB buffer, with the bytes counted instead of written.
class CountingBuffer : public std::streambuf {
public:
    CountingBuffer() { setp(buffer_, buffer_ + sizeof buffer_); }
    std::size_t bytes() const { return bytes_ + static_cast<std::size_t>(pptr() - pbase()); }

protected:
    int_type overflow(int_type c) override {
        bytes_ += static_cast<std::size_t>(pptr() - pbase());
        setp(buffer_, buffer_ + sizeof buffer_);
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }

private:
    char buffer_[1 << 16];
    std::size_t bytes_ = 0;
};

// What `sarvik-cli table` does after the load: the rows produced one at a time and written as CSV to a
// stream, without the table.
void BM_CsvStream(benchmark::State& state) {
    const GeneratedJob& job = job_of(static_cast<std::size_t>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto rows = sarvik::ResultsRows::open(job.store, job.schedule, job.settings.pressure,
                                              job.settings.unit, job.settings.wastage);
        if (!rows.ok()) {
            state.SkipWithError(rows.error().c_str());
            return;
        }
        CountingBuffer buffer;
        std::ostream out(&buffer);
        sarvik::write_csv(*rows, out);
        bytes = buffer.bytes();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

}  // namespace

BENCHMARK(BM_CoreBuild)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoreRebuildInPlace)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoreBuildInch)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CountTotals)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CsvText)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CsvStream)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
