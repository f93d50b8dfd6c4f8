// Creating the updater's working files in the program's folder without being led elsewhere: whatever
// stands at the name is removed first (a link itself, never what it points to), and the open then
// refuses to follow a link or to reuse a file that appeared meanwhile.
#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>

#include "common/result.h"

namespace sarvik::update {

struct FileCloser {
    // Closes a file abandoned on an error; a finished one is closed, and checked, by its owner.
    void operator()(std::FILE* f) const { (void)std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// A new, empty file at path, open for writing bytes.
Result<FilePtr> create_new_file(const std::filesystem::path& path);

// Writes text into a new file at path (as create_new_file) and closes it; a failure removes it.
Result<void> write_new_file(const std::filesystem::path& path, std::string_view text);

}  // namespace sarvik::update
