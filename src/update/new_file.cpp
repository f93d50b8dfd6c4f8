#include "update/new_file.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <system_error>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace sarvik::update {

namespace {

#ifdef _WIN32
std::string last_error_text(DWORD code) {
    return std::system_category().message(static_cast<int>(code));
}
#endif

}  // namespace

Result<FilePtr> create_new_file(const std::filesystem::path& path) {
    std::error_code ec;
    // remove() takes a link away, not its target; a folder with something in it stays and fails below.
    std::filesystem::remove(path, ec);
#ifdef _WIN32
    // CREATE_NEW fails on any existing name, a link or junction included, so nothing is followed.
    HANDLE handle = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return make_error("cannot create " + path.string() + ": " + last_error_text(GetLastError()));
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (fd < 0) {
        CloseHandle(handle);
        return make_error("cannot create " + path.string());
    }
    std::FILE* file = _fdopen(fd, "wb");
    if (file == nullptr) {
        _close(fd);
    }
#else
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        return make_error("cannot create " + path.string() + ": " + std::strerror(errno));
    }
    std::FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        ::close(fd);
    }
#endif
    if (file == nullptr) {
        std::filesystem::remove(path, ec);
        return make_error("cannot create " + path.string());
    }
    return FilePtr(file);
}

Result<void> write_new_file(const std::filesystem::path& path, std::string_view text) {
    auto file = create_new_file(path);
    if (!file) {
        return make_error(file.error());
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), file->get()) == text.size();
    const bool closed = std::fclose(file->release()) == 0;
    if (!written || !closed) {
        std::error_code ec;
        std::filesystem::remove(path, ec);
        return make_error("cannot write " + path.string());
    }
    return {};
}

}  // namespace sarvik::update
