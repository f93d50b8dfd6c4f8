// The estimator's commands of sarvik-cli: the calculation behind rows ("explain"), the material list per
// gauge as CSV ("materials") and the totals in every pressure class ("compare").
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace sarvik::cli {

// Runs one of them (args[0] is the command; the command table in cli.cpp names them and their options).
// Returns 0 on success, 1 on failure with one line on err, 2 for bad arguments with the reason on err (the
// caller adds the usage text).
int run_estimator_command(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace sarvik::cli
