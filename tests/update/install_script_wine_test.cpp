// The Windows install script run for real by wine's cmd in a folder whose path holds %, spaces, &, !, ^
// and parentheses, against a stand-in Windows program (still running when the script starts).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <chrono>
#include <functional>
#include <thread>

#include "support/temp_dir.h"
#include "update/install_script.h"
#include "update/recovery.h"

extern char** environ;

namespace sarvik::update {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

bool wait_until(const std::function<bool()>& done, int tenths) {
    for (int i = 0; i < tenths; ++i) {
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return done();
}

// wine with a prefix of the build's own, without its crash dialog or add-on installers, always bounded.
class Wine : public testing::Test {
protected:
    void SetUp() override {
        if (std::string(SARVIK_TEST_WINE).empty() || std::string(SARVIK_TEST_STAND_IN_EXE).empty()) {
            GTEST_SKIP() << "wine or a Windows cross compiler is not installed";
        }
        fs::create_directories(SARVIK_TEST_WINE_PREFIX);
        setenv("WINEPREFIX", SARVIK_TEST_WINE_PREFIX, 1);
        setenv("WINEDEBUG", "-all", 1);
        setenv("WINEDLLOVERRIDES", "mscoree,mshtml=;winedbg.exe=d", 1);
    }

    // Runs `wine args...` in dir, at most `seconds` long; returns at once when background is true.
    pid_t wine(const fs::path& dir, std::vector<std::string> args, int seconds, bool background) {
        std::vector<std::string> all = {"timeout", std::to_string(seconds), SARVIK_TEST_WINE};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all) {
            argv.push_back(a.data());
        }
        argv.push_back(nullptr);
        test::ScopedWorkingDir cwd(dir);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        pid_t pid = -1;
        const int rc = posix_spawnp(&pid, "timeout", &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0) {
            return -1;
        }
        if (!background) {
            while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        return pid;
    }
};

// The program folder as the download worker leaves it, in a path holding %, spaces, &, !, ^ and parentheses;
// old and new program are the same stand-in, told apart by trailing bytes, which Windows ignores.
class WineInstall : public Wine {
protected:
    void SetUp() override {
        Wine::SetUp();
        if (IsSkipped()) {
            return;
        }
        stand_in = test::read_file(SARVIK_TEST_STAND_IN_EXE);
        fs::create_directories(dir / "temp_update/_internal/sub");
        test::write_file(dir / "Sarvik.exe", stand_in + "OLD");
        test::write_file(dir / "_internal/old.dat", "old");
        test::write_file(dir / "job.sarvik", "the user's own file");
        test::write_file(dir / "update.zip", "archive");
        test::write_file(dir / "temp_update/Sarvik.exe", stand_in + "NEW");
        test::write_file(dir / "temp_update/_internal/sub/new.dat", "new");
        test::write_file(dir / std::string(kRecoveryFileName), "{}");
        plan.exe_name = "Sarvik.exe";
        plan.items = {"Sarvik.exe", "_internal"};
        plan.folders = {"_internal"};
        plan.recovery_name = std::string(kRecoveryFileName);
    }

    TempDir base;
    fs::path dir = base / "Program Files (x86)" / "100% Sarvik & co! ^";
    std::string stand_in;
    InstallPlan plan;
};

TEST_F(WineInstall, TheBatchScriptWaitsThenReplacesAndStartsTheNewProgram) {
    test::write_file(dir / "update.bat", windows_install_script(plan));
    // The old program runs for four seconds more once it has started.
    const pid_t old_program = wine(dir, {"Sarvik.exe", "--sleep", "4000"}, 90, true);
    ASSERT_GT(old_program, 0);
    ASSERT_TRUE(wait_until([&] { return fs::exists(dir / "running.txt"); }, 600))
        << "the stand-in did not start";
    const auto started = std::chrono::steady_clock::now();
    wine(dir, {"cmd", "/c", "update.bat"}, 90, false);
    const auto waited = std::chrono::steady_clock::now() - started;
    while (waitpid(old_program, nullptr, 0) < 0 && errno == EINTR) {
    }

    ASSERT_TRUE(wait_until([&] { return fs::exists(dir / "started.txt"); }, 300)) << "no program was started";
    EXPECT_GT(waited, std::chrono::seconds(2)) << "the script did not wait for the old program";
    EXPECT_EQ(test::read_file(dir / "started.txt"), std::string(kRecoveryFileName));
    EXPECT_EQ(test::read_file(dir / "Sarvik.exe"), stand_in + "NEW");
    EXPECT_EQ(test::read_file(dir / "_internal/sub/new.dat"), "new");
    EXPECT_FALSE(fs::exists(dir / "_internal/old.dat"));
    for (const char* gone : {"temp_update", "update_old", "update.zip", "update.bat"}) {
        EXPECT_FALSE(fs::exists(dir / gone)) << gone;
    }
    EXPECT_EQ(test::read_file(dir / "job.sarvik"), "the user's own file");
}

// A sarvik-cli.exe still running when the script replaces the files cannot be replaced: the script puts
// everything back, folder and executable included, and starts the old program with the job and the reason.
TEST_F(WineInstall, AFailedStepPutsTheOldProgramBackAndStartsIt) {
    plan.items = {"Sarvik.exe", "_internal", "sarvik-cli.exe"};
    test::write_file(dir / "sarvik-cli.exe", stand_in + "CLI OLD");
    test::write_file(dir / "temp_update/sarvik-cli.exe", stand_in + "CLI NEW");
    test::write_file(dir / "update.bat", windows_install_script(plan));
    const pid_t cli = wine(dir, {"sarvik-cli.exe", "--sleep", "30000"}, 60, true);
    ASSERT_GT(cli, 0);
    ASSERT_TRUE(wait_until([&] { return fs::exists(dir / "running.txt"); }, 600))
        << "the stand-in did not start";
    wine(dir, {"cmd", "/c", "update.bat"}, 90, false);
    kill(cli, SIGTERM);
    while (waitpid(cli, nullptr, 0) < 0 && errno == EINTR) {
    }

    ASSERT_TRUE(wait_until([&] { return fs::exists(dir / "started.txt"); }, 300)) << "no program was started";
    EXPECT_EQ(test::read_file(dir / "started.txt"), std::string(kRecoveryFileName) + " " +
                                                        std::string(kNotInstalledOption) +
                                                        std::string(kNotInstalledFailed));
    EXPECT_EQ(test::read_file(dir / "Sarvik.exe"), stand_in + "OLD");
    EXPECT_EQ(test::read_file(dir / "sarvik-cli.exe"), stand_in + "CLI OLD");
    EXPECT_EQ(test::read_file(dir / "_internal/old.dat"), "old");
    EXPECT_FALSE(fs::exists(dir / "_internal/sub"));
    EXPECT_EQ(test::read_file(dir / "temp_update/_internal/sub/new.dat"), "new");
    EXPECT_FALSE(fs::exists(dir / "update_old"));
    EXPECT_FALSE(fs::exists(dir / "update.bat"));
    EXPECT_EQ(test::read_file(dir / "job.sarvik"), "the user's own file");
}

// Two windows of the old program are open and only one ends: the script changes nothing and starts the
// old program again with the job and the reason.
TEST_F(WineInstall, WhileAnotherWindowStaysOpenNothingChangesAndTheOldProgramStartsWithTheJob) {
    plan.wait_tries = 3;
    test::write_file(dir / "update.bat", windows_install_script(plan));
    const pid_t first = wine(dir, {"Sarvik.exe", "--sleep", "1000"}, 60, true);
    const pid_t second = wine(dir, {"Sarvik.exe", "--sleep", "30000"}, 60, true);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    ASSERT_TRUE(wait_until([&] { return fs::exists(dir / "running.txt"); }, 600))
        << "the stand-in did not start";
    while (waitpid(first, nullptr, 0) < 0 && errno == EINTR) {
    }
    wine(dir, {"cmd", "/c", "update.bat"}, 90, false);
    kill(second, SIGTERM);
    while (waitpid(second, nullptr, 0) < 0 && errno == EINTR) {
    }

    ASSERT_TRUE(wait_until([&] { return fs::exists(dir / "started.txt"); }, 300)) << "no program was started";
    EXPECT_EQ(test::read_file(dir / "started.txt"), std::string(kRecoveryFileName) + " " +
                                                        std::string(kNotInstalledOption) +
                                                        std::string(kNotInstalledBusy));
    EXPECT_EQ(test::read_file(dir / "Sarvik.exe"), stand_in + "OLD");
    EXPECT_EQ(test::read_file(dir / "_internal/old.dat"), "old");
    EXPECT_EQ(test::read_file(dir / "temp_update/Sarvik.exe"), stand_in + "NEW");
    EXPECT_EQ(test::read_file(dir / std::string(kRecoveryFileName)), "{}");
    for (const std::string& gone :
         {std::string("update_old"), std::string(kProbeFileName), std::string("update.bat")}) {
        EXPECT_FALSE(fs::exists(dir / gone)) << gone;
    }
}

// The script cut short after each of its lines, as by a power cut: after every line but the renames of
// "_internal", the folder holds a whole program, old or new, each with its own "_internal"; and the next
// start's look at the folder finishes the install, or undoes it where nothing was replaced yet.
TEST_F(WineInstall, CutAfterAnyLineTheFolderHoldsAProgramAndARerunFinishes) {
    plan.items = {"Sarvik.exe", "_internal", "sarvik-cli.exe"};
    const std::string script = windows_install_script(plan);
    std::vector<std::string> lines;
    for (std::size_t at = 0; at <= script.size();) {
        const std::size_t end = std::min(script.find("\r\n", at), script.size());
        lines.push_back(script.substr(at, end - at));
        at = end + 2;
    }
    const auto setup = [&](const fs::path& where) {
        fs::create_directories(where / "temp_update/_internal");
        test::write_file(where / "Sarvik.exe", stand_in + "OLD");
        test::write_file(where / "sarvik-cli.exe", "cli OLD");
        test::write_file(where / "_internal/version.dat", "OLD");
        test::write_file(where / "update.zip", "archive");
        test::write_file(where / "temp_update/Sarvik.exe", stand_in + "NEW");
        test::write_file(where / "temp_update/sarvik-cli.exe", "cli NEW");
        test::write_file(where / "temp_update/_internal/version.dat", "NEW");
    };
    // "OLD" or "NEW" when the executable and its "_internal" are of one version, else what is wrong.
    const auto program_in = [&](const fs::path& where) -> std::string {
        if (!fs::is_regular_file(where / "Sarvik.exe")) {
            return "no Sarvik.exe";
        }
        if (!fs::is_regular_file(where / "_internal/version.dat")) {
            return "no _internal";
        }
        const std::string exe = test::read_file(where / "Sarvik.exe");
        const std::string exe_version = exe.substr(exe.size() - 3);
        const std::string internal_version = test::read_file(where / "_internal/version.dat");
        return exe_version == internal_version
                   ? exe_version
                   : exe_version + " Sarvik.exe with " + internal_version + " _internal";
    };
    int cuts = 0;
    int resumed = 0;
    for (std::size_t n = 1; n < lines.size(); ++n) {
        const std::string& last = lines[n - 1];
        if (last.find_first_not_of(' ') == std::string::npos) {
            continue;  // an empty line does nothing
        }
        SCOPED_TRACE("cut after line " + std::to_string(n) + ":" + last);
        const fs::path where = base / ("cut " + std::to_string(n));
        setup(where);
        std::string cut;
        for (std::size_t i = 0; i < n; ++i) {
            cut += lines[i] + "\r\n";
        }
        test::write_file(where / "update.bat", cut);
        wine(where, {"cmd", "/c", "update.bat"}, 60, false);
        ++cuts;
        const std::string state = program_in(where);
        const bool between_renames =
            last.find("move \"_internal\" \"update_old\\_internal\"") != std::string::npos ||
            last.find("move \"temp_update\\_internal\" \"_internal\"") != std::string::npos;
        if (!between_renames) {
            EXPECT_TRUE(state == "OLD" || state == "NEW") << state;
        }
        // The next start of the program finds what the cut left and finishes it, by itself or by the
        // script for what is left to do.
        const auto found = check_interrupted_install(where, "Sarvik.exe", std::chrono::seconds(0));
        ASSERT_TRUE(found) << found.error();
        if (found->state == Interrupted::Resume) {
            test::write_file(where / "update.bat", windows_install_script(found->plan));
            wine(where, {"cmd", "/c", "update.bat"}, 60, false);
            ++resumed;
        }
        const std::string after = program_in(where);
        if (found->state == Interrupted::Undone) {
            EXPECT_EQ(after, "OLD");
        } else if (found->state != Interrupted::None) {
            EXPECT_EQ(after, "NEW");
            EXPECT_EQ(test::read_file(where / "sarvik-cli.exe"), "cli NEW");
        } else {
            EXPECT_TRUE(after == state) << after;
        }
        EXPECT_FALSE(fs::exists(where / "update_old"));
        if (after == "NEW") {
            EXPECT_FALSE(fs::exists(where / "temp_update"));
        }
    }
    EXPECT_GT(resumed, 3);
    EXPECT_GT(cuts, 40);
}

}  // namespace
}  // namespace sarvik::update
