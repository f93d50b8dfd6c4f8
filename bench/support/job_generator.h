// Seeded generator of realistic jobs for the benchmarks: every duct type in the proportions a takeoff
// shows them, about 40 % of the items entered in inches, about 20 % in fractional millimetres, 14 unit tags
// (one of them non-ASCII) in runs as an estimator enters them, and about 5 % of the items untagged (made
// by Duplicate Row). Records are made by the real commit of the dimension form, so they hold exactly what
// the window would store; the same seed gives the same job, row ids included.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "files/project_file.h"
#include "takeoff/row_record.h"

namespace sarvik::bench {

inline constexpr std::uint64_t kDefaultSeed = 20261221;

struct GeneratedJob {
    RowStore store;
    GaugeSchedule schedule;
    JobSettings settings;
};

GeneratedJob generate_job(std::size_t items, std::uint64_t seed = kDefaultSeed);

// The job's project file text, as a save writes it.
std::string generate_project_text(std::size_t items, std::uint64_t seed = kDefaultSeed);

// Peak resident memory of this process so far, in bytes.
std::size_t peak_rss_bytes();

}  // namespace sarvik::bench
