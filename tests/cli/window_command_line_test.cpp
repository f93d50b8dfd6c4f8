// The window program's --help and --version: answered on standard output with no display to open a
// window on, as any program answers them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sarvik/build_config.h"
#include "support/run_process.h"

namespace sarvik::test {
namespace {

// The window program started with no display of any kind and no platform chosen.
ProcessResult window_without_display(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"-u", "DISPLAY",         "-u",         "WAYLAND_DISPLAY",
                                     "-u", "QT_QPA_PLATFORM", SARVIK_WINDOW};
    argv.insert(argv.end(), args.begin(), args.end());
    return run_process("/usr/bin/env", argv);
}

TEST(WindowCommandLine, HelpAndVersionNeedNoDisplay) {
    for (const char* flag : {"--help", "-h"}) {
        ProcessResult r = window_without_display({flag});
        EXPECT_EQ(r.status, 0) << flag << ": " << r.err;
        EXPECT_TRUE(r.out.starts_with("usage: sarvik [PROJECT.sarvik]\n")) << r.out;
        EXPECT_NE(r.out.find("\n  -V, --version  print the version and exit\n"), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "") << flag;
    }
    for (const char* flag : {"--version", "-V"}) {
        ProcessResult r = window_without_display({flag, "ignored.sarvik"});
        EXPECT_EQ(r.status, 0) << flag << ": " << r.err;
        EXPECT_EQ(r.out, std::string("sarvik ") + build::kVersion + "\n");
        EXPECT_EQ(r.err, "") << flag;
    }
    // Anything else opens the window, which without a display cannot start: the answers above did not.
    ProcessResult window = window_without_display({"job.sarvik", "--version"});
    EXPECT_NE(window.status, 0);
    EXPECT_EQ(window.out, "");
}

}  // namespace
}  // namespace sarvik::test
