/*
 * Starts child programs with posix_spawn, waits for them and reports how they ended. Calls that
 * need the output pass through capture, which places the input, output and error streams in files
 * of a temporary folder and reads them back once the child is gone; the others hand default
 * streams straight to spawn_and_wait, so the output is dropped. Because these streams are files
 * and not pipes, a child can write a lot without blocking on a reader. A program that cannot start
 * raises an exception, which run_program turns into -1.
 */
#include "support/run_process.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "support/temp_dir.h"

extern char** environ;

namespace sarvik::test {

namespace {

// Default-constructed streams read nothing and discard what is written, which is what run_program
// relies on.
struct Streams {
    std::string in_path = "/dev/null";
    std::string out_path = "/dev/null";
    std::string err_path = "/dev/null";
    int out_fd = -1;  // used for standard output instead of out_path when set
    bool sigpipe_ignored = false;
};

// At most one field is set: an exit with 3 gives status 3 and signal 0, a kill by signal 9 gives
// status -1 and signal 9.
struct Ending {
    int status = -1;
    int signal = 0;
};

// Starts program with its standard streams opened on the given files and waits for its end; throws when
// it cannot start.
Ending spawn_and_wait(const std::string& program, const std::vector<std::string>& args, bool search_path,
                      const Streams& streams) {
    // These pointers borrow the characters of program and args, so both must stay unchanged until
    // the spawn call returns. The casts are there because posix_spawn takes non-const pointers,
    // though it does not write through them.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& a : args) {
        argv.push_back(const_cast<char*>(a.c_str()));
    }
    // The argument list has no count; the null pointer marks its end.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, streams.in_path.c_str(), O_RDONLY, 0);
    if (streams.out_fd >= 0) {
        posix_spawn_file_actions_adddup2(&actions, streams.out_fd, 1);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, streams.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0600);
    }
    posix_spawn_file_actions_addopen(&actions, 2, streams.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // SIGPIPE starts at its default unless asked; an ignored signal stays ignored across exec, so that case
    // ignores it here for the moment of the start.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    struct sigaction previous {};
    if (streams.sigpipe_ignored) {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        // The disposition belongs to the whole process, so other threads also have SIGPIPE ignored
        // until it is put back below.
        sigaction(SIGPIPE, &ignore, &previous);
    } else {
        sigaddset(&defaults, SIGPIPE);
        posix_spawnattr_setsigdefault(&attr, &defaults);
        // The signal set has an effect only with this flag; without it a SIGPIPE ignored by the
        // test process would stay ignored in the child.
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);
    }
    pid_t pid = 0;
    const int rc = search_path ? posix_spawnp(&pid, program.c_str(), &actions, &attr, argv.data(), environ)
                               : posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
    // This comes before rc is looked at, so a failed start also leaves the test process with its
    // former disposition.
    if (streams.sigpipe_ignored) {
        sigaction(SIGPIPE, &previous, nullptr);
    }
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number and leaves no child to wait for, so the throw must come
    // before waitpid.
    if (rc != 0) {
        throw std::runtime_error("cannot start " + program);
    }
    int wstatus = 0;
    // A signal handled during the wait interrupts waitpid with EINTR while the child still runs,
    // so the wait is repeated.
    while (waitpid(pid, &wstatus, 0) < 0) {
        if (errno != EINTR) {
            throw std::runtime_error("lost track of " + program);
        }
    }
    Ending e;
    if (WIFEXITED(wstatus)) {
        e.status = WEXITSTATUS(wstatus);
    } else if (WIFSIGNALED(wstatus)) {
        e.signal = WTERMSIG(wstatus);
    }
    return e;
}

ProcessResult capture(const std::string& program, const std::vector<std::string>& args, bool search_path,
                      const ProcessOptions& options) {
    // The folder lives until the return, after the output files have been read into the result.
    TempDir dir;
    Streams streams;
    streams.in_path = (dir / "in").string();
    streams.out_path = options.output_file.empty() ? (dir / "out").string() : options.output_file;
    streams.err_path = (dir / "err").string();
    write_file(streams.in_path, options.input);
    int pipe_fds[2] = {-1, -1};
    if (options.output_closed) {
        if (pipe(pipe_fds) != 0) {
            throw std::runtime_error("pipe failed");
        }
        // Closing the read end before the start means that the child's first write already finds
        // no reader: it gets SIGPIPE, or the error EPIPE when that signal is ignored.
        close(pipe_fds[0]);
        streams.out_fd = pipe_fds[1];
    }
    streams.sigpipe_ignored = options.sigpipe_ignored;
    ProcessResult r;
    try {
        const Ending e = spawn_and_wait(program, args, search_path, streams);
        r.status = e.status;
        r.signal = e.signal;
    } catch (...) {
        // The descriptor is a plain int with no owner, so it has to be closed on this path as well
        // as on the normal one.
        if (pipe_fds[1] >= 0) {
            close(pipe_fds[1]);
        }
        throw;
    }
    if (pipe_fds[1] >= 0) {
        close(pipe_fds[1]);
    }
    // With output_file set or the output closed, out stays empty. Reading back a device such as
    // /dev/full would yield zero bytes without end.
    if (options.output_file.empty() && !options.output_closed) {
        r.out = read_file(streams.out_path);
    }
    r.err = read_file(streams.err_path);
    return r;
}

}  // namespace

ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                          const ProcessOptions& options) {
    return capture(program, args, false, options);
}

ProcessResult run_tool(const std::vector<std::string>& argv, const ProcessOptions& options) {
    // An empty list has no argv[0], and the range from begin() + 1 would be invalid.
    if (argv.empty()) {
        throw std::runtime_error("no program to run");
    }
    return capture(argv[0], {argv.begin() + 1, argv.end()}, true, options);
}

int run_program(const std::vector<std::string>& argv) {
    if (argv.empty()) {
        return -1;
    }
    try {
        return spawn_and_wait(argv[0], {argv.begin() + 1, argv.end()}, true, Streams{}).status;
    } catch (const std::runtime_error&) {
        return -1;
    }
}

void run_or_throw(const std::vector<std::string>& argv) {
    if (run_program(argv) != 0) {
        // The words are joined by single spaces without quoting, so an argument that contains a
        // space looks like two in the message.
        std::string command;
        for (const std::string& a : argv) {
            command += (command.empty() ? "" : " ") + a;
        }
        throw std::runtime_error("command failed: " + command);
    }
}

}  // namespace sarvik::test
