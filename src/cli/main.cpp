// sarvik-cli entry point: resources are looked up beside the executable, as the window does.
#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include <filesystem>
#include <iostream>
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
    std::cout.sync_with_stdio(false);
    int status = sarvik::cli::run(args, env, std::cout, std::cerr);
    std::cout.flush();
    return std::cout ? status : 1;
}
