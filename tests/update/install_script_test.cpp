#include "update/install_script.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "support/temp_dir.h"

namespace sarvik::update {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

TEST(InstallScript, WindowsScriptBytes) {
    const std::string expected =
        "\r\n"
        "            @echo off\r\n"
        "            timeout /t 2 /nobreak > nul\r\n"
        "\r\n"
        "            ::1. Delete the old folder and the old executable\r\n"
        "            if exist \"_internal\" rd /s /q \"_internal\"\r\n"
        "            if exist \"Sarvik.exe\" del /f /q \"Sarvik.exe\"\r\n"
        "\r\n"
        "            ::2. Move the new files from the temporary folder to the current path\r\n"
        "            xcopy /e /y /q \"temp_update\\*\" \".\"\r\n"
        "\r\n"
        "            ::3. Delete the leftovers\r\n"
        "            rd /s /q \"temp_update\"\r\n"
        "            del /q \"update.zip\"\r\n"
        "\r\n"
        "            ::4. Start the new program\r\n"
        "            start \"\" \"Sarvik.exe\"\r\n"
        "\r\n"
        "            ::5. Delete this script\r\n"
        "            del \"%~f0\"\r\n"
        "            ";
    EXPECT_EQ(windows_install_script("Sarvik.exe"), expected);

    const std::string other = windows_install_script("Other App.exe", 5);
    EXPECT_NE(other.find("\r\n            timeout /t 5 /nobreak > nul\r\n"), std::string::npos);
    EXPECT_NE(other.find("\r\n            if exist \"Other App.exe\" del /f /q \"Other App.exe\"\r\n"),
              std::string::npos);
    EXPECT_NE(other.find("\r\n            start \"\" \"Other App.exe\"\r\n"), std::string::npos);
    EXPECT_EQ(other.find("Sarvik.exe"), std::string::npos);
}

TEST(InstallScript, ExecutableNamesTheScriptsCanQuote) {
    for (const char* good : {"Sarvik.exe", "sarvik", "Sarvik App", "it's-sarvik"}) {
        EXPECT_TRUE(check_exe_name(good)) << good;
    }
    for (const char* bad : {"", ".", "..", "bin/sarvik", "bin\\Sarvik.exe", "C:Sarvik.exe", "Sar\"vik.exe",
                            "100%.exe", "Sar|vik", "Sar\tvik", "Sar\nvik"}) {
        EXPECT_FALSE(check_exe_name(bad)) << bad;
    }
    TempDir dir;
    EXPECT_FALSE(write_install_script(dir.path(), "../Sarvik"));
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST(InstallScript, WriteReplacesAnEarlierScript) {
    TempDir dir;
    test::write_file(dir / std::string(install_script_name()), std::string(10'000, '#'));
    const auto path = write_install_script(dir.path(), "Sarvik", 3);
    ASSERT_TRUE(path) << path.error();
    EXPECT_EQ(*path, dir / "update.sh");
    EXPECT_EQ(test::read_file(*path), posix_install_script("Sarvik", 3));
}

TEST(InstallScript, LaunchingAMissingScriptFails) {
    TempDir dir;
    EXPECT_FALSE(launch_install_script(dir / "update.sh"));
}

bool wait_until(const std::function<bool()>& done) {
    for (int i = 0; i < 200; ++i) {
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

// The real script, in a folder laid out as the download worker leaves it; the test's own working
// directory is elsewhere, so the script must work in its own folder.
TEST(InstallScript, PosixScriptReplacesTheProgramAndRemovesItself) {
    TempDir dir;
    const std::string exe = "Sarvik App";
    test::write_file(dir / exe, "#!/bin/sh\necho old > ran.txt\n");
    test::write_file(dir / "_internal/old.dat", "old");
    test::write_file(dir / "project.svk", "the user's own file");
    test::write_file(dir / "update.zip", "archive");
    // The new program records that it ran and in which folder.
    test::write_file(dir / "temp_update" / exe, "#!/bin/sh\npwd > ran.txt\n");
    fs::permissions(dir / "temp_update" / exe, fs::perms::owner_all);
    test::write_file(dir / "temp_update/_internal/new.dat", "new");
    test::write_file(dir / "temp_update/_internal/sub/.hidden", "hidden");
    fs::create_directories(dir / "temp_update/_internal/empty");
    ASSERT_NE(fs::current_path(), dir.path());

    const auto script = write_install_script(dir.path(), exe, 2);
    ASSERT_TRUE(script) << script.error();
    const auto launched = launch_install_script(*script);
    ASSERT_TRUE(launched) << launched.error();
    // The launch does not wait for the script, which is still in its two-second wait.
    EXPECT_TRUE(fs::exists(*script));
    EXPECT_TRUE(fs::exists(dir / "_internal/old.dat"));

    ASSERT_TRUE(wait_until([&] { return !fs::exists(*script) && fs::exists(dir / "ran.txt"); }));
    ASSERT_TRUE(wait_until([&] { return test::read_file(dir / "ran.txt") == dir.path().string() + "\n"; }))
        << test::read_file(dir / "ran.txt");
    EXPECT_EQ(test::read_file(dir / exe), "#!/bin/sh\npwd > ran.txt\n");
    EXPECT_FALSE(fs::exists(dir / "_internal/old.dat"));
    EXPECT_EQ(test::read_file(dir / "_internal/new.dat"), "new");
    EXPECT_EQ(test::read_file(dir / "_internal/sub/.hidden"), "hidden");
    EXPECT_TRUE(fs::is_directory(dir / "_internal/empty"));
    EXPECT_FALSE(fs::exists(dir / "temp_update"));
    EXPECT_FALSE(fs::exists(dir / "update.zip"));
    EXPECT_EQ(test::read_file(dir / "project.svk"), "the user's own file");
}

}  // namespace
}  // namespace sarvik::update
