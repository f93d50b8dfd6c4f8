#include "files/atomic_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <system_error>

namespace sarvik {
namespace {

namespace fs = std::filesystem;

std::string reason(int err) {
    return std::error_code(err, std::generic_category()).message();
}

// The file a chain of symbolic links ends at (also when that file does not exist yet), so replacing it
// keeps the links in place, as an in-place write would.
fs::path resolve_links(fs::path p) {
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(p, ec))) {
            return p;
        }
        fs::path next = fs::read_symlink(p, ec);
        if (ec) {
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

}  // namespace

Result<void> write_file_atomic(const fs::path& target_path, std::string_view bytes) {
    const fs::path target = resolve_links(target_path);
    const std::string shown = target_path.string();
    if (!target.has_filename()) {
        return make_error("cannot write " + shown + ": the path names a folder, not a file");
    }
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");

    fs::path temp;
    int fd = -1;
    for (unsigned attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        std::string name = ".";
        name += target.filename().string();
        name += ".tmp-";
        name += temp_suffix(attempt);
        temp = folder / name;
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (fd < 0) {
        return make_error("cannot create a file in " + folder.string() + ": " + reason(errno));
    }

    auto fail = [&](std::string what, int err) {
        ::close(fd);
        ::unlink(temp.c_str());
        return make_error(what + ": " + reason(err));
    };
    if (struct stat st; ::stat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
        // Replacing must not widen or narrow who may read the file.
        if (::fchmod(fd, st.st_mode & 07777) != 0) {
            return fail("cannot set the permissions of " + shown, errno);
        }
    }
    if (!write_all(fd, bytes)) {
        return fail("cannot write " + shown, errno);
    }
    if (::fsync(fd) != 0) {
        return fail("cannot write " + shown, errno);
    }
    if (::close(fd) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        return make_error("cannot write " + shown + ": " + reason(err));
    }
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        return make_error("cannot replace " + shown + ": " + reason(err));
    }
    // Make the rename itself durable. The new file is already in place, so a failure here is not one
    // of the write.
    if (int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}

}  // namespace sarvik
