// The install script the updater leaves behind, run for real by cmd.exe in an installed copy of the
// packaged program: it must replace Sarvik.exe and _internal with the newer build beside them in
// temp_update, clear up, leave the user's files alone and start the new program.
//
// The two packaged builds come from the test run: SARVIK_TEST_OLD_PACKAGE and SARVIK_TEST_NEW_PACKAGE name
// their unpacked folders.
#include <windows.h>

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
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

TEST(UpdateScriptWindows, ReplacesTheProgramWithTheNewBuildAndStartsIt) {
    const fs::path old_build = package_from_environment("SARVIK_TEST_OLD_PACKAGE");
    const fs::path new_build = package_from_environment("SARVIK_TEST_NEW_PACKAGE");
    ASSERT_FALSE(old_build.empty() || new_build.empty());
    ASSERT_NE(read_file(old_build / "Sarvik.exe"), read_file(new_build / "Sarvik.exe"));

    TempDir dir;
    fs::copy(old_build, dir.path(), fs::copy_options::recursive);
    write_file(dir / "_internal" / "only-in-the-old-build.dll", "old");
    write_file(dir / "Riverside Clinic.sarvik", "the user's job");
    fs::copy(new_build, dir / "temp_update", fs::copy_options::recursive);
    write_file(dir / "update.zip", "the downloaded archive");

    auto plan = update::plan_install(dir.path(), "Sarvik.exe");
    ASSERT_TRUE(plan) << plan.error();
    auto script = update::write_install_script(dir.path(), *plan);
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
            ASSERT_TRUE(fs::exists(dir.path() / relative)) << relative;
            EXPECT_EQ(read_file(dir.path() / relative), read_file(entry.path())) << relative;
        }
    }
    EXPECT_FALSE(fs::exists(dir / "_internal" / "only-in-the-old-build.dll"));
    EXPECT_FALSE(fs::exists(dir / "temp_update"));
    EXPECT_FALSE(fs::exists(dir / update::kOldDirName));
    EXPECT_FALSE(fs::exists(dir / "update.zip"));
    EXPECT_EQ(read_file(dir / "Riverside Clinic.sarvik"), "the user's job");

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

}  // namespace
}  // namespace sarvik
