#include "common/resource_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace sarvik::test {
namespace {

namespace fs = std::filesystem;

// Each case lays out files under a prefix holding bin/ (the executable's folder) and work/ (the working
// directory), and names the folder the search must pick.
struct Layout {
    const char* name;
    std::vector<std::string> files;
    std::string expected;  // relative to the prefix
};

class ResourceDirSearch : public testing::TestWithParam<Layout> {};

TEST_P(ResourceDirSearch, PicksTheFirstFolderThatHoldsResources) {
    TempDir prefix;
    fs::create_directories(prefix / "bin");
    fs::create_directories(prefix / "work");
    for (const std::string& f : GetParam().files) {
        write_file(prefix / f, "x");
    }
    EXPECT_EQ(find_resource_dir(prefix / "bin", prefix / "work"),
              (prefix / GetParam().expected).lexically_normal());
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ResourceDirSearch,
    testing::Values(
        Layout{"Installed", {"share/sarvik/images/Elbow.png", "share/sarvik/logo.png"}, "share/sarvik"},
        Layout{"InstalledLogoOnly", {"share/sarvik/logo.png"}, "share/sarvik"},
        Layout{"InstalledBeatsBeside", {"share/sarvik/logo.png", "bin/logo.png"}, "share/sarvik"},
        Layout{"BuildTree", {"bin/images/Elbow.png", "bin/logo.png"}, "bin"},
        Layout{
            "WindowsPackage", {"bin/_internal/images/Elbow.png", "bin/_internal/logo.png"}, "bin/_internal"},
        Layout{"WindowsPackageBeatsBeside", {"bin/_internal/logo.png", "bin/logo.png"}, "bin/_internal"},
        Layout{"OtherShareFolderIgnored", {"share/other/logo.png", "work/logo.png"}, "work"},
        Layout{"WorkingDirectory", {"work/logo.png"}, "work"}, Layout{"NothingAnywhere", {}, "work"}),
    [](const testing::TestParamInfo<Layout>& p) { return std::string(p.param.name); });

TEST(ResourceDir, WithoutAnExecutableFolderIsTheWorkingDirectory) {
    TempDir work;
    write_file(work / "logo.png", "x");
    EXPECT_EQ(find_resource_dir({}, work.path()), work.path());
}

// The running test program lives in the build tree, where the build copies the resources beside the
// executables; from any working directory the search finds that folder.
TEST(ResourceDir, TheBuildTreeIsFoundFromElsewhere) {
    TempDir elsewhere;
    ScopedWorkingDir cwd(elsewhere.path());
    const fs::path found = find_resource_dir();
    EXPECT_TRUE(fs::exists(found / "images" / "Straight Duct.png")) << found;
    EXPECT_TRUE(fs::exists(found / "logo.png")) << found;
}

}  // namespace
}  // namespace sarvik::test
