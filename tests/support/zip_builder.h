// ZIP archives for the tests, written with libarchive: ordinary ones and hostile ones whose entry names
// and types are exactly as given (no clean-up of "..", absolute names, backslashes or links).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sarvik::test {

class ZipBuilder {
public:
    ZipBuilder& file(std::string name, std::string content, int mode = 0644);
    ZipBuilder& dir(std::string name);
    ZipBuilder& symlink(std::string name, std::string target);
    // Keeps file data uncompressed (deflate otherwise), so a test can find and change its bytes.
    ZipBuilder& stored();
    void write(const std::filesystem::path& out) const;

private:
    struct Entry {
        enum class Kind { file, dir, symlink } kind;
        std::string name;
        std::string content;  // the link target for a symlink
        int mode;
    };
    std::vector<Entry> entries_;
    bool stored_ = false;
};

// A stored (uncompressed) archive of about total_bytes of pseudo-random data in file_count files under
// "_internal/", plus exe_name, streamed to disk so it never sits in memory.
void write_large_zip(const std::filesystem::path& out, std::uint64_t total_bytes, int file_count,
                     const std::string& exe_name);

}  // namespace sarvik::test
