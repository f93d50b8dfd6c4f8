#include "common/executable_dir.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace sarvik {
namespace {

namespace fs = std::filesystem;

// The test program is started by ctest in the build tree; from another working directory the answer
// stays the folder the build put it in.
TEST(ExecutableDir, IsTheProgramsFolderWhateverTheWorkingDirectory) {
    test::TempDir elsewhere;
    test::ScopedWorkingDir cwd(elsewhere.path());
    const auto dir = executable_dir();
    ASSERT_TRUE(dir) << dir.error();
    EXPECT_TRUE(dir->is_absolute());
    EXPECT_EQ(*dir, fs::canonical(SARVIK_TEST_PROGRAM_DIR));
    EXPECT_NE(*dir, fs::canonical(elsewhere.path()));
}

}  // namespace
}  // namespace sarvik
