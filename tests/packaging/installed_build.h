// The build installed by `cmake --install` into a fresh prefix, for the tests of what an installed Sarvik
// holds and does.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/run_process.h"
#include "support/temp_dir.h"

namespace sarvik::test {

class InstalledBuild : public testing::Test {
protected:
    void SetUp() override {
        ProcessResult r =
            run_process(SARVIK_CMAKE, {"--install", SARVIK_BUILD_DIR, "--prefix", prefix_.path().string()});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
    }

    std::filesystem::path at(const std::string& relative) const { return prefix_ / relative; }

    TempDir prefix_;
};

}  // namespace sarvik::test
