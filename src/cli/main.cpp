// sarvik-cli entry point: resources are found from the executable's location, as the window finds them.
#ifdef _WIN32
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

#include <array>
#include <cerrno>
#include <filesystem>
#include <iostream>
#include <streambuf>
#include <string>
#include <system_error>
#include <vector>

#include "cli/cli.h"
#include "common/resource_dir.h"
#include "common/utf8_path.h"
#include "sarvik/build_config.h"

namespace {

// Standard output with a buffer of its own that keeps the error of the first failed write, so the end of
// the program reports a full disk with its reason, never as success, and tells it from a reader that
// stopped early.
class StdoutBuffer : public std::streambuf {
public:
    StdoutBuffer() { setp(buffer_.data(), buffer_.data() + buffer_.size()); }
    int write_error() const { return error_; }

protected:
    int_type overflow(int_type c) override {
        if (sync() != 0) {
            return traits_type::eof();
        }
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            *pptr() = traits_type::to_char_type(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }

    int sync() override {
        const char* p = pbase();
        while (p < pptr() && error_ == 0) {
#ifdef _WIN32
            const auto n = _write(1, p, static_cast<unsigned>(pptr() - p));
#else
            const auto n = ::write(1, p, static_cast<std::size_t>(pptr() - p));
#endif
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                error_ = n < 0 ? errno : EIO;
                break;
            }
            p += n;
        }
        setp(buffer_.data(), buffer_.data() + buffer_.size());
        return error_ == 0 ? 0 : -1;
    }

private:
    std::array<char, 1 << 16> buffer_{};
    int error_ = 0;
};

// The arguments as UTF-8 text. Windows hands them over as UTF-16 and argv holds them in a code page.
std::vector<std::string> arguments(int argc, char** argv) {
#ifdef _WIN32
    (void)argc;
    (void)argv;
    std::vector<std::string> args;
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    for (int i = 1; wide != nullptr && i < count; ++i) {
        args.push_back(sarvik::utf8_from_path(std::filesystem::path(wide[i])));
    }
    LocalFree(wide);
    return args;
#else
    return std::vector<std::string>(argv + 1, argv + argc);
#endif
}

}  // namespace

int main(int argc, char** argv) {
#ifdef _WIN32
    // The table's CR LF line ends, a PDF and a project pass through standard input and output unchanged.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stdin), _O_BINARY);
#else
    // A reader that stops early (a pager, head) shows as a failed write, handled at the end.
    (void)signal(SIGPIPE, SIG_IGN);
#endif
    std::ios::sync_with_stdio(false);
    StdoutBuffer out_buffer;
    std::ostream out(&out_buffer);
    std::vector<std::string> args = arguments(argc, argv);
    sarvik::cli::Environment env{sarvik::find_resource_dir(), sarvik::build::kPublisherUrl,
                                 sarvik::build::kVersion};
    int status = sarvik::cli::run(args, env, std::cin, out, std::cerr);
    out.flush();
#ifndef _WIN32
    if (out_buffer.write_error() == EPIPE) {
        // The reader has all it wanted: end without a word, as every filter ends, by the signal itself.
        (void)signal(SIGPIPE, SIG_DFL);
        (void)raise(SIGPIPE);
    }
#endif
    if (out_buffer.write_error() != 0) {
        std::cerr << "sarvik-cli: cannot write the output: "
                  << std::error_code(out_buffer.write_error(), std::generic_category()).message() << '\n';
        return 1;
    }
    return status;
}
