// Unpacking of a downloaded update archive (ZIP only) into one folder, refusing any entry that could
// land outside it or that is neither a regular file nor a folder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "common/result.h"
#include "update/http.h"

namespace sarvik::update {

// The most an archive may unpack to: each entry, and all entries together.
struct UnpackLimits {
    std::uint64_t max_entry_bytes = kDefaultMaxUpdateBytes;
    std::uint64_t max_total_bytes = kDefaultMaxUpdateBytes;
};

// The entry names exactly as the ZIP's central directory stores them, before any conversion (libarchive
// reads a backslash as a folder separator, for one).
Result<std::vector<std::string>> stored_entry_names(const std::filesystem::path& zip_path);

// Once zip_path opens as a ZIP archive and every stored entry name passes the checks below, removes
// target_dir if it exists and unpacks every entry into it, keeping the folders. An entry whose name is
// absolute, has a drive letter or any ':', a backslash or a ".." part, or whose type is a link or a special
// file fails the whole unpack, as does an entry or a total larger than the limits; entries before it stay on
// disk. Names are checked as stored, and the errors show them so. target_dir must name a folder (not ".",
// ".." or a root); the entries are written below its resolved path, which holds no symbolic link, so
// libarchive's link check applies to the archive's part only.
Result<void> safe_unpack(const std::filesystem::path& zip_path, const std::filesystem::path& target_dir,
                         const UnpackLimits& limits = {});

}  // namespace sarvik::update
