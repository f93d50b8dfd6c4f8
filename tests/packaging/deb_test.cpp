// The Debian package made by CPack from the install rules: every installed file under /usr, the control
// fields, and lintian without errors where lintian is installed.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include "packaging/packaging_files.h"
#include "sarvik/build_config.h"
#include "support/run_process.h"
#include "support/temp_dir.h"

namespace sarvik::test {
namespace {

namespace fs = std::filesystem;

TEST(DebianPackage, HoldsEveryInstalledFileAndPassesLintian) {
    TempDir out;
    ProcessResult made = run_process(
        SARVIK_CPACK, {"-G", "DEB", "--config", std::string(SARVIK_BUILD_DIR) + "/CPackConfig.cmake", "-B",
                       out.path().string()});
    ASSERT_EQ(made.status, 0) << made.out << made.err;
    const fs::path deb = out / (std::string("sarvik_") + build::kVersion + "_amd64.deb");
    ASSERT_TRUE(fs::exists(deb)) << made.out;

    ProcessResult contents = run_process(SARVIK_DPKG_DEB, {"--contents", deb.string()});
    ASSERT_EQ(contents.status, 0) << contents.err;
    std::set<std::string> paths;
    std::istringstream lines(contents.out);
    std::string line;
    while (std::getline(lines, line)) {
        // "-rw-r--r-- root/root 568 2026-01-01 00:00 ./usr/share/...", a link followed by " -> target"
        std::size_t at = line.find(" ./");
        if (at != std::string::npos) {
            std::string path = line.substr(at + 3);
            path = path.substr(0, path.find(" -> "));
            paths.insert(path);
            EXPECT_EQ(line.find(" root/root "), 10u) << line;  // after the ten mode letters
        }
    }
    for (const std::string& f : installed_files()) {
        EXPECT_EQ(paths.count("usr/" + f), 1u) << f;
    }

    ProcessResult info = run_process(SARVIK_DPKG_DEB, {"--info", deb.string()});
    ASSERT_EQ(info.status, 0) << info.err;
    for (const std::string& field :
         {std::string("\n Package: sarvik\n"), std::string("\n Version: ") + build::kVersion + "\n",
          std::string("\n Maintainer: "), std::string("\n Description: ")}) {
        EXPECT_NE(info.out.find(field), std::string::npos) << field << info.out;
    }
    const std::size_t depends = info.out.find("\n Depends: ");
    ASSERT_NE(depends, std::string::npos) << info.out;
    const std::string depends_line = info.out.substr(depends, info.out.find('\n', depends + 1) - depends);
    for (const char* package : {"libhpdf-2.3.0", "libcurl4", "fonts-liberation", "fonts-dejavu-core",
                                "fonts-droid-fallback", "fonts-nanum", "fonts-symbola", "qt6-qpa-plugins"}) {
        EXPECT_NE(depends_line.find(package), std::string::npos) << package << depends_line;
    }
    if (SARVIK_HAS_WINDOW) {
        EXPECT_NE(depends_line.find("libqt6widgets6"), std::string::npos) << depends_line;
    }

#ifdef SARVIK_LINTIAN
    ProcessResult lint = run_process(SARVIK_LINTIAN, {"--fail-on", "error", deb.string()});
    EXPECT_EQ(lint.status, 0) << lint.out << lint.err;
    EXPECT_EQ(lint.out.find("E: "), std::string::npos) << lint.out;
#else
    GTEST_SKIP() << "lintian is not installed";
#endif
}

}  // namespace
}  // namespace sarvik::test
