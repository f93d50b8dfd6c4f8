// Windows side of write_file_atomic: a rename does not replace an existing file there, so the new bytes
// go to a temporary file that ReplaceFileW swaps in (keeping the target's attributes and security) or,
// for a new file, MoveFileExW moves into place.
#include <windows.h>

#include <atomic>
#include <string>
#include <string_view>

#include "files/atomic_write.h"

namespace sarvik {
namespace {

namespace fs = std::filesystem;

std::string utf8(const std::wstring& w) {
    if (w.empty()) {
        return {};
    }
    int n =
        WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

// The system's text for an error code, as one line without the final full stop.
std::string reason(DWORD err) {
    wchar_t* text = nullptr;
    DWORD n = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
        err, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring w = n > 0 && text != nullptr ? std::wstring(text, n) : std::wstring();
    LocalFree(text);
    while (!w.empty() && (w.back() == L'\r' || w.back() == L'\n' || w.back() == L' ' || w.back() == L'.')) {
        w.pop_back();
    }
    return w.empty() ? "error " + std::to_string(err) : utf8(w);
}

// A name no other writer picks at the same moment: process id, a counter and the clock.
std::wstring unique_suffix(unsigned attempt) {
    static std::atomic<unsigned> counter{0};
    unsigned long long mix = GetTickCount64() ^
                             (static_cast<unsigned long long>(GetCurrentProcessId()) << 32) ^
                             (static_cast<unsigned long long>(counter.fetch_add(1)) << 16) ^ attempt;
    LARGE_INTEGER qpc;
    QueryPerformanceCounter(&qpc);
    mix ^= static_cast<unsigned long long>(qpc.QuadPart) * 0x9E3779B97F4A7C15ULL;
    static constexpr wchar_t kDigits[] = L"0123456789abcdefghijklmnopqrstuvwxyz";
    std::wstring s;
    for (int i = 0; i < 8; ++i) {
        s += kDigits[mix % 36];
        mix /= 36;
    }
    return s;
}

bool write_all(HANDLE file, std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        DWORD chunk = left < (1u << 30) ? static_cast<DWORD>(left) : (1u << 30);
        DWORD written = 0;
        if (!WriteFile(file, p, chunk, &written, nullptr)) {
            return false;
        }
        p += written;
        left -= written;
    }
    return true;
}

bool write_pieces(HANDLE file, BytePieces& pieces) {
    for (std::string_view piece = pieces.next(); !piece.empty(); piece = pieces.next()) {
        if (!write_all(file, piece)) {
            return false;
        }
    }
    return true;
}

// Whether the path names a device or a pipe rather than a file on a disk ("NUL", "COM1", "\\.\pipe\x"):
// it is refused before anything is written. The target is opened without access, which looks at a device
// without touching it; a pipe is not opened at all, which would connect to it.
bool names_a_device(const std::wstring& path) {
    auto starts = [&](std::wstring_view prefix) {
        return path.size() >= prefix.size() &&
               CompareStringOrdinal(path.data(), static_cast<int>(prefix.size()), prefix.data(),
                                    static_cast<int>(prefix.size()), TRUE) == CSTR_EQUAL;
    };
    if (starts(L"\\\\.\\pipe\\") || starts(L"\\\\?\\pipe\\")) {
        return true;
    }
    HANDLE h = CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        return false;  // nothing there yet, or nothing that can be looked at: the write says why
    }
    const DWORD type = GetFileType(h);
    CloseHandle(h);
    return type != FILE_TYPE_DISK;
}

}  // namespace

Result<void> write_file_atomic(const fs::path& target, std::string_view bytes) {
    WholeBytes whole(bytes);
    return write_file_atomic(target, whole);
}

Result<void> write_file_atomic(const fs::path& target, BytePieces& pieces) {
    const std::string shown = utf8(target.wstring());
    if (!target.has_filename()) {
        return make_error("cannot write " + shown + ": the path names a folder, not a file");
    }
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(L".");
    const std::wstring target_w = target.wstring();

    if (names_a_device(target_w)) {
        return make_error(shown + " is not a regular file");
    }
    DWORD attributes = GetFileAttributesW(target_w.c_str());
    const bool exists = attributes != INVALID_FILE_ATTRIBUTES;
    if (exists && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return make_error("cannot write " + shown + ": the path names a folder, not a file");
    }
    if (exists && (attributes & FILE_ATTRIBUTE_READONLY)) {
        return make_error("cannot replace " + shown + ": the file is read-only");
    }

    // Every name is made before the temporary exists: once it does, only the pieces' making can run out
    // of memory before the file is removed again or in place, and that removes it.
    // With a backup name, every failure of ReplaceFileW leaves both files where they can be put back:
    // the old file under its own name or under the backup name.
    const std::wstring backup_w =
        (folder / (L"." + target.filename().wstring() + L".old-" + unique_suffix(0))).wstring();
    std::wstring temp_w;
    HANDLE file = INVALID_HANDLE_VALUE;
    DWORD err = 0;
    for (unsigned attempt = 0; attempt < 100 && file == INVALID_HANDLE_VALUE; ++attempt) {
        temp_w =
            (folder / (L"." + target.filename().wstring() + L".tmp-" + unique_suffix(attempt))).wstring();
        file = CreateFileW(temp_w.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
        err = file == INVALID_HANDLE_VALUE ? GetLastError() : 0;
        if (file == INVALID_HANDLE_VALUE && err != ERROR_FILE_EXISTS && err != ERROR_ALREADY_EXISTS) {
            break;
        }
    }
    if (file == INVALID_HANDLE_VALUE) {
        return make_error("cannot create a file in " + utf8(folder.wstring()) + ": " + reason(err));
    }

    bool wrote = false;
    try {
        // The pieces are made as they are written, so memory may run out here: the temporary goes.
        wrote = write_pieces(file, pieces) && FlushFileBuffers(file);
    } catch (...) {
        CloseHandle(file);
        DeleteFileW(temp_w.c_str());
        throw;
    }
    if (!wrote) {
        err = GetLastError();
        CloseHandle(file);
        DeleteFileW(temp_w.c_str());
        return make_error("cannot write " + shown + ": " + reason(err));
    }
    if (!CloseHandle(file)) {
        err = GetLastError();
        DeleteFileW(temp_w.c_str());
        return make_error("cannot write " + shown + ": " + reason(err));
    }

    if (!exists) {
        if (!MoveFileExW(temp_w.c_str(), target_w.c_str(),
                         MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
            err = GetLastError();
            DeleteFileW(temp_w.c_str());
            return make_error("cannot replace " + shown + ": " + reason(err));
        }
        return {};
    }

    // The replaced file's attributes (hidden, for one) stay with the name, as ReplaceFileW promises; set
    // here as well, for the file systems and emulations that do not carry them over.
    constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    if (attributes & kKept) {
        SetFileAttributesW(temp_w.c_str(), attributes & kKept);
    }

    if (ReplaceFileW(target_w.c_str(), temp_w.c_str(), backup_w.c_str(), REPLACEFILE_IGNORE_MERGE_ERRORS,
                     nullptr, nullptr)) {
        DeleteFileW(backup_w.c_str());
        return {};
    }
    err = GetLastError();
    if (err == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2 &&
        !MoveFileExW(backup_w.c_str(), target_w.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        // The old file was moved aside and cannot be moved back: say where it is rather than lose it.
        DeleteFileW(temp_w.c_str());
        return make_error("cannot replace " + shown + ": " + reason(err) + "; the old file is " +
                          utf8(backup_w));
    }
    DeleteFileW(temp_w.c_str());
    if (GetFileAttributesW(target_w.c_str()) != INVALID_FILE_ATTRIBUTES) {
        DeleteFileW(backup_w.c_str());
    }
    return make_error("cannot replace " + shown + ": " + reason(err));
}

}  // namespace sarvik
