// Rates files (".sarvik-rates"): a shop's rates as one JSON object, the same object a project holds as
// its "estimate".
#pragma once

#include <cstddef>
#include <filesystem>

#include "common/result.h"
#include "takeoff/rates.h"

namespace sarvik {

// A rates file is a few kilobytes; anything near this is no rates file.
inline constexpr std::size_t kMaxRatesFileBytes = std::size_t{16} << 20;

// Reads and checks a rates file; errors name the path, or the member by its dotted path.
Result<JobRates> load_rates_file(const std::filesystem::path& path);

// Writes the rates' object atomically: on failure the file that was there is untouched.
Result<void> save_rates_file(const std::filesystem::path& path, const JobRates& rates);

}  // namespace sarvik
