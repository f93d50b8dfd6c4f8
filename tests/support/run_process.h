// Running programs from the tests without a shell: the program under test with its output captured, and
// helper programs (openssl, minisign, python3) with their output discarded.
#pragma once

#include <string>
#include <vector>

namespace sarvik::test {

struct ProcessResult {
    int status = -1;  // the exit status, -1 when ended by a signal
    int signal = 0;   // the signal that ended it
    std::string out;
    std::string err;
};

struct ProcessOptions {
    std::string input;           // the bytes on standard input
    std::string output_file;     // when set, standard output goes to this file (e.g. /dev/full), not captured
    bool output_closed = false;  // standard output is a pipe whose reader has already gone
    bool sigpipe_ignored = false;  // the program starts with SIGPIPE ignored, as some launchers start it
};

// Runs program (a path) with args to its end and captures its exit status, standard output and error.
ProcessResult run_process(const std::string& program, const std::vector<std::string>& args,
                          const ProcessOptions& options = {});

// Like run_process, with argv[0] looked up along PATH and the rest as its arguments.
ProcessResult run_tool(const std::vector<std::string>& argv, const ProcessOptions& options = {});

// Runs argv[0] (looked up along PATH) with its output discarded and returns its exit status, -1 when it
// cannot start or does not exit normally.
int run_program(const std::vector<std::string>& argv);

// Like run_program, but throws with the command line when the program does not exit with 0.
void run_or_throw(const std::vector<std::string>& argv);

}  // namespace sarvik::test
