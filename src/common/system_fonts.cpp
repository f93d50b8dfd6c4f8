/*
 * Asks Windows for its directory and appends the font folder; on failure, or on other systems, the
 * path is empty.
 */
#include "common/system_fonts.h"

#include <string>

#ifdef _WIN32
#include <windows.h>
#endif

namespace sarvik {

std::filesystem::path system_fonts_dir() {
#ifdef _WIN32
    std::wstring buffer(MAX_PATH, L'\0');
    UINT length = GetWindowsDirectoryW(buffer.data(), static_cast<UINT>(buffer.size()));
    // When the buffer is too small the call returns the size needed, terminator included, so a
    // second call fits.
    if (length >= buffer.size()) {
        buffer.resize(length);
        length = GetWindowsDirectoryW(buffer.data(), static_cast<UINT>(buffer.size()));
    }
    if (length == 0 || length >= buffer.size()) {
        return {};
    }
    buffer.resize(length);
    return std::filesystem::path(buffer) / L"Fonts";
#else
    return {};
#endif
}

}  // namespace sarvik
