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

// An item the update lacks makes a step fail half-way: everything goes back and the old program starts.
TEST_F(WineInstall, AFailedStepPutsTheOldProgramBackAndStartsIt) {
    plan.items.push_back("missing.dat");
    test::write_file(dir / "update.bat", windows_install_script(plan));
    wine(dir, {"cmd", "/c", "update.bat"}, 90, false);

    ASSERT_TRUE(wait_until([&] { return fs::exists(dir / "started.txt"); }, 300)) << "no program was started";
    EXPECT_EQ(test::read_file(dir / "started.txt"), std::string(kRecoveryFileName));
    EXPECT_EQ(test::read_file(dir / "Sarvik.exe"), stand_in + "OLD");
    EXPECT_EQ(test::read_file(dir / "_internal/old.dat"), "old");
    EXPECT_FALSE(fs::exists(dir / "_internal/sub"));
    EXPECT_EQ(test::read_file(dir / "temp_update/Sarvik.exe"), stand_in + "NEW");
    EXPECT_EQ(test::read_file(dir / "temp_update/_internal/sub/new.dat"), "new");
    EXPECT_FALSE(fs::exists(dir / "update_old"));
    EXPECT_FALSE(fs::exists(dir / "update.bat"));
    EXPECT_EQ(test::read_file(dir / "job.sarvik"), "the user's own file");
}

}  // namespace
}  // namespace sarvik::update
