// Writes a generated job as a project file: make_job ITEMS OUT.sarvik [SEED]
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>

#include "bench/support/job_generator.h"

// Exits with 2 on a wrong argument count and 1 on a failed write, so a calling process can tell
// from the status whether the job file is there.
int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::cerr << "usage: make_job ITEMS OUT.sarvik [SEED]\n";
        return 2;
    }
    std::size_t items = std::stoul(argv[1]);
    std::uint64_t seed = argc == 4 ? std::stoull(argv[3]) : sarvik::bench::kDefaultSeed;
    std::ofstream out(argv[2], std::ios::binary);
    out << sarvik::bench::generate_project_text(items, seed);
    // Closing first flushes the buffer, so the check below also catches late write errors.
    out.close();
    if (!out) {
        std::cerr << "make_job: cannot write " << argv[2] << '\n';
        return 1;
    }
    return 0;
}
