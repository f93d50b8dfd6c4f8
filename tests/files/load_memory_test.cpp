// A project load that runs out of memory at any point reports an error and throws nothing, and a save
// that does leaves the file and its folder as they were: every allocation is made to fail in turn.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <new>
#include <string>

#include "files/project_file.h"
#include "support/failing_allocations.h"
#include "support/temp_dir.h"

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
        test::fail_allocation(n);
        Result<LoadedJob> job = load_project_file(path, schedule);
        bool hit = test::allocation_failed();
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

TEST(ProjectSave, RunningOutOfMemoryAnywhereLeavesTheFileAndItsFolderAsTheyWere) {
    test::TempDir dir;
    test::write_file(dir / "job.sarvik", "the old project");
    auto job = read_project_text(R"j({"rows": {"id_a": {"type": "End Cap", "vals": {"Width": 500, )j"
                                 R"j("Height": 300}, "input_unit": "mm", "tag": "AHU-01"}}})j",
                                 default_gauge_schedule());
    ASSERT_TRUE(job.ok()) << job.error();
    const RowStore& store = job->store;
    const JobSettings& settings = job->settings;
    auto folder = [&] {
        std::map<std::string, std::string> files;
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
            files[e.path().filename().string()] = test::read_file(e.path());
        }
        return files;
    };
    const auto before = folder();
    for (long n = 0;; ++n) {
        test::fail_allocation(n);
        Result<void> saved = make_error("not run");
        try {
            saved = save_project_file(dir / "job.sarvik", store, default_gauge_schedule(), settings);
        } catch (const std::bad_alloc&) {
            // What the window or sarvik-cli reports; the file is the point here.
        }
        if (!test::allocation_failed()) {
            ASSERT_TRUE(saved.ok()) << saved.error();
            EXPECT_EQ(test::read_file(dir / "job.sarvik"),
                      project_text(store, default_gauge_schedule(), settings));
            break;
        }
        ASSERT_EQ(folder(), before) << "allocation " << n;
    }
}

}  // namespace
}  // namespace sarvik
