#include "support/run_process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "support/temp_dir.h"

extern char** environ;

namespace sarvik::test {

namespace {

// Starts program with its standard streams opened on the given files and waits for its end. Returns the
// exit status, -1 when it does not exit normally; throws when it cannot start.
int spawn_and_wait(const std::string& program, const std::vector<std::string>& args, bool search_path,
                   const std::string& out_path, const std::string& err_path) {
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int rc = search_path ? posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ)
                               : posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        throw std::runtime_error("cannot start " + program);
    }
    int wstatus = 0;
    while (waitpid(pid, &wstatus, 0) < 0) {
        if (errno != EINTR) {
            throw std::runtime_error("lost track of " + program);
        }
    }
    return WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
}

}  // namespace

ProcessResult run_process(const std::string& program, const std::vector<std::string>& args) {
    TempDir dir;
    const std::string out_path = (dir / "out").string();
    const std::string err_path = (dir / "err").string();
    ProcessResult r;
    r.status = spawn_and_wait(program, args, false, out_path, err_path);
    r.out = read_file(out_path);
    r.err = read_file(err_path);
    return r;
}

int run_program(const std::vector<std::string>& argv) {
    if (argv.empty()) {
        return -1;
    }
    try {
        return spawn_and_wait(argv[0], {argv.begin() + 1, argv.end()}, true, "/dev/null", "/dev/null");
    } catch (const std::runtime_error&) {
        return -1;
    }
}

void run_or_throw(const std::vector<std::string>& argv) {
    if (run_program(argv) != 0) {
        std::string command;
        for (const std::string& a : argv) {
            command += (command.empty() ? "" : " ") + a;
        }
        throw std::runtime_error("command failed: " + command);
    }
}

}  // namespace sarvik::test
