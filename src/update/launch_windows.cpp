// Starting the install script on Windows: cmd.exe /c in the script's folder, without a console window;
// and finding the other processes of this executable.
#include <windows.h>
// The process list needs the types windows.h declares.
#include <tlhelp32.h>

#include <string>

#include "update/install_script.h"
#include "update/recovery.h"

namespace sarvik::update {

Result<void> launch_install_script(const std::filesystem::path& script) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(script, ec);
    if (ec || !std::filesystem::is_regular_file(absolute, ec)) {
        return make_error("the install script " + script.string() + " does not exist");
    }
    // The interpreter is taken from the system folder, not looked up along PATH.
    wchar_t system_dir[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(system_dir, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        return make_error("cannot find the Windows command interpreter");
    }
    const std::wstring interpreter = std::wstring(system_dir) + L"\\cmd.exe";
    std::wstring command = L"cmd.exe /d /c \"" + absolute.filename().wstring() + L"\"";
    const std::wstring dir = absolute.parent_path().wstring();

    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION process{};
    // CREATE_NO_WINDOW gives the interpreter a console without a window, which the tools it runs share,
    // so none of them shows one either. Windows ignores it together with DETACHED_PROCESS, so that flag
    // stays off; the script still outlives the program, as every started process does.
    if (!CreateProcessW(interpreter.c_str(), command.data(), nullptr, nullptr, FALSE,
                        CREATE_NO_WINDOW | CREATE_NEW_PROCESS_GROUP, nullptr, dir.c_str(), &startup,
                        &process)) {
        return make_error("cannot start the install script (error " + std::to_string(GetLastError()) + ")");
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return {};
}

namespace {

std::wstring image_path(HANDLE process) {
    std::wstring path(32768, L'\0');
    DWORD size = static_cast<DWORD>(path.size());
    if (!QueryFullProcessImageNameW(process, 0, path.data(), &size)) {
        return {};
    }
    path.resize(size);
    return path;
}

}  // namespace

int count_other_instances() {
    // Every process whose executable is this one's file, compared by full path without regard to case.
    std::wstring self(32768, L'\0');
    const DWORD length = GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size()));
    if (length == 0 || length >= self.size()) {
        return 0;
    }
    self.resize(length);
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        return 0;
    }
    int others = 0;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    const DWORD own = GetCurrentProcessId();
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        if (entry.th32ProcessID == own || entry.th32ProcessID == 0) {
            continue;
        }
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, entry.th32ProcessID);
        if (process == nullptr) {
            continue;
        }
        const std::wstring path = image_path(process);
        CloseHandle(process);
        if (!path.empty() && CompareStringOrdinal(path.c_str(), static_cast<int>(path.size()), self.c_str(),
                                                  static_cast<int>(self.size()), TRUE) == CSTR_EQUAL) {
            ++others;
        }
    }
    CloseHandle(snapshot);
    return others;
}

}  // namespace sarvik::update
