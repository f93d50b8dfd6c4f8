/*
 * Asks the operating system for the path of the running program's own file, resolves it and
 * returns its parent folder, or an error with the system's reason.
 */
#include "common/executable_dir.h"

#include <string>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace sarvik {

Result<std::filesystem::path> executable_dir() {
#ifdef _WIN32
    // The buffer grows until the whole path fits; GetModuleFileNameW truncates silently otherwise.
    std::wstring buffer(MAX_PATH, L'\0');
    while (true) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) {
            return make_error("cannot find the program's file (error " + std::to_string(GetLastError()) +
                              ")");
        }
        if (length < buffer.size()) {
            buffer.resize(length);
            break;
        }
        // Windows paths end at about 32,767 characters, so a still larger buffer would not help.
        if (buffer.size() >= 32768) {
            return make_error("the program's path is too long");
        }
        buffer.resize(buffer.size() * 2);
    }
    const std::filesystem::path exe(buffer);
#else
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        return make_error("cannot find the program's file: " + ec.message());
    }
#endif
    std::error_code canonical_ec;
    // When resolving fails, the path as the system gave it is used, so this step does not turn
    // into an error.
    const std::filesystem::path resolved = std::filesystem::weakly_canonical(exe, canonical_ec);
    return (canonical_ec ? exe : resolved).parent_path();
}

}  // namespace sarvik
