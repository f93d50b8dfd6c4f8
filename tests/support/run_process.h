// Running programs from the tests without a shell: the program under test with its output captured, and
// helper programs (openssl, minisign, python3) with their output discarded.
#pragma once

#include <string>
#include <vector>

namespace sarvik::test {

struct ProcessResult {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs program (a path) with args to its end and captures its exit status, standard output and error.
// Standard input is empty.
ProcessResult run_process(const std::string& program, const std::vector<std::string>& args);

// Runs argv[0] (looked up along PATH) with its output discarded and returns its exit status, -1 when it
// cannot start or does not exit normally.
int run_program(const std::vector<std::string>& argv);

// Like run_program, but throws with the command line when the program does not exit with 0.
void run_or_throw(const std::vector<std::string>& argv);

}  // namespace sarvik::test
