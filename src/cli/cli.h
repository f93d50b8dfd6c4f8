// sarvik-cli: the headless companion. Loads a project exactly as the window does and prints or writes the
// table, the CSV, the PDF report, the totals, a check of the file, a fresh copy of it, the calculation
// behind rows, the material list or the totals in every pressure class.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace sarvik::cli {

struct Environment {
    std::filesystem::path resource_dir;  // logo, pictures and the Unicode font for the report
    std::string publisher_url;
    std::string version;  // printed by --version
};

// Runs one command line (without the program name). A project named "-" is read from in, an output named
// "-" goes to out. Returns the exit status: 0 success (also for the help and the version), 1 failure (one
// line on err), 2 bad arguments (the reason and the usage text on err). Every error line begins
// "sarvik-cli: ".
int run(const std::vector<std::string>& args, const Environment& env, std::istream& in, std::ostream& out,
        std::ostream& err);

// Every command's synopsis, as --help prints it.
std::string usage();

}  // namespace sarvik::cli
