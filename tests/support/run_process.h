// Runs a program to its end with the given arguments and captures its exit status and output.
#pragma once

#include <string>
#include <vector>

namespace sarvik::test {

struct ProcessResult {
    int status = -1;
    std::string out;
    std::string err;
};

ProcessResult run_process(const std::string& program, const std::vector<std::string>& args);

}  // namespace sarvik::test
