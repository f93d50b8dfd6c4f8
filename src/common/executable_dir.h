// The folder that holds the running program's executable, found from the operating system rather than
// from the working directory or argv[0], which both depend on how the program was started.
#pragma once

#include <filesystem>

#include "common/result.h"

namespace sarvik {

// Absolute, with symbolic links resolved: /proc/self/exe on Linux, GetModuleFileNameW on Windows.
Result<std::filesystem::path> executable_dir();

}  // namespace sarvik
