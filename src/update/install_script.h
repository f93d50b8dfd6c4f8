// The install script that replaces the program with the unpacked update after the program has ended:
// its text for Windows (update.bat) and for POSIX systems (update.sh), writing it and starting it.
//
// Both scripts run in the program's folder and name only files of that folder, by relative names, so
// the folder's own path (which may hold spaces, %, &, !, ^ or parentheses) never appears in them. They
// replace by staging: once the old program has ended, every item the update brings is set aside in
// "update_old" (files as copies, folders by a rename), the new ones are moved in from "temp_update" (a
// file replacing the old one in one rename, a folder by two renames, the executable last), and only when
// all are in place are the old ones and the working files removed and the new program started. On any
// failure the old items are put back and the old program is started instead, told why.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace sarvik::update {

inline constexpr std::string_view kOldDirName = "update_old";
// The open job, saved just before the script starts and handed to the program it starts.
inline constexpr std::string_view kRecoveryFileName = "update-recovery.sarvik";
// The copy of the old executable by which the Windows script tells that the old program has ended.
inline constexpr std::string_view kProbeFileName = "update-probe.tmp";
// The argument with which the script starts the old program again when it installed nothing, followed by
// the reason: kNotInstalledBusy (the executable stayed in use: another window of it is open) or
// kNotInstalledFailed (a step failed and the old program was put back).
inline constexpr std::string_view kNotInstalledOption = "--update-not-installed=";
inline constexpr std::string_view kNotInstalledBusy = "busy";
inline constexpr std::string_view kNotInstalledFailed = "failed";

struct InstallPlan {
    std::string exe_name;
    // The names at the root of "temp_update", each replacing the item of the same name; exe_name is one.
    std::vector<std::string> items;
    // The items that are folders; the others are files.
    std::vector<std::string> folders;
    // Given to the started program as its first argument when not empty (a file of the folder).
    std::string recovery_name;
    // POSIX: the process to wait for (0: none). Windows waits until the old executable can be deleted,
    // which it cannot while that program runs.
    long old_pid = 0;
    // How often the wait looks again, about a second apart, before the script gives up unchanged.
    int wait_tries = 60;
};

// The plan for the update unpacked in dir / "temp_update": its root items, sorted, exe_name among them.
// An item named like one of the working files (in any letter case) fails the plan.
Result<InstallPlan> plan_install(const std::filesystem::path& dir, std::string_view exe_name);

// CR LF line ends, no final line end.
std::string windows_install_script(const InstallPlan& plan);

// The same steps for /bin/sh, which also makes the new executable executable (an archive written on
// Windows carries no Unix modes).
std::string posix_install_script(const InstallPlan& plan);

// "update.bat" on Windows, "update.sh" elsewhere.
std::string_view install_script_name();

// A plain file name both scripts can quote: not empty, no folder part, no control characters and none
// of \ / : * ? " < > | %.
Result<void> check_exe_name(std::string_view exe_name);

// A name of an item at the update's root that both scripts can quote: as check_exe_name, but a % is
// allowed (the batch file doubles it).
Result<void> check_item_name(std::string_view name);

// Whether the install script can work in dir. On Windows a network folder (\\server\share\...) fails:
// the command interpreter cannot run a script there, and the error says so plainly.
Result<void> check_install_folder(const std::filesystem::path& dir);

// Writes this system's script into dir, replacing an earlier one, and returns its path.
Result<std::filesystem::path> write_install_script(const std::filesystem::path& dir, const InstallPlan& plan);

// Starts the script in its own folder, without a window and detached from this process, and returns
// without waiting: the script goes on after the program has ended. Implemented per platform.
Result<void> launch_install_script(const std::filesystem::path& script);

}  // namespace sarvik::update
