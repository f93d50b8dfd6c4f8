#include "update/install_script.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "support/temp_dir.h"

extern char** environ;

namespace sarvik::update {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

InstallPlan plan_for(std::vector<std::string> items, std::string exe = "Sarvik.exe") {
    InstallPlan plan;
    plan.exe_name = std::move(exe);
    plan.items = std::move(items);
    for (const std::string& item : plan.items) {
        if (item == "_internal") {
            plan.folders.push_back(item);
        }
    }
    plan.recovery_name = std::string(kRecoveryFileName);
    return plan;
}

// Each needle must be found after the one before it.
void expect_in_order(const std::string& text, const std::vector<std::string>& needles) {
    std::size_t at = 0;
    for (const std::string& needle : needles) {
        const std::size_t found = text.find(needle, at);
        ASSERT_NE(found, std::string::npos) << "missing after offset " << at << ": " << needle;
        at = found + needle.size();
    }
}

TEST(InstallScript, WindowsScriptStagesTheReplacement) {
    const std::string text =
        windows_install_script(plan_for({"100% (a&b)!^.dat", "Sarvik.exe", "_internal"}));
    // Layout: an empty first line, CR LF line ends, every line indented by twelve spaces, no final end.
    ASSERT_EQ(text.rfind("\r\n            @echo off\r\n", 0), 0u);
    EXPECT_EQ(text.substr(text.size() - 14), "\r\n            ");
    for (std::size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + 1)) {
        ASSERT_EQ(text[at - 1], '\r') << "bare line end at " << at;
    }
    const std::string i = "\r\n            ";
    expect_in_order(
        text,
        {
            // The wait: the running executable cannot be replaced, here by a copy of itself.
            i + ":wait",
            i + "copy /y \"Sarvik.exe\" \"update-probe.tmp\" >nul",
            i + "if exist \"update-probe.tmp\" move /y \"update-probe.tmp\" \"Sarvik.exe\" >nul 2>&1",
            i + "if not exist \"update-probe.tmp\" goto ended",
            i + "if %tries% geq 60 goto busy",
            i + "ping -n 2 127.0.0.1 >nul",
            i + ":ended",
            // Copies of the old files, a % doubled so it stays a plain character.
            i + "if exist \"temp_update\\100%% (a&b)!^.dat\" if exist \"100%% (a&b)!^.dat\" if not exist "
                "\"update_old\\100%% (a&b)!^.dat\" copy /y \"100%% (a&b)!^.dat\" "
                "\"update_old\\100%% (a&b)!^.dat\" >nul",
            i + "if exist \"temp_update\\Sarvik.exe\" if exist \"Sarvik.exe\" if not exist "
                "\"update_old\\Sarvik.exe\" copy /y \"Sarvik.exe\" \"update_old\\Sarvik.exe\" >nul",
            // The folder by two renames right before the executable, then the other files.
            i +
                "if exist \"temp_update\\_internal\" if exist \"_internal\" if not exist "
                "\"update_old\\_internal\" move \"_internal\" \"update_old\\_internal\" >nul" +
                i +
                "if exist \"temp_update\\_internal\" if not exist \"_internal\" move "
                "\"temp_update\\_internal\" \"_internal\" >nul" +
                i +
                "if not exist \"temp_update\\_internal\" if exist \"temp_update\\Sarvik.exe\" move /y "
                "\"temp_update\\Sarvik.exe\" \"Sarvik.exe\" >nul",
            i + "if exist \"temp_update\\_internal\" goto restore",
            i + "if exist \"temp_update\\Sarvik.exe\" goto restore",
            i + "if exist \"temp_update\\100%% (a&b)!^.dat\" move /y \"temp_update\\100%% (a&b)!^.dat\" "
                "\"100%% (a&b)!^.dat\" >nul",
            // Only then the old ones and the working files go, and the new one starts.
            i + "rd /s /q \"temp_update\"",
            i + "del /q \"update.zip\"",
            i + "rd /s /q \"update_old\"",
            i + "start \"\" \"Sarvik.exe\" \"update-recovery.sarvik\"",
            i + "goto done",
            // The way back, newest first.
            i + ":restore",
            i + "if exist \"update_old\\Sarvik.exe\" if not exist \"temp_update\\Sarvik.exe\" move /y "
                "\"update_old\\Sarvik.exe\" \"Sarvik.exe\" >nul",
            i + "if exist \"update_old\\_internal\" if exist \"_internal\" if not exist "
                "\"temp_update\\_internal\" move \"_internal\" \"temp_update\\_internal\" >nul",
            i + "if exist \"update_old\\_internal\" if not exist \"_internal\" move "
                "\"update_old\\_internal\" \"_internal\" >nul",
            i + "if exist \"Sarvik.exe\" start \"\" \"Sarvik.exe\" \"update-recovery.sarvik\" "
                "\"--update-not-installed=failed\"",
            i + ":busy",
            i + "if exist \"Sarvik.exe\" start \"\" \"Sarvik.exe\" \"update-recovery.sarvik\" "
                "\"--update-not-installed=busy\"",
            i + ":unchanged",
            i + ":done",
            i + "del \"update.bat\"",
        });
    // Nothing depends on timeout.exe, and the script never names its own path (%~f0, %~dp0).
    EXPECT_EQ(text.find("timeout"), std::string::npos);
    EXPECT_EQ(text.find("%~"), std::string::npos);

    InstallPlan plain = plan_for({"Other App.exe"}, "Other App.exe");
    plain.recovery_name.clear();
    plain.wait_tries = 5;
    const std::string other = windows_install_script(plain);
    EXPECT_NE(other.find(i + "if %tries% geq 5 goto busy" + i), std::string::npos);
    EXPECT_NE(other.find(i + "start \"\" \"Other App.exe\"" + i), std::string::npos);
    EXPECT_EQ(other.find("Sarvik.exe"), std::string::npos);
}

TEST(InstallScript, NamesTheScriptsCanQuote) {
    for (const char* good : {"Sarvik.exe", "sarvik", "Sarvik App", "it's-sarvik", "a&b (1)!^"}) {
        EXPECT_TRUE(check_exe_name(good)) << good;
        EXPECT_TRUE(check_item_name(good)) << good;
    }
    for (const char* bad : {"", ".", "..", "bin/sarvik", "bin\\Sarvik.exe", "C:Sarvik.exe", "Sar\"vik.exe",
                            "Sar|vik", "Sar\tvik", "Sar\nvik"}) {
        EXPECT_FALSE(check_exe_name(bad)) << bad;
        EXPECT_FALSE(check_item_name(bad)) << bad;
    }
    EXPECT_FALSE(check_exe_name("100%.exe"));
    EXPECT_TRUE(check_item_name("100%.dat"));
    TempDir dir;
    EXPECT_FALSE(write_install_script(dir.path(), plan_for({"../Sarvik"}, "../Sarvik")));
    EXPECT_FALSE(write_install_script(dir.path(), plan_for({"Sarvik", "a\"b"}, "Sarvik")));
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(InstallScript, PlanListsTheUnpackedRoot) {
    TempDir dir;
    test::write_file(dir / "temp_update/sarvik", "new");
    test::write_file(dir / "temp_update/_internal/lib.dat", "lib");
    test::write_file(dir / "temp_update/images/a.png", "png");
    const auto plan = plan_install(dir.path(), "sarvik");
    ASSERT_TRUE(plan) << plan.error();
    EXPECT_EQ(plan->items, (std::vector<std::string>{"_internal", "images", "sarvik"}));
    EXPECT_FALSE(plan_install(dir.path(), "Sarvik.exe"));
    for (const char* reserved :
         {"bad\"name", "update_old", "Update.ZIP", "update-recovery.sarvik", "update.sh"}) {
        test::write_file(dir / "temp_update" / reserved, "x");
        EXPECT_FALSE(plan_install(dir.path(), "sarvik")) << reserved;
        fs::remove(dir / "temp_update" / reserved);
    }
    EXPECT_TRUE(plan_install(dir.path(), "sarvik"));
}

TEST(InstallScript, WriteReplacesAnEarlierScript) {
    TempDir dir;
    test::write_file(dir / std::string(install_script_name()), std::string(10'000, '#'));
    const auto plan = plan_for({"Sarvik"}, "Sarvik");
    const auto path = write_install_script(dir.path(), plan);
    ASSERT_TRUE(path) << path.error();
    EXPECT_EQ(*path, dir / "update.sh");
    EXPECT_EQ(test::read_file(*path), posix_install_script(plan));
}

TEST(InstallScript, LaunchingAMissingScriptFails) {
    TempDir dir;
    EXPECT_FALSE(launch_install_script(dir / "update.sh"));
}

bool wait_until(const std::function<bool()>& done, int tenths = 200) {
    for (int i = 0; i < tenths; ++i) {
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return done();
}

// A process standing in for the old program, which the script must outwait.
class StandIn {
public:
    explicit StandIn(const std::string& seconds) {
        const char* argv[] = {"sleep", seconds.c_str(), nullptr};
        if (posix_spawnp(&pid_, "sleep", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
            pid_ = -1;
        }
    }
    ~StandIn() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            reap();
        }
    }
    pid_t pid() const { return pid_; }
    // Waits for its end and collects it, so it is gone and not a zombie the script would still see.
    void reap() {
        while (pid_ > 0 && waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

// The program folder as the download worker leaves it, in a path with the characters scripts trip on.
// The old and the new program record, when started, which one they are, their argument and folder.
class PosixInstall : public testing::Test {
protected:
    PosixInstall() : dir(base / "Program Files (x86) 100% & co! ^") {
        fs::create_directories(dir);
        test::write_file(dir / exe, "#!/bin/sh\necho \"old $1\" > ran.txt\n");
        fs::permissions(dir / exe, fs::perms::owner_all);
        test::write_file(dir / "_internal/old.dat", "old");
        test::write_file(dir / "job.sarvik", "the user's own file");
        test::write_file(dir / "update.zip", "archive");
        // As unpacked from an archive without Unix modes: the new executable is not executable.
        test::write_file(dir / "temp_update" / exe, "#!/bin/sh\necho \"new $1 $(pwd)\" > ran.txt\n");
        fs::permissions(dir / "temp_update" / exe, fs::perms::owner_read | fs::perms::owner_write);
        test::write_file(dir / "temp_update/_internal/new.dat", "new");
        test::write_file(dir / "temp_update/_internal/sub/.hidden", "hidden");
        fs::create_directories(dir / "temp_update/_internal/empty");
        test::write_file(dir / std::string(kRecoveryFileName), "{}");
    }

    TempDir base;
    fs::path dir;
    const std::string exe = "Sarvik App";
};

TEST_F(PosixInstall, WaitsForTheOldProgramThenReplacesItAndStartsTheNewOne) {
    StandIn old_program("3");
    ASSERT_GT(old_program.pid(), 0);
    InstallPlan plan = plan_for({"_internal", exe}, exe);
    plan.old_pid = old_program.pid();
    const auto script = write_install_script(dir, plan);
    ASSERT_TRUE(script) << script.error();
    ASSERT_NE(fs::current_path(), dir);
    const auto launched = launch_install_script(*script);
    ASSERT_TRUE(launched) << launched.error();

    // While the old program runs nothing is touched.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_TRUE(fs::exists(*script));
    EXPECT_EQ(test::read_file(dir / "_internal/old.dat"), "old");
    EXPECT_TRUE(fs::exists(dir / "temp_update" / exe));
    old_program.reap();

    ASSERT_TRUE(wait_until([&] { return !fs::exists(*script) && fs::exists(dir / "ran.txt"); }));
    ASSERT_TRUE(wait_until([&] { return test::read_file(dir / "ran.txt").find('\n') != std::string::npos; }));
    EXPECT_EQ(test::read_file(dir / "ran.txt"), "new ./update-recovery.sarvik " + dir.string() + "\n");
    EXPECT_NE(fs::status(dir / exe).permissions() & fs::perms::owner_exec, fs::perms::none);
    EXPECT_FALSE(fs::exists(dir / "_internal/old.dat"));
    EXPECT_EQ(test::read_file(dir / "_internal/new.dat"), "new");
    EXPECT_EQ(test::read_file(dir / "_internal/sub/.hidden"), "hidden");
    EXPECT_TRUE(fs::is_directory(dir / "_internal/empty"));
    for (const char* gone : {"temp_update", "update_old", "update.zip"}) {
        EXPECT_FALSE(fs::exists(dir / gone)) << gone;
    }
    EXPECT_EQ(test::read_file(dir / "job.sarvik"), "the user's own file");
}

// A step that fails half-way (an item the update lacks) puts everything back as it was and starts the
// old program with the job.
TEST_F(PosixInstall, AFailedStepPutsTheOldProgramBack) {
    InstallPlan plan = plan_for({"_internal", "missing.dat", exe}, exe);
    const auto script = write_install_script(dir, plan);
    ASSERT_TRUE(script) << script.error();
    ASSERT_TRUE(launch_install_script(*script));
    ASSERT_TRUE(wait_until([&] { return !fs::exists(*script) && fs::exists(dir / "ran.txt"); }));
    ASSERT_TRUE(wait_until([&] { return test::read_file(dir / "ran.txt").find('\n') != std::string::npos; }));
    EXPECT_EQ(test::read_file(dir / "ran.txt"), "old ./update-recovery.sarvik\n");
    EXPECT_EQ(test::read_file(dir / exe), "#!/bin/sh\necho \"old $1\" > ran.txt\n");
    EXPECT_EQ(test::read_file(dir / "_internal/old.dat"), "old");
    EXPECT_FALSE(fs::exists(dir / "_internal/new.dat"));
    EXPECT_EQ(test::read_file(dir / "temp_update/_internal/new.dat"), "new");
    EXPECT_TRUE(fs::exists(dir / "temp_update" / exe));
    EXPECT_FALSE(fs::exists(dir / "update_old"));
    EXPECT_EQ(test::read_file(dir / "job.sarvik"), "the user's own file");
}

// An old program that never ends: the script gives up after its tries and changes nothing.
TEST_F(PosixInstall, GivesUpUnchangedWhenTheOldProgramDoesNotEnd) {
    StandIn old_program("30");
    InstallPlan plan = plan_for({"_internal", exe}, exe);
    plan.old_pid = old_program.pid();
    plan.wait_tries = 2;
    const auto script = write_install_script(dir, plan);
    ASSERT_TRUE(script) << script.error();
    ASSERT_TRUE(launch_install_script(*script));
    ASSERT_TRUE(wait_until([&] { return !fs::exists(*script); }));
    EXPECT_EQ(test::read_file(dir / "_internal/old.dat"), "old");
    EXPECT_EQ(test::read_file(dir / exe), "#!/bin/sh\necho \"old $1\" > ran.txt\n");
    EXPECT_TRUE(fs::exists(dir / "temp_update" / exe));
    EXPECT_FALSE(fs::exists(dir / "update_old"));
    EXPECT_FALSE(fs::exists(dir / "ran.txt"));
}

}  // namespace
}  // namespace sarvik::update
