// The install script the updater leaves behind, run for real by cmd.exe in an installed copy of the
// packaged program: it must replace Sarvik.exe and _internal with the newer build beside them in
// temp_update, clear up, leave the user's files alone and start the new program.
//
// The two packaged builds come from the test run: SARVIK_TEST_OLD_PACKAGE and SARVIK_TEST_NEW_PACKAGE name
// their unpacked folders; SARVIK_TEST_INSTALLED_COPY names the folder the installer installed into.
#include <windows.h>

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"
#include "update/install_script.h"

namespace sarvik {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;
using test::write_file;

fs::path package_from_environment(const char* variable) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') {
        ADD_FAILURE() << variable << " names no unpacked package";
        return {};
    }
    return fs::path(value);
}

// Processes whose executable is `exe`, by full path.
std::vector<DWORD> processes_running(const fs::path& exe) {
    std::vector<DWORD> found;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
        if (process == nullptr) {
            continue;
        }
        wchar_t name[MAX_PATH];
        DWORD size = MAX_PATH;
        if (QueryFullProcessImageNameW(process, 0, name, &size) &&
            lstrcmpiW(fs::path(name).lexically_normal().c_str(), exe.lexically_normal().c_str()) == 0) {
            found.push_back(entry.th32ProcessID);
        }
        CloseHandle(process);
    }
    CloseHandle(snapshot);
    return found;
}

template <typename Done>
bool wait_for(Done done, std::chrono::seconds limit) {
    auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    return true;
}

// Puts new_build into dir / "temp_update" beside a downloaded archive, as the updater leaves them, runs
// the install script in dir and checks that the program is the new build, the working files are gone,
// every other file at the folder's root is as it was, and the new program was started (it is ended here).
void update_in_place(const fs::path& dir, const fs::path& new_build) {
    std::map<fs::path, std::string> others;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.is_regular_file() && !fs::exists(new_build / entry.path().filename())) {
            others[entry.path().filename()] = read_file(entry.path());
        }
    }
    fs::copy(new_build, dir / "temp_update", fs::copy_options::recursive);
    write_file(dir / "update.zip", "the downloaded archive");

    auto plan = update::plan_install(dir, "Sarvik.exe");
    ASSERT_TRUE(plan) << plan.error();
    auto script = update::write_install_script(dir, *plan);
    ASSERT_TRUE(script) << script.error();
    auto launched = update::launch_install_script(*script);
    ASSERT_TRUE(launched) << launched.error();
    ASSERT_TRUE(wait_for([&] { return !fs::exists(*script); }, std::chrono::seconds(90)))
        << "update.bat is still there";

    const fs::path installed_exe = dir / "Sarvik.exe";
    EXPECT_EQ(read_file(installed_exe), read_file(new_build / "Sarvik.exe"));
    for (const auto& entry : fs::recursive_directory_iterator(new_build / "_internal")) {
        if (entry.is_regular_file()) {
            fs::path relative = fs::relative(entry.path(), new_build);
            ASSERT_TRUE(fs::exists(dir / relative)) << relative;
            EXPECT_EQ(read_file(dir / relative), read_file(entry.path())) << relative;
        }
    }
    EXPECT_FALSE(fs::exists(dir / "temp_update"));
    EXPECT_FALSE(fs::exists(dir / update::kOldDirName));
    EXPECT_FALSE(fs::exists(dir / "update.zip"));
    for (const auto& [name, bytes] : others) {
        ASSERT_TRUE(fs::exists(dir / name)) << name << " is gone";
        EXPECT_EQ(read_file(dir / name), bytes) << name;
    }

    // The new program was started from the installed folder; end it here.
    std::vector<DWORD> running;
    EXPECT_TRUE(wait_for([&] { return !(running = processes_running(installed_exe)).empty(); },
                         std::chrono::seconds(30)))
        << "the new Sarvik.exe was not started";
    for (DWORD pid : running) {
        if (HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid)) {
            TerminateProcess(process, 0);
            WaitForSingleObject(process, 10000);
            CloseHandle(process);
        }
    }
}

TEST(UpdateScriptWindows, ReplacesTheProgramWithTheNewBuildAndStartsIt) {
    const fs::path old_build = package_from_environment("SARVIK_TEST_OLD_PACKAGE");
    const fs::path new_build = package_from_environment("SARVIK_TEST_NEW_PACKAGE");
    ASSERT_FALSE(old_build.empty() || new_build.empty());
    ASSERT_NE(read_file(old_build / "Sarvik.exe"), read_file(new_build / "Sarvik.exe"));

    TempDir dir;
    fs::copy(old_build, dir.path(), fs::copy_options::recursive);
    write_file(dir / "_internal" / "only-in-the-old-build.dll", "old");
    write_file(dir / "Riverside Clinic.sarvik", "the user's job");
    update_in_place(dir.path(), new_build);
    EXPECT_FALSE(fs::exists(dir / "_internal" / "only-in-the-old-build.dll"));
    EXPECT_EQ(read_file(dir / "Riverside Clinic.sarvik"), "the user's job");
}

// The copy the installer put in %LOCALAPPDATA%\Programs\Sarvik (SARVIK_TEST_INSTALLED_COPY), updated where
// it stands: its uninstaller, which no update brings, stays.
TEST(UpdateScriptWindows, UpdatesTheInstalledCopy) {
    const fs::path installed = package_from_environment("SARVIK_TEST_INSTALLED_COPY");
    const fs::path new_build = package_from_environment("SARVIK_TEST_NEW_PACKAGE");
    ASSERT_FALSE(installed.empty() || new_build.empty());
    ASSERT_TRUE(fs::exists(installed / "Uninstall Sarvik.exe"));
    ASSERT_NE(read_file(installed / "Sarvik.exe"), read_file(new_build / "Sarvik.exe"));
    update_in_place(installed, new_build);
}

}  // namespace
}  // namespace sarvik
