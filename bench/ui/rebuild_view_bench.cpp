// The full rebuild as each keystroke in Factor % causes it: the core table build plus the model reset and
// the repaint of the visible rows, on Qt's offscreen platform, for jobs of 10,000 and 100,000 items.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTableView>

#include "model/duct.h"
#include "takeoff/results_table.h"
#include "ui/dialogs.h"
#include "ui/gauge_data.h"
#include "ui/sarvik_app.h"

namespace {

class NoDialogs final : public sarvik::Dialogs {
public:
    void information(QWidget*, const QString&, const QString&) override {}
    void error(QWidget*, const QString&, const QString&) override {}
    bool question(QWidget*, const QString&, const QString&) override { return false; }
    std::optional<QString> save_file(QWidget*, const sarvik::FileDialogSpec&) override { return {}; }
    std::optional<QString> open_file(QWidget*, const sarvik::FileDialogSpec&) override { return {}; }
};

sarvik::RowStore make_store(int n) {
    sarvik::RowStore store;
    const char* tags[] = {"AHU-01", "AHU-02", "FCU-1", "EF-3"};
    for (int i = 0; i < n; ++i) {
        const sarvik::DuctType& t =
            sarvik::DUCT_TYPES[static_cast<std::size_t>(i) % sarvik::DUCT_TYPES.size()];
        sarvik::RowRecord r;
        r.type = std::string(t.name);
        for (std::size_t f = 0; f < t.fields.size(); ++f) {
            double v = t.fields[f] == "Angle" ? 90.0 : 100.0 + (i * 7 + static_cast<int>(f) * 13) % 1500;
            r.vals.push_back({std::string(t.fields[f]), v, false});
        }
        r.input_unit = "mm";
        r.tag = tags[i % 4];
        store.put(sarvik::make_row_id(), std::move(r));
    }
    return store;
}

void BM_CoreTableBuild(benchmark::State& state) {
    sarvik::RowStore store = make_store(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        auto table = sarvik::build_results_table(store, sarvik::GAUGE_DATA, "Low Pressure", "mm", "15");
        benchmark::DoNotOptimize(table);
    }
}

void BM_RebuildWithView(benchmark::State& state) {
    NoDialogs dialogs;
    sarvik::AppOptions options;
    options.check_for_updates = false;
    sarvik::SarvikApp app(dialogs, {"sarvik"}, options);
    app.show();
    app.row_data_storage = make_store(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        app.update_all_rows();
        app.tree->viewport()->repaint();
        QCoreApplication::processEvents();
    }
}

}  // namespace

BENCHMARK(BM_CoreTableBuild)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildWithView)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
