// Reading a whole file that came from outside: only a regular file is opened (a FIFO, device or folder
// is refused at once, never waited on), and only up to a size limit, so no file can hang or exhaust the
// program.
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#ifdef _WIN32
#include <fstream>
#include <memory>
#endif

#include "common/result.h"

namespace sarvik {

// The largest project file a load takes: far beyond any real job (200,000 items are about 50 MB).
inline constexpr std::size_t kMaxProjectFileBytes = std::size_t{256} << 20;

// A regular file opened for reading in pieces, after the same checks as read_regular_file, so a large
// file can be read through a small buffer instead of being held whole.
class RegularFileReader {
public:
    static Result<RegularFileReader> open(const std::filesystem::path& path, std::size_t max_bytes);

    RegularFileReader(RegularFileReader&& other) noexcept;
    RegularFileReader& operator=(RegularFileReader&&) = delete;
    RegularFileReader(const RegularFileReader&) = delete;
    ~RegularFileReader();

    // The size the file had when it was opened (it may still change).
    std::size_t size_at_open() const { return size_at_open_; }
    // Up to `size` bytes into `into`; 0 at the end. Reading past max_bytes in all is an error.
    Result<std::size_t> read(char* into, std::size_t size);

private:
    RegularFileReader(const std::filesystem::path& path, std::size_t max_bytes, std::size_t size_at_open);

    std::filesystem::path path_;
    std::size_t max_bytes_;
    std::size_t size_at_open_;
    std::size_t read_so_far_ = 0;
#ifndef _WIN32
    int fd_ = -1;
#else
    std::unique_ptr<std::ifstream> in_;
#endif
};

// The file's bytes. Errors name the path and the reason ("... is a FIFO, not a file"; "... is too large
// to load"; the system's reason when it cannot be opened or read; running out of memory).
Result<std::string> read_regular_file(const std::filesystem::path& path, std::size_t max_bytes);

}  // namespace sarvik
