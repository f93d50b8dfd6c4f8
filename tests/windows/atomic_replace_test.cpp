// The Windows side of replacing a file: over an existing file, a read-only one, one held open by another
// process, a new one, and names outside ASCII. In every case the folder ends with no temporary file and
// a target that holds either the new bytes in full or the old ones.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "common/utf8_path.h"
#include "files/atomic_write.h"
#include "support/temp_dir.h"

namespace sarvik {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;
using test::write_file;

std::vector<std::string> names_in(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) {
        names.push_back(utf8_from_path(entry.path().filename()));
    }
    return names;
}

// Another process that opens `path` the way an editor or a spreadsheet holds a file: reading, sharing
// only reads, until its standard input closes.
class HoldingProcess {
public:
    explicit HoldingProcess(const fs::path& path) {
        SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE stdin_read = nullptr;
        HANDLE stdout_write = nullptr;
        if (!CreatePipe(&stdin_read, &stdin_write_, &inherit, 0) ||
            !CreatePipe(&stdout_read_, &stdout_write, &inherit, 0)) {
            throw std::runtime_error("cannot create pipes");
        }
        SetHandleInformation(stdin_write_, HANDLE_FLAG_INHERIT, 0);
        SetHandleInformation(stdout_read_, HANDLE_FLAG_INHERIT, 0);
        wchar_t self[MAX_PATH];
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring command = L"\"" + std::wstring(self) + L"\" --hold \"" + path.wstring() + L"\"";
        STARTUPINFOW startup{};
        startup.cb = sizeof(startup);
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = stdin_read;
        startup.hStdOutput = stdout_write;
        startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
        BOOL started = CreateProcessW(self, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                      &startup, &process_);
        CloseHandle(stdin_read);
        CloseHandle(stdout_write);
        if (!started) {
            throw std::runtime_error("cannot start the holding process");
        }
        // Wait until the file is open.
        char ready = 0;
        DWORD got = 0;
        if (!ReadFile(stdout_read_, &ready, 1, &got, nullptr) || got != 1 || ready != 'h') {
            throw std::runtime_error("the holding process did not open the file");
        }
    }
    ~HoldingProcess() {
        CloseHandle(stdin_write_);
        WaitForSingleObject(process_.hProcess, 10000);
        CloseHandle(process_.hProcess);
        CloseHandle(process_.hThread);
        CloseHandle(stdout_read_);
    }
    HoldingProcess(const HoldingProcess&) = delete;
    HoldingProcess& operator=(const HoldingProcess&) = delete;

private:
    HANDLE stdin_write_ = nullptr;
    HANDLE stdout_read_ = nullptr;
    PROCESS_INFORMATION process_{};
};

TEST(AtomicReplaceWindows, ReplacesAnExistingFileAgainAndAgainWithNothingLeftBeside) {
    TempDir dir;
    const fs::path target = dir / "job.sarvik";
    write_file(target, "old bytes, longer than the new ones");
    for (int i = 0; i < 20; ++i) {
        std::string bytes = "version " + std::to_string(i) + "\r\n";
        auto written = write_file_atomic(target, bytes);
        ASSERT_TRUE(written) << written.error();
        ASSERT_EQ(read_file(target), bytes);
    }
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"job.sarvik"});
}

TEST(AtomicReplaceWindows, KeepsTheAttributesOfTheReplacedFile) {
    TempDir dir;
    const fs::path target = dir / "report.csv";
    write_file(target, "old");
    ASSERT_TRUE(SetFileAttributesW(target.wstring().c_str(), FILE_ATTRIBUTE_HIDDEN));
    auto written = write_file_atomic(target, "new");
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(read_file(target), "new");
    EXPECT_TRUE(GetFileAttributesW(target.wstring().c_str()) & FILE_ATTRIBUTE_HIDDEN);
}

TEST(AtomicReplaceWindows, CreatesANewFileWithANameOutsideAscii) {
    TempDir dir;
    const fs::path target = dir.path() / path_from_utf8("Überdruck Ωmega 株式.sarvik");
    auto written = write_file_atomic(target, "bytes");
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"Überdruck Ωmega 株式.sarvik"});
    EXPECT_EQ(read_file(target), "bytes");
}

// What every refused replacement leaves: the old bytes under the old name and nothing beside them.
void expect_refused(const Result<void>& written, const fs::path& target, const std::string& old_bytes) {
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().find("cannot replace "), std::string::npos) << written.error();
    EXPECT_EQ(read_file(target), old_bytes);
    EXPECT_EQ(names_in(target.parent_path()), std::vector<std::string>{utf8_from_path(target.filename())});
}

TEST(AtomicReplaceWindows, ReadOnlyTargetIsRefusedAndKept) {
    TempDir dir;
    const fs::path target = dir / "job.sarvik";
    write_file(target, "the old project");
    ASSERT_TRUE(SetFileAttributesW(target.wstring().c_str(), FILE_ATTRIBUTE_READONLY));
    auto written = write_file_atomic(target, "the new project");
    expect_refused(written, target, "the old project");
    EXPECT_NE(written.error().find("read-only"), std::string::npos) << written.error();
    SetFileAttributesW(target.wstring().c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(AtomicReplaceWindows, TargetHeldOpenByAnotherProcessKeepsItsBytes) {
    TempDir dir;
    const fs::path target = dir / "job.csv";
    write_file(target, "the old export");
    {
        HoldingProcess holder(target);
        expect_refused(write_file_atomic(target, "the new export"), target, "the old export");
    }
    // Once the other program lets go, the same save goes through.
    auto written = write_file_atomic(target, "the new export");
    ASSERT_TRUE(written) << written.error();
    EXPECT_EQ(read_file(target), "the new export");
}

TEST(AtomicReplaceWindows, AFolderIsNotReplaced) {
    TempDir dir;
    fs::create_directory(dir / "folder.sarvik");
    auto written = write_file_atomic(dir / "folder.sarvik", "bytes");
    ASSERT_FALSE(written);
    EXPECT_NE(written.error().find("names a folder"), std::string::npos) << written.error();
    EXPECT_TRUE(fs::is_directory(dir / "folder.sarvik"));
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"folder.sarvik"});
}

TEST(AtomicReplaceWindows, ADeviceOrAPipeIsNotReplaced) {
    TempDir dir;
    // NUL in any folder is the null device; \\.\ names a device outright; a pipe is refused by its name.
    const std::vector<fs::path> targets = {dir / "NUL", fs::path(L"\\\\.\\NUL"), dir / "nul",
                                           fs::path(L"\\\\.\\pipe\\sarvik-test")};
    for (const fs::path& target : targets) {
        auto written = write_file_atomic(target, "bytes");
        ASSERT_FALSE(written) << utf8_from_path(target);
        EXPECT_EQ(written.error(), utf8_from_path(target) + " is not a regular file");
    }
    EXPECT_TRUE(names_in(dir.path()).empty());
}

}  // namespace
}  // namespace sarvik

// `--hold PATH` makes this executable the other process of the tests above.
int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && std::wstring(argv[1]) == L"--hold") {
        HANDLE file = CreateFileW(argv[2], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            return 1;
        }
        std::fputc('h', stdout);
        std::fflush(stdout);
        char c;
        while (std::fread(&c, 1, 1, stdin) == 1) {
        }
        CloseHandle(file);
        return 0;
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
