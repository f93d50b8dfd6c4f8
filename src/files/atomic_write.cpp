#include "files/atomic_write.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <string>
#include <system_error>
#include <utility>

namespace sarvik {
namespace {

namespace fs = std::filesystem;

std::string reason(int err) {
    return std::error_code(err, std::generic_category()).message();
}

// The file a chain of symbolic links ends at (also when that file does not exist yet), so replacing it
// keeps the links in place, as an in-place write would. (The forms that throw are used where the others
// allocate: those are noexcept and would end the program when the memory runs out.)
fs::path resolve_links(fs::path p) {
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(p, ec))) {
            return p;
        }
        fs::path next;
        try {
            next = fs::read_symlink(p);
        } catch (const fs::filesystem_error&) {
            return p;
        }
        p = next.is_absolute() ? next : p.parent_path() / next;
    }
    return p;
}

// A name no other writer picks at the same moment: process id, a counter and the clock.
std::string temp_suffix(unsigned attempt) {
    static std::atomic<unsigned> counter{0};
    auto ticks = static_cast<unsigned long long>(std::chrono::steady_clock::now().time_since_epoch().count());
    unsigned long long mix = ticks ^ (static_cast<unsigned long long>(::getpid()) << 32) ^
                             (static_cast<unsigned long long>(counter.fetch_add(1)) << 16) ^ attempt;
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string s;
    for (int i = 0; i < 8; ++i) {
        s += kDigits[mix % 36];
        mix /= 36;
    }
    return s;
}

bool write_all(int fd, std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        ssize_t n = ::write(fd, p, left < (1u << 30) ? left : (1u << 30));
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}
bool write_pieces(int fd, BytePieces& pieces) {
    for (std::string_view piece = pieces.next(); !piece.empty(); piece = pieces.next()) {
        if (!write_all(fd, piece)) {
            return false;
        }
    }
    return true;
}

// Where the new bytes are first written: an unnamed file in the target's folder (Linux O_TMPFILE), which
// vanishes by itself if the program dies before it is complete, or else a hidden named one.
// It is closed, and removed unless it was renamed into place, when it goes out of scope, also when the
// memory runs out part way.
struct Temporary {
    int fd = -1;
    fs::path name;  // empty while the file is unnamed

    Temporary() = default;
    Temporary(int descriptor, fs::path named) : fd(descriptor), name(std::move(named)) {}
    Temporary(Temporary&& other) noexcept : fd(std::exchange(other.fd, -1)), name(std::move(other.name)) {
        other.name.clear();
    }
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;
    Temporary& operator=(Temporary&&) = delete;
    ~Temporary() { discard(); }
    // Closes the file; errno is the reason when it fails.
    bool close() {
        int fd_was = std::exchange(fd, -1);
        return fd_was < 0 || ::close(fd_was) == 0;
    }
    // The file is in place: nothing is left to remove.
    void keep() { name.clear(); }
    void discard() noexcept {
        int err = errno;  // the reason of the failure that brought us here
        if (fd >= 0) {
            ::close(fd);
            fd = -1;
        }
        if (!name.empty()) {
            ::unlink(name.c_str());
            name.clear();
        }
        errno = err;
    }
};

Result<Temporary> open_temporary(const fs::path& folder, const fs::path& target) {
#ifdef O_TMPFILE
    if (int fd = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666); fd >= 0) {
        return Temporary{fd, {}};
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return make_error("cannot create a file in " + folder.string() + ": " + reason(errno));
    }
#endif
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        fs::path name = folder / ("." + target.filename().string() + ".tmp-" + temp_suffix(attempt));
        int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            return Temporary{fd, std::move(name)};
        }
        if (errno != EEXIST) {
            break;
        }
    }
    return make_error("cannot create a file in " + folder.string() + ": " + reason(errno));
}

// Gives a complete unnamed temporary a hidden name beside the target, just before it is renamed over it.
bool name_temporary(Temporary& t, const fs::path& folder, const fs::path& target) {
    const std::string fd_path = "/proc/self/fd/" + std::to_string(t.fd);
    for (unsigned attempt = 0; attempt < 100; ++attempt) {
        fs::path name = folder / ("." + target.filename().string() + ".tmp-" + temp_suffix(attempt));
        if (::linkat(AT_FDCWD, fd_path.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            t.name = std::move(name);
            return true;
        }
        if (errno != EEXIST) {
            return false;
        }
    }
    return false;
}

// Removes hidden copies that an earlier save of the same file left when it was killed in the instant
// between naming its complete temporary and renaming it (see replace_file_posix). Only names of this
// program's pattern count, and only when untouched for ten minutes, so no save in progress is disturbed.
void remove_stale_temporaries(const fs::path& folder, const fs::path& target) {
    const std::string prefix = "." + target.filename().string() + ".tmp-";
    constexpr std::size_t kSuffixLength = 8;
    // Read with the system's calls: std::filesystem's iterator allocates where it may not throw, so
    // running out of memory there would end the program.
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return;  // a folder that cannot be read keeps its copies; the write itself says what is wrong
    }
    struct Closer {
        DIR* d;
        ~Closer() { ::closedir(d); }
    } closer{dir};
    const time_t stale_before = ::time(nullptr) - time_t{10} * 60;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name.size() != prefix.size() + kSuffixLength || !name.starts_with(prefix) ||
            name.find_first_not_of("0123456789abcdefghijklmnopqrstuvwxyz", prefix.size()) != name.npos) {
            continue;
        }
        struct stat st;
        if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_mtime < stale_before) {
            ::unlinkat(::dirfd(dir), entry->d_name, 0);
        }
    }
}

// The POSIX replacement: write and flush the temporary, then rename it over the target. While the bytes
// are written the temporary has no name, so a killed save leaves nothing behind; only the two calls that
// name and rename a complete file come after it has one.
Result<void> replace_file_posix(const fs::path& target, const fs::path& folder, BytePieces& pieces,
                                const std::string& shown) {
    auto opened = open_temporary(folder, target);
    if (!opened) {
        return Error{opened.error()};
    }
    Temporary t = std::move(*opened);
    auto fail = [&](const std::string& what, int err) {
        t.discard();
        return make_error(what + ": " + reason(err));
    };
    if (struct stat st; ::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        // Replacing must not widen or narrow who may read the file.
        if (::fchmod(t.fd, st.st_mode & 07777) != 0) {
            return fail("cannot set the permissions of " + shown, errno);
        }
    }
    if (!write_pieces(t.fd, pieces)) {
        return fail("cannot write " + shown, errno);
    }
    if (::fsync(t.fd) != 0) {
        return fail("cannot write " + shown, errno);
    }
    if (t.name.empty()) {
        // A new file goes straight to its name. An existing one is replaced through a hidden name that
        // is given only now, complete and flushed, and renamed over the target at once; the descriptor is
        // closed only after that, so nothing runs between the two calls.
        const std::string fd_path = "/proc/self/fd/" + std::to_string(t.fd);
        if (::linkat(AT_FDCWD, fd_path.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            t.close();
            return {};
        }
        if (errno != EEXIST || !name_temporary(t, folder, target)) {
            return fail("cannot write " + shown, errno);
        }
        if (::rename(t.name.c_str(), target.c_str()) != 0) {
            return fail("cannot replace " + shown, errno);
        }
        t.keep();
        t.close();  // the bytes are flushed and in place; nothing is left to fail
        return {};
    }
    if (!t.close()) {
        return fail("cannot write " + shown, errno);
    }
    if (::rename(t.name.c_str(), target.c_str()) != 0) {
        return fail("cannot replace " + shown, errno);
    }
    t.keep();
    return {};
}

}  // namespace

Result<void> write_file_atomic(const fs::path& target_path, std::string_view bytes) {
    WholeBytes whole(bytes);
    return write_file_atomic(target_path, whole);
}

Result<void> write_file_atomic(const fs::path& target_path, BytePieces& pieces) {
    const fs::path target = resolve_links(target_path);
    const std::string shown = target_path.string();
    if (!target.has_filename()) {
        return make_error("cannot write " + shown + ": the path names a folder, not a file");
    }
    // Only a regular file is replaced. A FIFO, a device or a socket would lose its node to a plain file
    // (/dev/null among them); a link still standing here is part of a loop or of too long a chain.
    if (struct stat st; ::lstat(target.c_str(), &st) == 0) {
        if (S_ISLNK(st.st_mode)) {
            return make_error("cannot write " + shown + ": " + reason(ELOOP));
        }
        if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
            return make_error(shown + " is not a regular file");
        }
    }
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    remove_stale_temporaries(folder, target);
    auto replaced = replace_file_posix(target, folder, pieces, shown);
    if (!replaced) {
        return replaced;
    }
    // Make the new name durable. The new file is already in place, so a failure here is not one of the
    // write.
    if (int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

}  // namespace sarvik
