// Counting the other running processes of this executable, as the window does before an update: this
// test starts a second copy of itself that waits, counts it, and counts none once it has ended.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "update/recovery.h"

namespace sarvik::update {
namespace {

// The second process: only when started by the test below, it stays for a few seconds.
TEST(OtherInstances, StayWhenAsked) {
    if (std::getenv("SARVIK_TEST_STAY") != nullptr) {
        std::this_thread::sleep_for(std::chrono::seconds(8));
    }
}

TEST(OtherInstances, AreCountedWhileTheyRun) {
    EXPECT_EQ(count_other_instances(), 0);
    wchar_t self[MAX_PATH];
    ASSERT_GT(GetModuleFileNameW(nullptr, self, MAX_PATH), 0u);
    std::wstring command = L"\"" + std::wstring(self) + L"\" --gtest_filter=OtherInstances.StayWhenAsked";
    ASSERT_TRUE(SetEnvironmentVariableW(L"SARVIK_TEST_STAY", L"1"));
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    ASSERT_TRUE(CreateProcessW(self, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &process));
    SetEnvironmentVariableW(L"SARVIK_TEST_STAY", nullptr);
    int seen = 0;
    for (int i = 0; i < 50 && seen == 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        seen = count_other_instances();
    }
    EXPECT_EQ(seen, 1);
    WaitForSingleObject(process.hProcess, 30000);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    EXPECT_EQ(count_other_instances(), 0);
}

}  // namespace
}  // namespace sarvik::update
