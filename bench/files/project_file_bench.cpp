// Project files on realistic jobs: the load (file text to store, schedule and settings), the load with
// the table it ends in, the save, and the memory a loaded and priced job holds per item.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/support/job_generator.h"
#include "files/project_file.h"
#include "takeoff/results_table.h"

namespace sarvik {
namespace {

const std::string& text_of(std::size_t items) {
    static std::size_t cached_items = 0;
    static std::string text;
    if (cached_items != items) {
        text = bench::generate_project_text(items);
        cached_items = items;
    }
    return text;
}

void BM_Load(benchmark::State& state) {
    const std::string& text = text_of(static_cast<std::size_t>(state.range(0)));
    const GaugeSchedule current = default_gauge_schedule();
    for (auto _ : state) {
        auto job = read_project_text(text, current);
        if (!job) {
            state.SkipWithError(job.error().c_str());
            break;
        }
        benchmark::DoNotOptimize(job->store.entries().data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_Load)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// The load with the table it ends in, as the window and sarvik-cli make it; false after reporting a failure.
bool load_and_price(benchmark::State& state, const std::string& text, const GaugeSchedule& current) {
    auto job = read_project_text(text, current);
    if (!job) {
        state.SkipWithError(job.error().c_str());
        return false;
    }
    auto table = price_job(job->store, job->schedule, job->settings);
    if (!table) {
        state.SkipWithError(table.error().c_str());
        return false;
    }
    benchmark::DoNotOptimize(table->rows.data());
    return true;
}

void BM_LoadAndBuild(benchmark::State& state) {
    const std::string& text = text_of(static_cast<std::size_t>(state.range(0)));
    const GaugeSchedule current = default_gauge_schedule();
    for (auto _ : state) {
        if (!load_and_price(state, text, current)) {
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadAndBuild)->Arg(1'000)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

void BM_Save(benchmark::State& state) {
    const bench::GeneratedJob job = bench::generate_job(static_cast<std::size_t>(state.range(0)));
    std::string dir_template = (std::filesystem::temp_directory_path() / "sarvik-bench-XXXXXX").string();
    if (mkdtemp(dir_template.data()) == nullptr) {
        state.SkipWithError("cannot create a temporary folder");
        return;
    }
    const std::filesystem::path dir = dir_template;
    for (auto _ : state) {
        auto saved = save_project_file(dir / "job.sarvik", job.store, job.schedule, job.settings);
        if (!saved) {
            state.SkipWithError(saved.error().c_str());
            break;
        }
    }
    std::filesystem::remove_all(dir);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Save)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// Bytes the allocator has handed out and not had back: what the objects alive now hold, whatever memory
// the process kept from earlier work.
std::size_t heap_in_use() {
    struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// What a loaded, priced job holds per item: the record store and the results table, after the file text
// and the load's own working memory are gone; and how far the process's peak grew for it.
void BM_MemoryPerItem(benchmark::State& state) {
    const auto items = static_cast<std::size_t>(state.range(0));
    std::string text = text_of(items);
    const GaugeSchedule current = default_gauge_schedule();
    double per_item = 0;
    double peak_per_item = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::size_t before = heap_in_use();
        std::size_t peak_before = bench::peak_rss_bytes();
        state.ResumeTiming();
        // The job and its table are kept until the reading below.
        auto job = read_project_text(text, current);
        if (!job) {
            state.SkipWithError(job.error().c_str());
            break;
        }
        auto table = price_job(job->store, job->schedule, job->settings);
        if (!table) {
            state.SkipWithError(table.error().c_str());
            break;
        }
        state.PauseTiming();
        per_item = static_cast<double>(heap_in_use() - before) / static_cast<double>(items);
        peak_per_item =
            static_cast<double>(bench::peak_rss_bytes() - peak_before) / static_cast<double>(items);
        state.ResumeTiming();
    }
    state.counters["held_B_per_item"] = per_item;
    state.counters["peak_growth_B_per_item"] = peak_per_item;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
// One iteration in a fresh process gives the cleanest figure: --benchmark_filter=MemoryPerItem
BENCHMARK(BM_MemoryPerItem)->Arg(100'000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sarvik

BENCHMARK_MAIN();
