// Running the helper programs of the tests (openssl, minisign, python3) without a shell.
#pragma once

#include <string>
#include <vector>

namespace sarvik::update::test {

// Runs argv[0] (looked up along PATH) with its output discarded and returns its exit status.
int run_program(const std::vector<std::string>& argv);

// Like run_program, but throws with the command line when the program does not exit with 0.
void run_or_throw(const std::vector<std::string>& argv);

}  // namespace sarvik::update::test
