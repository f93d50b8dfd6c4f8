/*
 * Chooses the folder of the program's data files by probing places relative to the executable. The
 * form without arguments gathers the executable's folder and the working directory, then leaves
 * the choice to the other form.
 */
#include "common/resource_dir.h"

#include <system_error>

#include "common/executable_dir.h"

namespace sarvik {

namespace {

bool holds_resources(const std::filesystem::path& dir) {
    // With an error code, a folder that cannot be examined counts as holding nothing instead of
    // throwing.
    std::error_code ec;
    return std::filesystem::exists(dir / "images", ec) || std::filesystem::exists(dir / "logo.png", ec);
}

}  // namespace

std::filesystem::path find_resource_dir(const std::filesystem::path& exe_dir,
                                        const std::filesystem::path& cwd) {
    if (!exe_dir.empty()) {
        const std::filesystem::path installed = (exe_dir / ".." / "share" / "sarvik").lexically_normal();
        if (holds_resources(installed)) {
            return installed;
        }
        // The Windows package keeps its data files in _internal beside the executable.
        if (holds_resources(exe_dir / "_internal")) {
            return exe_dir / "_internal";
        }
        if (holds_resources(exe_dir)) {
            return exe_dir;
        }
    }
    // This fallback is returned without being probed.
    return cwd;
}

std::filesystem::path find_resource_dir() {
    auto exe_dir = executable_dir();
    std::error_code ec;
    std::filesystem::path cwd = std::filesystem::current_path(ec);
    // An unknown executable folder becomes an empty path, which skips straight to the working
    // directory.
    return find_resource_dir(exe_dir ? *exe_dir : std::filesystem::path(), cwd);
}

}  // namespace sarvik
