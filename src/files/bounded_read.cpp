/*
 * Opens a regular file, refuses it when it is over a byte limit, and hands out its bytes through a
 * reader that goes on counting against that limit. The open step makes the type and size checks
 * and passes the open file to a reader, which owns it until destroyed. Reads then move forward
 * through the file until one returns 0. The whole-file function at the end runs this same path
 * through a fixed buffer and turns an exhausted memory into an ordinary error.
 */
#include "files/bounded_read.h"

#include <cerrno>
#include <new>
#include <system_error>
#include <utility>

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

// The shift turns bytes into whole MiB, rounding down: 268435456 >> 20 gives 256.
std::string too_large(const std::filesystem::path& path, std::size_t max_bytes) {
    return path.string() + " is too large to load: a project file holds at most " +
           std::to_string(max_bytes >> 20) + " MiB";
}

#ifndef _WIN32

// Called only once S_ISREG has failed, so the last return covers whatever kind the tests above it
// do not name.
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

#endif

}  // namespace

RegularFileReader::RegularFileReader(const std::filesystem::path& path, std::size_t max_bytes,
                                     std::size_t size_at_open)
    : path_(path), max_bytes_(max_bytes), size_at_open_(size_at_open) {}

// Leaves -1 in the source so that only one of the two readers closes the descriptor; open() relies
// on this when it returns its local reader inside the Result.
RegularFileReader::RegularFileReader(RegularFileReader&& other) noexcept
    : path_(std::move(other.path_)),
      max_bytes_(other.max_bytes_),
      size_at_open_(other.size_at_open_),
      read_so_far_(other.read_so_far_),
#ifndef _WIN32
      fd_(std::exchange(other.fd_, -1)) {
}
#else
      in_(std::move(other.in_)) {
}
#endif

#ifndef _WIN32

RegularFileReader::~RegularFileReader() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

// POSIX: open without blocking (a FIFO with no writer would otherwise wait for ever), then judge the
// opened object itself, so a path swapped between a check and the open cannot slip through.
Result<RegularFileReader> RegularFileReader::open(const std::filesystem::path& path, std::size_t max_bytes) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        return make_error("cannot open " + path.string() + ": " + reason(errno));
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        // Saved before close, which may overwrite errno.
        int err = errno;
        ::close(fd);
        return make_error("cannot read " + path.string() + ": " + reason(err));
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return make_error("cannot open " + path.string() + ": it is " + not_a_file(st.st_mode) +
                          ", not a project file");
    }
    // The sign is tested first, since a negative size cast to unsigned would become a huge number.
    // A file of exactly max_bytes passes.
    if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > max_bytes) {
        ::close(fd);
        return make_error(too_large(path, max_bytes));
    }
    RegularFileReader reader(path, max_bytes, static_cast<std::size_t>(st.st_size));
    // From here the reader's destructor closes the descriptor; the refusals above each had to
    // close it themselves.
    reader.fd_ = fd;
    return reader;
}

// One successful system call per call, so a result shorter than `size` does not mean the end. A
// `size` of 0 would return 0 and look like the end.
Result<std::size_t> RegularFileReader::read(char* into, std::size_t size) {
    for (;;) {
        ssize_t n = ::read(fd_, into, size);
        if (n < 0) {
            // A signal arrived before any byte was read, so nothing is lost by asking again.
            if (errno == EINTR) {
                continue;
            }
            return make_error("cannot read " + path_.string() + ": " + reason(errno));
        }
        // The file may grow while it is read.
        read_so_far_ += static_cast<std::size_t>(n);
        // The count spans all calls. With a limit of 100, reads of 60 and 50 bytes make 110 and
        // the second one fails, although its bytes are already in `into`.
        if (read_so_far_ > max_bytes_) {
            return make_error(too_large(path_, max_bytes_));
        }
        return static_cast<std::size_t>(n);
    }
}

#else

RegularFileReader::~RegularFileReader() = default;

Result<RegularFileReader> RegularFileReader::open(const std::filesystem::path& path, std::size_t max_bytes) {
    std::error_code ec;
    auto status = std::filesystem::status(path, ec);
    if (ec) {
        return make_error("cannot open " + path.string() + ": " + ec.message());
    }
    if (!std::filesystem::is_regular_file(status)) {
        return make_error("cannot open " + path.string() + ": it is not a regular file, not a project file");
    }
    auto in = std::make_unique<std::ifstream>(path, std::ios::binary);
    if (!*in) {
        return make_error("cannot open " + path.string() + ": " + reason(errno));
    }
    std::size_t size = 0;
    // If the size cannot be had, it stays 0 and the open still succeeds; read() enforces the limit
    // regardless.
    if (auto bytes = std::filesystem::file_size(path, ec); !ec) {
        if (bytes > max_bytes) {
            return make_error(too_large(path, max_bytes));
        }
        size = static_cast<std::size_t>(bytes);
    }
    RegularFileReader reader(path, max_bytes, size);
    reader.in_ = std::move(in);
    return reader;
}

Result<std::size_t> RegularFileReader::read(char* into, std::size_t size) {
    in_->read(into, static_cast<std::streamsize>(size));
    // Only bad() counts as failure: a last, short read also sets failbit along with eofbit, and
    // its bytes, counted by gcount(), must still be delivered. The call after that gets 0.
    if (in_->bad()) {
        return make_error("cannot read " + path_.string());
    }
    auto n = static_cast<std::size_t>(in_->gcount());
    read_so_far_ += n;
    if (read_so_far_ > max_bytes_) {
        return make_error(too_large(path_, max_bytes_));
    }
    return n;
}

#endif

namespace {

Result<std::string> read_whole(const std::filesystem::path& path, std::size_t max_bytes) {
    auto reader = RegularFileReader::open(path, max_bytes);
    if (!reader) {
        return Error{reader.error()};
    }
    std::string bytes;
    // Only a head start, bounded by max_bytes because open() refused anything larger; append still
    // grows the string if the file does.
    bytes.reserve(reader->size_at_open());
    char buf[1 << 16];
    for (;;) {
        auto n = reader->read(buf, sizeof buf);
        if (!n) {
            return Error{n.error()};
        }
        if (*n == 0) {
            return bytes;
        }
        bytes.append(buf, *n);
    }
}

}  // namespace

Result<std::string> read_regular_file(const std::filesystem::path& path, std::size_t max_bytes) {
    // The reserve or a later append may throw; unwinding destroys the reader, which closes the
    // file, before the error is made.
    try {
        return read_whole(path, max_bytes);
    } catch (const std::bad_alloc&) {
        return make_error("cannot load " + path.string() + ": the memory ran out");
    }
}

}  // namespace sarvik
