/*
 * Gives a test its own folder, a working directory that is put back afterwards, and reads and
 * writes of whole files. The constructors and file helpers throw when they fail, while the
 * destructors pass an error_code so that a failed clean-up does not throw. A ScopedWorkingDir
 * declared after the TempDir it enters is destroyed first, so the process leaves the folder before
 * it is removed.
 */
#include "support/temp_dir.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace sarvik::test {

#ifdef _WIN32
// No mkdtemp on Windows: a folder name from the clock and a counter, taken only if nobody has it.
TempDir::TempDir() {
    // Shared by all instances in the process, so two folders made at the same clock reading still
    // get different names.
    static std::atomic<unsigned> counter{0};
    auto seed = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path candidate =
            std::filesystem::temp_directory_path() /
            ("sarvik-test-" + std::to_string(seed) + "-" + std::to_string(counter.fetch_add(1)));
        std::error_code ec;
        // create_directory returns false when the name is already taken, and the next attempt then
        // uses a new counter value.
        if (std::filesystem::create_directory(candidate, ec)) {
            path_ = std::filesystem::canonical(candidate);
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}
#else
TempDir::TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "sarvik-test-XXXXXX").string();
    // mkdtemp replaces the X characters in place and creates the folder in the same step, so it
    // needs a writable string.
    if (mkdtemp(tmpl.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    // The real path: tests compare it with the working directory and with paths the code resolves.
    path_ = std::filesystem::canonical(tmpl);
}
#endif

TempDir::~TempDir() {
    std::error_code ec;
    // Tests may leave read-only folders behind; make them writable so they can go.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        // The iterator enters a folder on the next increment, so the folder's permissions are
        // widened before its contents are listed.
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    }
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add,
                                 ec);
    std::filesystem::remove_all(path_, ec);
}

ScopedWorkingDir::ScopedWorkingDir(const std::filesystem::path& dir)
    : previous_(std::filesystem::current_path()) {
    // If this throws, the destructor does not run, and the working directory has not changed. The
    // directory is shared by the whole process, so nested scopes must end in reverse order.
    std::filesystem::current_path(dir);
}

ScopedWorkingDir::~ScopedWorkingDir() {
    std::error_code ec;
    std::filesystem::current_path(previous_, ec);
}

std::string read_file(const std::filesystem::path& p) {
    // Binary mode keeps line endings as they are on Windows, so the result matches the bytes on
    // disk.
    std::ifstream in(p, std::ios::binary);
    if (!in) {
        throw std::runtime_error("cannot read " + p.string());
    }
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::filesystem::path& p, std::string_view bytes) {
    // A bare file name has an empty parent path, which names no folder to create.
    if (p.has_parent_path()) {
        std::filesystem::create_directories(p.parent_path());
    }
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open is caught here too, since writing to an unopened stream leaves it in a failed
    // state.
    if (!out) {
        throw std::runtime_error("cannot write " + p.string());
    }
}

}  // namespace sarvik::test
