// What an update leaves in the program's folder for the next start: the job saved when the update began
// (a recovery file, never overwritten: each update gets a name of its own), and an install that was cut
// short (by a power cut or a killed script) that the next start finishes.
#pragma once

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "update/install_script.h"

namespace sarvik::update {

// "update-recovery.sarvik" or "update-recovery-N.sarvik" with N a number from 2.
bool is_recovery_file_name(std::string_view name);

// The first of those names that is free in dir.
std::string free_recovery_name(const std::filesystem::path& dir);

// The recovery files in dir, newest first.
std::vector<std::filesystem::path> recovery_files(const std::filesystem::path& dir);

// How many other processes run the executable of this one (0 where that cannot be found out).
int count_other_instances();

enum class Interrupted {
    None,      // no install was under way
    Running,   // an install script is at work (its "update_old" changed within the given age)
    Finished,  // the new program was in place; its leftovers have been removed
    Undone,    // nothing had been replaced yet; the copies set aside have been removed
    Resume,    // half done: plan holds what the install script still has to do
};

struct InterruptedInstall {
    Interrupted state = Interrupted::None;
    InstallPlan plan;  // for Resume: every item of "temp_update" and "update_old"
};

// Looks at dir for an install cut short and finishes what needs no script. An "update_old" changed less
// than min_age ago belongs to a script that is still running and is left alone.
Result<InterruptedInstall> check_interrupted_install(
    const std::filesystem::path& dir, std::string_view exe_name,
    std::chrono::seconds min_age = std::chrono::seconds(120));

// At a start of the program in dir: finishes an install cut short (check_interrupted_install). True when
// half of it was done and the install script was started again to do the rest; the program then ends at
// once, and the script starts it again (with the newest recovery file). Only Windows has a script that can
// go on where it stopped; elsewhere a half-done install is left as it is.
Result<bool> resume_interrupted_install(const std::filesystem::path& dir, std::string_view exe_name);

}  // namespace sarvik::update
