// Starting the install script on POSIX systems: /bin/sh in a new session, detached by a double fork; and
// finding the other processes of this executable.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "update/install_script.h"
#include "update/recovery.h"

namespace sarvik::update {

namespace {

void report_and_exit(int fd, int error) {
    [[maybe_unused]] const ssize_t written = write(fd, &error, sizeof(error));
    _exit(127);
}

}  // namespace

Result<void> launch_install_script(const std::filesystem::path& script) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(script, ec);
    if (ec || !std::filesystem::is_regular_file(absolute, ec)) {
        return make_error("the install script " + script.string() + " does not exist");
    }
    // Everything the children need is prepared here: after fork only async-signal-safe calls are allowed.
    const std::string path = absolute.string();
    const std::string dir = absolute.parent_path().string();
    long max_fd = sysconf(_SC_OPEN_MAX);
    if (max_fd < 0 || max_fd > 65536) {
        max_fd = 65536;
    }
    // The grandchild writes errno here if it cannot start the shell; a successful exec closes the pipe.
    int report[2];
    if (pipe(report) != 0) {
        return make_error(std::string("cannot start the install script: ") + std::strerror(errno));
    }
    fcntl(report[0], F_SETFD, FD_CLOEXEC);
    fcntl(report[1], F_SETFD, FD_CLOEXEC);

    const pid_t child = fork();
    if (child < 0) {
        const int error = errno;
        close(report[0]);
        close(report[1]);
        return make_error(std::string("cannot start the install script: ") + std::strerror(error));
    }
    if (child == 0) {
        // The intermediate child leaves our session and exits at once, so the script is adopted by init,
        // outlives the program and never waits as our zombie.
        close(report[0]);
        setsid();
        const pid_t grandchild = fork();
        if (grandchild < 0) {
            report_and_exit(report[1], errno);
        }
        if (grandchild != 0) {
            _exit(0);
        }
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        const int null_fd = open("/dev/null", O_RDWR);
        if (null_fd >= 0) {
            dup2(null_fd, 0);
            dup2(null_fd, 1);
            dup2(null_fd, 2);
        }
        for (int fd = 3; fd < max_fd; ++fd) {
            if (fd != report[1]) {
                close(fd);
            }
        }
        if (chdir(dir.c_str()) != 0) {
            report_and_exit(report[1], errno);
        }
        execl("/bin/sh", "sh", path.c_str(), static_cast<char*>(nullptr));
        report_and_exit(report[1], errno);
    }

    close(report[1]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t got = 0;
    do {
        got = read(report[0], &error, sizeof(error));
    } while (got < 0 && errno == EINTR);
    close(report[0]);
    if (got > 0) {
        return make_error(std::string("cannot start the install script: ") + std::strerror(error));
    }
    return {};
}

int count_other_instances() {
    // Where /proc tells each process's executable (Linux); elsewhere none are found.
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) {
        return 0;
    }
    const std::string own_pid = std::to_string(getpid());
    int others = 0;
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string pid = it->path().filename().string();
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos || pid == own_pid) {
            continue;
        }
        std::error_code unreadable;
        if (fs::read_symlink(it->path() / "exe", unreadable) == self && !unreadable) {
            ++others;
        }
    }
    return others;
}

}  // namespace sarvik::update
