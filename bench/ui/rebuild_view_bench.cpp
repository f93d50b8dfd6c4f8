// The window on realistic jobs, on Qt's offscreen platform: the full rebuild as each keystroke in
// Factor % causes it (the table build, the model reset, the undo snapshot and the repaint of the visible
// rows), the edits that price the whole job again (a commit, a pick of the pressure class, an undo and
// its redo), and the load of a project file until its table shows, into a new window and over an open
// job.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTableView>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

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
BENCHMARK(BM_WindowRebuild)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// A window showing a generated job of `items`, its history started, as after a load.
std::unique_ptr<sarvik::SarvikApp> window_with_job(NoDialogs& dialogs, std::size_t items) {
    sarvik::AppOptions options;
    options.check_for_updates = false;
    auto app = std::make_unique<sarvik::SarvikApp>(dialogs, QStringList{"sarvik"}, options);
    app->show();
    app->row_data_storage = sarvik::bench::generate_job(items).store;
    app->update_all_rows();
    app->session.start_history_here();
    QCoreApplication::processEvents();
    return app;
}

void paint(sarvik::SarvikApp& app) {
    app.tree->viewport()->repaint();
    QCoreApplication::processEvents();
}

// Calculate with the form filled in: one item added, the job priced again and shown.
void BM_WindowCommit(benchmark::State& state) {
    NoDialogs dialogs;
    auto app = window_with_job(dialogs, static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        const char* values[] = {"500", "300", "1200"};
        for (std::size_t i = 0; i < app->entries.size() && i < 3; ++i) {
            app->entries[i].second->setText(values[i]);
        }
        state.ResumeTiming();
        if (!app->calculate()) {
            state.SkipWithError(dialogs.last_error.toStdString().c_str());
            break;
        }
        paint(*app);
    }
}
BENCHMARK(BM_WindowCommit)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// A pick of the other pressure class, each time the whole job priced in it.
void BM_WindowPressurePick(benchmark::State& state) {
    NoDialogs dialogs;
    auto app = window_with_job(dialogs, static_cast<std::size_t>(state.range(0)));
    int pick = 0;
    for (auto _ : state) {
        pick = 1 - pick;
        app->pressure_combo->setCurrentIndex(pick);
        app->pressure_combo->activated(pick);  // as a pick with the mouse or the keys ends
        paint(*app);
    }
}
BENCHMARK(BM_WindowPressurePick)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// Undo of a commit and its redo, each restoring and pricing the whole job (the time is for both).
void BM_WindowUndoRedo(benchmark::State& state) {
    NoDialogs dialogs;
    auto app = window_with_job(dialogs, static_cast<std::size_t>(state.range(0)));
    const char* values[] = {"500", "300", "1200"};
    for (std::size_t i = 0; i < app->entries.size() && i < 3; ++i) {
        app->entries[i].second->setText(values[i]);
    }
    app->calculate();
    for (auto _ : state) {
        app->undo();
        paint(*app);
        app->redo();
        paint(*app);
    }
}
BENCHMARK(BM_WindowUndoRedo)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// A temporary project file of a generated job, removed at the end.
class JobFile {
public:
    explicit JobFile(std::size_t items) {
        std::string dir_template = (std::filesystem::temp_directory_path() / "sarvik-bench-XXXXXX").string();
        if (mkdtemp(dir_template.data()) == nullptr) {
            return;
        }
        dir_ = dir_template;
        std::ofstream(dir_ / "job.sarvik", std::ios::binary) << sarvik::bench::generate_project_text(items);
    }
    ~JobFile() {
        if (!dir_.empty()) {
            std::filesystem::remove_all(dir_);
        }
    }
    JobFile(const JobFile&) = delete;
    JobFile& operator=(const JobFile&) = delete;
    // False, and the benchmark stopped, when the file could not be made.
    bool made(benchmark::State& state) const {
        if (dir_.empty()) {
            state.SkipWithError("cannot create a temporary folder");
        }
        return !dir_.empty();
    }
    QString path() const { return QString::fromStdString((dir_ / "job.sarvik").string()); }

private:
    std::filesystem::path dir_;
};

std::unique_ptr<sarvik::SarvikApp> shown_window(NoDialogs& dialogs) {
    sarvik::AppOptions options;
    options.check_for_updates = false;
    auto app = std::make_unique<sarvik::SarvikApp>(dialogs, QStringList{"sarvik"}, options);
    app->show();
    // Placed, laid out and painted, as it is when the command line's load starts 100 ms after start-up.
    QElapsedTimer shown;
    shown.start();
    while (shown.elapsed() < 100) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return app;
}

// Loads `path` into `app` and paints the table; false (the benchmark stopped) when the load failed.
bool load_and_paint(benchmark::State& state, sarvik::SarvikApp& app, NoDialogs& dialogs,
                    const QString& path) {
    if (!app.load_project_from_path(path, true)) {
        state.SkipWithError(dialogs.last_error.toStdString().c_str());
        return false;
    }
    app.tree->viewport()->repaint();
    QCoreApplication::processEvents();
    if (app.tree_model->rowCount() == 0) {
        state.SkipWithError("the loaded table is empty");
        return false;
    }
    return true;
}

// Resident memory of this process now, with the heap's free memory given back first, so that it counts
// what is held, not what the reading left free.
double resident_bytes() {
    malloc_trim(0);
    long pages = 0;
    long resident = 0;
    std::ifstream("/proc/self/statm") >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// The load as the command line starts it, after its start-up timer, into a window just opened: read,
// check, apply, rebuild, paint. Opening and closing the window are not timed. held_B_per_item is the
// resident memory the open job adds to the window, per item.
void BM_WindowLoad(benchmark::State& state) {
    JobFile file(static_cast<std::size_t>(state.range(0)));
    if (!file.made(state)) {
        return;
    }
    NoDialogs dialogs;
    double held = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto app = shown_window(dialogs);
        const double before = resident_bytes();
        state.ResumeTiming();
        bool loaded = load_and_paint(state, *app, dialogs, file.path());
        state.PauseTiming();
        held = resident_bytes() - before;
        app.reset();
        state.ResumeTiming();
        if (!loaded) {
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["held_B_per_item"] = held / static_cast<double>(state.range(0));
}
BENCHMARK(BM_WindowLoad)->Arg(10'000)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// Load Project over the same job already open: the job shown until now is replaced.
void BM_WindowReload(benchmark::State& state) {
    JobFile file(static_cast<std::size_t>(state.range(0)));
    if (!file.made(state)) {
        return;
    }
    NoDialogs dialogs;
    auto app = shown_window(dialogs);
    for (auto _ : state) {
        if (!load_and_paint(state, *app, dialogs, file.path())) {
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WindowReload)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
