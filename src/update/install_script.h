// The install script that replaces the program with the unpacked update after the program has ended:
// its text for Windows (update.bat) and for POSIX systems (update.sh), writing it and starting it.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"

namespace sarvik::update {

inline constexpr int kInstallWaitSeconds = 2;

// Waits, deletes "_internal" and exe_name, copies "temp_update" into the working directory, removes
// "temp_update" and "update.zip", starts exe_name and deletes itself. CR LF line ends, no final line end.
std::string windows_install_script(std::string_view exe_name, int wait_seconds = kInstallWaitSeconds);

// The same five steps for /bin/sh, run from the folder that holds the script.
std::string posix_install_script(std::string_view exe_name, int wait_seconds = kInstallWaitSeconds);

// "update.bat" on Windows, "update.sh" elsewhere.
std::string_view install_script_name();

// A plain file name both scripts can quote: not empty, no folder part, no control characters and none
// of \ / : * ? " < > | %.
Result<void> check_exe_name(std::string_view exe_name);

// Writes this system's script into dir, replacing an earlier one, and returns its path.
Result<std::filesystem::path> write_install_script(const std::filesystem::path& dir,
                                                   std::string_view exe_name,
                                                   int wait_seconds = kInstallWaitSeconds);

// Starts the script in its own folder, without a window and detached from this process, and returns
// without waiting: the script goes on after the program has ended. Implemented per platform.
Result<void> launch_install_script(const std::filesystem::path& script);

}  // namespace sarvik::update
