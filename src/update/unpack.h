// Unpacking of a downloaded update archive (ZIP only) into one folder, refusing any entry that could
// land outside it or that is neither a regular file nor a folder.
#pragma once

#include <filesystem>

#include "common/result.h"

namespace sarvik::update {

// Once zip_path opens as a ZIP archive, removes target_dir if it exists and unpacks every entry into it,
// keeping the folders. An entry whose name is absolute, has a drive letter or any ':', a backslash or a ".."
// part, or whose type is a link or a special file fails the whole unpack; entries before it stay on disk.
// target_dir must lie inside the current working directory (it may be given relative to it or absolute):
// the entries are written by paths relative to that directory, so libarchive's checks for "..", absolute
// paths and symbolic links apply to the archive's part of the path only.
Result<void> safe_unpack(const std::filesystem::path& zip_path, const std::filesystem::path& target_dir);

}  // namespace sarvik::update
