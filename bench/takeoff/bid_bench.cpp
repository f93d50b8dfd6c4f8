// The bid as the window makes it after each change of a job with rates, beside the pricing of the job
// that comes before it: the items' figures as shown, every item's costs, the groups' and the job's sums.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>

#include "bench/support/job_generator.h"
#include "takeoff/bid.h"
#include "takeoff/job.h"

namespace {

const sarvik::bench::GeneratedJob& job_of(std::size_t items) {
    static std::size_t cached_items = 0;
    static sarvik::bench::GeneratedJob job;
    if (cached_items != items) {
        job = sarvik::bench::generate_job(items);
        cached_items = items;
    }
    return job;
}

sarvik::Rates example_rates() {
    std::ifstream in(SARVIK_BENCH_EXAMPLE_RATES, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    auto rates = sarvik::read_rates_text(text.str());
    return rates ? rates->rates() : sarvik::Rates{};
}

void BM_PriceJob(benchmark::State& state) {
    const auto& job = job_of(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto priced = sarvik::priced_job(job.store, job.schedule, job.settings);
        if (!priced) {
            state.SkipWithError(priced.error().c_str());
            return;
        }
        benchmark::DoNotOptimize(priced->item_count());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_PriceBid(benchmark::State& state) {
    const auto& job = job_of(static_cast<std::size_t>(state.range(0)));
    auto priced = sarvik::priced_job(job.store, job.schedule, job.settings);
    if (!priced) {
        state.SkipWithError(priced.error().c_str());
        return;
    }
    const sarvik::Rates rates = example_rates();
    for (auto _ : state) {
        const sarvik::Bid bid = sarvik::price_bid(*priced, rates);
        benchmark::DoNotOptimize(bid.total);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_PriceJob)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PriceBid)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
