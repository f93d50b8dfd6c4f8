// Reading a whole file that came from outside: only a regular file is opened (a FIFO, device or folder
// is refused at once, never waited on), and only up to a size limit, so no file can hang or exhaust the
// program.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "common/result.h"

namespace sarvik {

// The largest project file a load takes: far beyond any real job (200,000 items are about 50 MB).
inline constexpr std::size_t kMaxProjectFileBytes = std::size_t{256} << 20;

// The file's bytes. Errors name the path and the reason ("... is a FIFO, not a file"; "... is too large
// to load"; the system's reason when it cannot be opened or read; running out of memory).
Result<std::string> read_regular_file(const std::filesystem::path& path, std::size_t max_bytes);

}  // namespace sarvik
