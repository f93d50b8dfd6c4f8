// sarvik-cli as a user runs it, on generated realistic jobs: each iteration runs the real program in a
// child process, its output thrown away, and reads the child's wall time and peak resident memory (from
// wait4, the kernel's own count, not the allocator's). The plain Python script over the same job is the
// yardstick for the table's speed. Run from the build's bin folder, where sarvik-cli is:
//   bench/cli/cli_process_bench [--benchmark_filter=...]     (SARVIK_CLI names another sarvik-cli)
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace sarvik {
namespace {

namespace fs = std::filesystem;

fs::path program_folder() {
    return fs::read_symlink("/proc/self/exe").parent_path();
}

fs::path cli_path() {
    const char* named = std::getenv("SARVIK_CLI");
    return named != nullptr ? fs::path(named) : program_folder() / "sarvik-cli";
}

fs::path work_folder() {
    static const fs::path dir = [] {
        std::string t = (fs::temp_directory_path() / "sarvik-cli-bench-XXXXXX").string();
        if (mkdtemp(t.data()) == nullptr) {
            std::abort();
        }
        return fs::path(t);
    }();
    return dir;
}

struct Run {
    double seconds = 0;
    double peak_mib = 0;
    int status = -1;
};

// Runs argv with standard output and error to /dev/null and waits for it.
Run run_child(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) {
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t child = ::fork();
    if (child == 0) {
        int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    Run r;
    int status = 0;
    rusage usage{};
    if (child < 0 || ::wait4(child, &status, 0, &usage) != child) {
        return r;
    }
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.peak_mib = static_cast<double>(usage.ru_maxrss) / 1024.0;  // KiB on Linux
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// The generated job of `items` as a project file, written once per run of the benchmarks by make_job in a
// child process: the peak that wait4 reports for a child includes the memory of this process when it
// forked, so this process never holds a job itself.
const fs::path& job_file(std::size_t items) {
    static std::map<std::size_t, fs::path> files;
    auto it = files.find(items);
    if (it == files.end()) {
        fs::path p = work_folder() / ("job-" + std::to_string(items) + ".sarvik");
        if (run_child({(program_folder() / "make_job").string(), std::to_string(items), p.string()}).status !=
            0) {
            std::abort();
        }
        it = files.emplace(items, p).first;
    }
    return it->second;
}

// Times one command line per iteration; the peak is the largest of the iterations'.
void measure(benchmark::State& state, const std::vector<std::string>& argv) {
    double peak = 0;
    for (auto _ : state) {
        Run r = run_child(argv);
        if (r.status != 0) {
            state.SkipWithError(("exit status " + std::to_string(r.status) + " of " + argv[0]).c_str());
            return;
        }
        state.SetIterationTime(r.seconds);
        peak = std::max(peak, r.peak_mib);
    }
    state.counters["peak_MiB"] = peak;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

std::vector<std::string> cli(std::string command, std::size_t items, bool writes) {
    std::vector<std::string> argv = {cli_path().string(), std::move(command), job_file(items).string()};
    if (writes) {
        argv.push_back((work_folder() / ("out-" + argv[1])).string());
    }
    return argv;
}

void BM_Table(benchmark::State& state) {
    measure(state, cli("table", static_cast<std::size_t>(state.range(0)), false));
}
BENCHMARK(BM_Table)->Arg(100'000)->Arg(1'000'000)->UseManualTime()->Unit(benchmark::kMillisecond);

// The yardstick: the plain Python script doing the same table (bench/table_baseline.py).
void BM_TablePython(benchmark::State& state) {
    const fs::path script = fs::path(SARVIK_SOURCE_DIR) / "bench" / "table_baseline.py";
    measure(state, {"python3", script.string(), job_file(static_cast<std::size_t>(state.range(0))).string()});
}
BENCHMARK(BM_TablePython)->Arg(100'000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Resave(benchmark::State& state) {
    measure(state, cli("resave", static_cast<std::size_t>(state.range(0)), true));
}
BENCHMARK(BM_Resave)->Arg(100'000)->Arg(1'000'000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Csv(benchmark::State& state) {
    measure(state, cli("csv", static_cast<std::size_t>(state.range(0)), true));
}
BENCHMARK(BM_Csv)->Arg(100'000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Pdf(benchmark::State& state) {
    measure(state, cli("pdf", static_cast<std::size_t>(state.range(0)), true));
}
BENCHMARK(BM_Pdf)->Arg(100'000)->Arg(1'000'000)->Iterations(1)->UseManualTime()->Unit(
    benchmark::kMillisecond);

}  // namespace
}  // namespace sarvik

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(sarvik::work_folder());
    return 0;
}
