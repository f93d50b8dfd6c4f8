// The window on realistic jobs, on Qt's offscreen platform: the full rebuild as each keystroke in
// Factor % causes it (the table build, the model reset and the repaint of the visible rows), and the load
// of a project file until its table shows.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <QTableView>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "bench/support/job_generator.h"
#include "takeoff/results_table.h"
#include "ui/dialogs.h"
#include "ui/gauge_data.h"
#include "ui/results_model.h"
#include "ui/sarvik_app.h"

namespace {

class NoDialogs final : public sarvik::Dialogs {
public:
    void information(QWidget*, const QString&, const QString&) override {}
    void error(QWidget*, const QString&, const QString& text) override { last_error = text; }
    bool question(QWidget*, const QString&, const QString&) override { return false; }
    std::optional<QString> save_file(QWidget*, const sarvik::FileDialogSpec&) override { return {}; }
    std::optional<QString> open_file(QWidget*, const sarvik::FileDialogSpec&) override { return {}; }
    QString last_error;
};

void BM_WindowRebuild(benchmark::State& state) {
    NoDialogs dialogs;
    sarvik::AppOptions options;
    options.check_for_updates = false;
    sarvik::SarvikApp app(dialogs, {"sarvik"}, options);
    app.show();
    app.row_data_storage = sarvik::bench::generate_job(static_cast<std::size_t>(state.range(0))).store;
    for (auto _ : state) {
        app.update_all_rows();
        app.tree->viewport()->repaint();
        QCoreApplication::processEvents();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WindowRebuild)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

// The load as the command line starts it, after its start-up timer: read, check, apply, rebuild, paint.
void BM_WindowLoad(benchmark::State& state) {
    std::string dir_template = (std::filesystem::temp_directory_path() / "sarvik-bench-XXXXXX").string();
    if (mkdtemp(dir_template.data()) == nullptr) {
        state.SkipWithError("cannot create a temporary folder");
        return;
    }
    const std::filesystem::path dir = dir_template;
    const std::filesystem::path file = dir / "job.sarvik";
    std::ofstream(file, std::ios::binary)
        << sarvik::bench::generate_project_text(static_cast<std::size_t>(state.range(0)));
    NoDialogs dialogs;
    sarvik::AppOptions options;
    options.check_for_updates = false;
    sarvik::SarvikApp app(dialogs, {"sarvik"}, options);
    app.show();
    QCoreApplication::processEvents();
    const QString path = QString::fromStdString(file.string());
    for (auto _ : state) {
        if (!app.load_project_from_path(path, true)) {
            state.SkipWithError(dialogs.last_error.toStdString().c_str());
            break;
        }
        app.tree->viewport()->repaint();
        QCoreApplication::processEvents();
    }
    if (app.tree_model->rows().empty()) {
        state.SkipWithError("the loaded table is empty");
    }
    std::filesystem::remove_all(dir);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WindowLoad)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
