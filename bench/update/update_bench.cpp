// The download worker on a 200 MiB update served over HTTPS from 127.0.0.1: download, signature check and
// unpacking, with the growth of the process's peak resident memory, which must stay under 20 MB because
// every stage streams.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "support/https_server.h"
#include "support/minisign_tool.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"
#include "update/updater.h"

namespace {

namespace fs = std::filesystem;
using namespace sarvik::update;

constexpr std::uint64_t kArchiveBytes = 200ull << 20;
constexpr std::uint64_t kMemoryLimit = 20ull << 20;

// A field of /proc/self/status in bytes, or 0 when it cannot be read.
std::uint64_t status_bytes(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) {
            return std::stoull(line.substr(field.size() + 1)) * 1024;
        }
    }
    return 0;
}

// Lets VmHWM start again from the current resident size (Linux 4.0 and later).
bool reset_peak() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.close();
    return static_cast<bool>(clear);
}

struct Site {
    sarvik::test::TempDir dir;
    sarvik::test::MinisignKey key;
    std::unique_ptr<sarvik::test::HttpsServer> server;
    std::uint64_t archive_size = 0;

    Site() : key(sarvik::test::make_minisign_key(dir.path(), "publisher")) {
        const fs::path archive = dir / "update-1.0.7.zip";
        sarvik::test::write_large_zip(archive, kArchiveBytes, 50, "Sarvik.exe");
        sarvik::test::write_file(
            dir / "update-1.0.7.zip.minisig",
            sarvik::test::minisign_sign(
                archive, key, "version:1.0.7 platform:" + std::string(sarvik::update::kThisPlatform)));
        archive_size = fs::file_size(archive);
        server = std::make_unique<sarvik::test::HttpsServer>(dir.path());
    }
};

void BM_DownloadVerifyUnpack(benchmark::State& state) {
    static Site site;
    UpdateOptions options;
    options.public_key = site.key.public_key;
    options.current_version = "1.0.6";
    options.exe_name = "Sarvik.exe";
    options.http.ca_file = site.server->ca_file();

    std::uint64_t worst_growth = 0;
    std::uint64_t chunks = 0;
    bool peak_was_reset = true;
    for (auto _ : state) {
        state.PauseTiming();
        auto work = std::make_unique<sarvik::test::TempDir>();
        auto cwd = std::make_unique<sarvik::test::ScopedWorkingDir>(work->path());
        peak_was_reset = reset_peak() && peak_was_reset;
        const std::uint64_t before = peak_was_reset ? status_bytes("VmRSS") : status_bytes("VmHWM");
        state.ResumeTiming();

        const auto result = download_and_prepare(site.server->url("update-1.0.7.zip"), "1.0.7", work->path(),
                                                 options, [&](std::uint64_t, std::uint64_t) { ++chunks; });

        state.PauseTiming();
        const std::uint64_t peak = status_bytes("VmHWM");
        worst_growth = std::max(worst_growth, peak > before ? peak - before : 0);
        if (!result) {
            state.SkipWithError(result.error().c_str());
            break;
        }
        cwd.reset();
        work.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * site.archive_size));
    state.counters["archive_MiB"] = static_cast<double>(site.archive_size) / (1 << 20);
    state.counters["peak_rss_growth_MiB"] = static_cast<double>(worst_growth) / (1 << 20);
    state.counters["chunks_per_run"] =
        state.iterations() > 0 ? static_cast<double>(chunks) / static_cast<double>(state.iterations()) : 0;
    state.counters["peak_reset"] = peak_was_reset ? 1 : 0;
    if (worst_growth >= kMemoryLimit) {
        state.SkipWithError("peak resident memory grew by 20 MiB or more");
    }
}

BENCHMARK(BM_DownloadVerifyUnpack)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
        unsetenv(name);
    }
    if (auto init = global_init(); !init) {
        std::fprintf(stderr, "%s\n", init.error().c_str());
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
