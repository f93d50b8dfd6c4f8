// Starting the install script on Windows: cmd.exe /c in the script's folder, without a console window.
#include <windows.h>

#include <string>

#include "update/install_script.h"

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

}  // namespace sarvik::update
