// sarvik-cli entry point: resources are looked up beside the executable, as the window does.
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "cli/cli.h"
#include "sarvik/build_config.h"

namespace {

std::filesystem::path resource_dir(const char* argv0) {
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::canonical("/proc/self/exe", ec);
    if (ec) {
        exe = std::filesystem::absolute(argv0, ec);
    }
    std::filesystem::path beside = exe.parent_path();
    if (std::filesystem::exists(beside / "images", ec) || std::filesystem::exists(beside / "logo.png", ec)) {
        return beside;
    }
    return std::filesystem::current_path(ec);
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    _setmode(_fileno(stdout), _O_BINARY);  // the table's CR LF line ends go out unchanged
#endif
    std::vector<std::string> args(argv + 1, argv + argc);
    sarvik::cli::Environment env{resource_dir(argv[0]), sarvik::build::kPublisherUrl};
    // The output is gathered and written at the end in one place, so a failed write (a full disk, a closed
    // pipe) is seen with its reason and never passes for success.
    std::ostringstream out;
    int status = sarvik::cli::run(args, env, out, std::cerr);
    const std::string text = std::move(out).str();
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0) {
        int err = errno;
        std::cerr << "sarvik-cli: cannot write the output"
                  << (err != 0 ? ": " + std::error_code(err, std::generic_category()).message()
                               : std::string())
                  << '\n';
        return 1;
    }
    return status;
}
