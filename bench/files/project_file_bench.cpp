// Load and save of a 10,000-item project: each should stay well under 100 ms, so opening or saving a
// large job never stalls the window.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "files/project_file.h"
#include "takeoff/commit.h"

namespace sarvik {
namespace {

constexpr int kItems = 10'000;

RowStore make_store() {
    struct Item {
        std::string_view type;
        std::vector<FormField> fields;
    };
    const std::vector<Item> items = {
        {"Straight Duct", {{"Width", "500"}, {"Height", "300"}, {"Length", "1200"}}},
        {"Elbow",
         {{"Width", "20"}, {"Height", "12.5"}, {"Radius", "6"}, {"Angle", "45"}, {"Vanes (Qty)", "2"}}},
        {"Offset", {{"Width", "400"}, {"Height", "200"}, {"L1", "300"}, {"L2", "500"}}},
        {"Reducer", {{"Width", "612.7"}, {"Height", "300"}, {"Length", "900"}}},
        {"Split Bend",
         {{"W1", "600"},
          {"H1", "400"},
          {"L1", "500"},
          {"W2", "400"},
          {"H2", "400"},
          {"L2", "300"},
          {"W3", "300"},
          {"H3", "400"},
          {"L3", "300"}}},
        {"End Cap", {{"Width", "333.3"}, {"Height", "1000"}}},
        {"Round Duct", {{"Diameter", "1219"}, {"Length", "1000"}}},
    };
    RowStore store;
    for (int i = 0; i < kItems; ++i) {
        const Item& item = items[static_cast<std::size_t>(i) % items.size()];
        auto record =
            commit_form(item.type, i % 3 == 0 ? "Inch" : "mm", "AHU-" + std::to_string(i % 12), item.fields);
        if (!record) {
            throw std::runtime_error(record.error());
        }
        store.put(make_row_id(), std::move(*record));
    }
    return store;
}

const JobSettings kSettings{"Tower B", "Medium Pressure", "mm", "15"};

void BM_LoadProject(benchmark::State& state) {
    const std::string text = project_text(make_store(), default_gauge_schedule(), kSettings);
    const GaugeSchedule current = default_gauge_schedule();
    for (auto _ : state) {
        auto job = read_project_text(text, current);
        if (!job) {
            state.SkipWithError(job.error().c_str());
            break;
        }
        benchmark::DoNotOptimize(job->table.rows.data());
    }
    state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_LoadProject)->Unit(benchmark::kMillisecond);

void BM_SaveProject(benchmark::State& state) {
    const RowStore store = make_store();
    const GaugeSchedule schedule = default_gauge_schedule();
    std::string dir_template = (std::filesystem::temp_directory_path() / "sarvik-bench-XXXXXX").string();
    if (mkdtemp(dir_template.data()) == nullptr) {
        state.SkipWithError("cannot create a temporary folder");
        return;
    }
    const std::filesystem::path dir = dir_template;
    for (auto _ : state) {
        auto saved = save_project_file(dir / "job.sarvik", store, schedule, kSettings);
        if (!saved) {
            state.SkipWithError(saved.error().c_str());
            break;
        }
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sarvik

BENCHMARK_MAIN();
