// A temporary folder for a test, removed with everything in it when the test ends, and small file helpers.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace sarvik::test {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

// Makes dir the working directory until the end of the scope.
class ScopedWorkingDir {
public:
    explicit ScopedWorkingDir(const std::filesystem::path& dir);
    ~ScopedWorkingDir();
    ScopedWorkingDir(const ScopedWorkingDir&) = delete;
    ScopedWorkingDir& operator=(const ScopedWorkingDir&) = delete;

private:
    std::filesystem::path previous_;
};

std::string read_file(const std::filesystem::path& p);
// Writes the bytes, creating the folders on the way.
void write_file(const std::filesystem::path& p, std::string_view bytes);

}  // namespace sarvik::test
