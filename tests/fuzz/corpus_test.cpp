// Replays every checked-in fuzz input, the seeds, what fuzzing found and every crash input kept, through
// the same property checks the fuzz targets run, so the ordinary test run guards them deterministically.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "checks.h"
#include "support/temp_dir.h"

namespace sarvik::fuzz {
namespace {

namespace fs = std::filesystem;

struct Target {
    const char* name;
    std::function<std::string(std::string_view)> check;
};

void PrintTo(const Target& t, std::ostream* os) {
    *os << t.name;
}

class Corpus : public testing::TestWithParam<Target> {};

TEST_P(Corpus, EveryInputKeepsTheProperty) {
    const fs::path dir = fs::path(SARVIK_FUZZ_CORPUS) / GetParam().name;
    ASSERT_TRUE(fs::is_directory(dir)) << dir;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir)) {
        files.push_back(e.path());
    }
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty()) << dir;
    for (const fs::path& f : files) {
        EXPECT_EQ(GetParam().check(test::read_file(f)), "") << f.filename();
    }
}

INSTANTIATE_TEST_SUITE_P(Targets, Corpus,
                         testing::Values(Target{"json", check_json}, Target{"project", check_project},
                                         Target{"report", check_report}, Target{"rates", check_rates},
                                         Target{"import", check_import}, Target{"manifest", check_manifest},
                                         Target{"version_order", check_version_order},
                                         Target{"unpack", check_unpack}),
                         [](const testing::TestParamInfo<Target>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace sarvik::fuzz
