#include "files/bounded_read.h"

#include <cerrno>
#include <new>
#include <system_error>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <fstream>
#endif

namespace sarvik {
namespace {

std::string reason(int err) {
    return std::error_code(err, std::generic_category()).message();
}

std::string too_large(const std::filesystem::path& path, std::size_t max_bytes) {
    return path.string() + " is too large to load: a project file holds at most " +
           std::to_string(max_bytes >> 20) + " MiB";
}

#ifndef _WIN32

const char* not_a_file(mode_t mode) {
    if (S_ISDIR(mode)) {
        return "a folder";
    }
    if (S_ISFIFO(mode)) {
        return "a FIFO (named pipe)";
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return "a device";
    }
    if (S_ISSOCK(mode)) {
        return "a socket";
    }
    return "not a regular file";
}

// POSIX: open without blocking (a FIFO with no writer would otherwise wait for ever), then judge the
// opened object itself, so a path swapped between a check and the open cannot slip through.
Result<std::string> read_posix(const std::filesystem::path& path, std::size_t max_bytes) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return make_error("cannot open " + path.string() + ": " + reason(errno));
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        return make_error("cannot read " + path.string() + ": " + reason(errno));
    }
    if (!S_ISREG(st.st_mode)) {
        return make_error("cannot open " + path.string() + ": it is " + not_a_file(st.st_mode) +
                          ", not a project file");
    }
    if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > max_bytes) {
        return make_error(too_large(path, max_bytes));
    }
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buf[1 << 16];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return make_error("cannot read " + path.string() + ": " + reason(errno));
        }
        if (n == 0) {
            return bytes;
        }
        // The file may grow while it is read.
        if (bytes.size() + static_cast<std::size_t>(n) > max_bytes) {
            return make_error(too_large(path, max_bytes));
        }
        bytes.append(buf, static_cast<std::size_t>(n));
    }
}

#else

Result<std::string> read_portable(const std::filesystem::path& path, std::size_t max_bytes) {
    std::error_code ec;
    auto status = std::filesystem::status(path, ec);
    if (ec) {
        return make_error("cannot open " + path.string() + ": " + ec.message());
    }
    if (!std::filesystem::is_regular_file(status)) {
        return make_error("cannot open " + path.string() + ": it is not a regular file, not a project file");
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return make_error("cannot open " + path.string() + ": " + reason(errno));
    }
    std::string bytes;
    char buf[1 << 16];
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        if (bytes.size() + static_cast<std::size_t>(in.gcount()) > max_bytes) {
            return make_error(too_large(path, max_bytes));
        }
        bytes.append(buf, static_cast<std::size_t>(in.gcount()));
    }
    if (in.bad()) {
        return make_error("cannot read " + path.string());
    }
    return bytes;
}

#endif

}  // namespace

Result<std::string> read_regular_file(const std::filesystem::path& path, std::size_t max_bytes) {
    try {
#ifndef _WIN32
        return read_posix(path, max_bytes);
#else
        return read_portable(path, max_bytes);
#endif
    } catch (const std::bad_alloc&) {
        return make_error("cannot load " + path.string() + ": the memory ran out");
    }
}

}  // namespace sarvik
