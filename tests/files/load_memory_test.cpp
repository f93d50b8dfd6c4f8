// A project load that runs out of memory at any point reports an error and throws nothing: every
// allocation of the load is made to fail in turn.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "files/project_file.h"
#include "support/temp_dir.h"

namespace {

// Counts down allocations while armed; the one that reaches zero fails as a full memory would.
std::atomic<long> g_allocations_left{-1};

void* allocate(std::size_t size) {
    if (g_allocations_left.load() >= 0 && g_allocations_left.fetch_sub(1) == 0) {
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
    return allocate(size);
}
void* operator new[](std::size_t size) {
    return allocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace sarvik {
namespace {

TEST(ProjectLoad, RunningOutOfMemoryAnywhereIsAnError) {
    test::TempDir dir;
    test::write_file(
        dir / "job.sarvik",
        R"j({"rows": {"id_a": {"type": "Elbow", "vals": {"Width": 500, "Height": 300, )j"
        R"j("Radius": 150, "Angle": 90, "Vanes (Qty)": 2}, "input_unit": "mm", "tag": "AHU-01"}, )j"
        R"j("id_b": {"type": "Round Duct", "vals": {"Diameter": 9007199254740993, "Length": 1000.5}}}, )j"
        R"j("settings": {"project_name": "P", "pressure": "Low Pressure", "unit": "mm", )j"
        R"j("wastage": 15}})j");
    const GaugeSchedule schedule = default_gauge_schedule();
    const std::filesystem::path path = dir / "job.sarvik";
    int failures = 0;
    for (long n = 0;; ++n) {
        g_allocations_left = n;
        Result<LoadedJob> job = load_project_file(path, schedule);
        bool hit = g_allocations_left.load() < 0;
        g_allocations_left = -1;
        if (!hit) {
            // The load made fewer than n allocations, so none failed: it must have succeeded.
            ASSERT_TRUE(job.ok()) << job.error();
            EXPECT_EQ(job->store.size(), 2u);
            break;
        }
        ASSERT_FALSE(job.ok()) << "allocation " << n << " failed, yet the load reported success";
        EXPECT_NE(job.error().find("the memory ran out"), std::string::npos)
            << "allocation " << n << ": " << job.error();
        ++failures;
    }
    EXPECT_GT(failures, 50);
}

}  // namespace
}  // namespace sarvik
