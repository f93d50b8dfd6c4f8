// Project files (".sarvik"): one job's records, gauge schedule and settings as a one-line JSON object.
// A load reads and checks the whole file, down to whether the job can be priced, before anything of it is
// handed over, so the window applies a load completely or not at all.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "common/progress.h"
#include "common/result.h"
#include "common/value.h"
#include "files/atomic_write.h"
#include "model/gauge.h"
#include "takeoff/job.h"
#include "takeoff/rates.h"
#include "takeoff/row_record.h"

namespace sarvik {

// Everything a successful load replaces, ready to be applied at once; `price_job` gives its table.
struct LoadedJob {
    RowStore store;
    GaugeSchedule schedule;  // the file's, or the one in force when the file has none
    JobSettings settings;
    std::optional<JobRates> rates;  // the file's "estimate", when it has one
};

// A record as a project file holds it: members in the record's order ("type", "vals", "input_unit",
// "tag" for a record made in the window), extra members kept, integral values written as integers.
Value record_to_value(const RowRecord& record);

// A record read from a file: "type" text, "vals" an object of numbers, "input_unit" and "tag" text when
// present; anything else is kept as an extra member. Errors name the row id and the member.
Result<RowRecord> record_from_value(std::string_view id, Value value);

// The project file's text: {"rows": ..., "schedule": ..., "settings": ...} in the one-line layout, and
// "estimate" after the settings when the job has rates.
std::string project_text(const RowStore& store, const GaugeSchedule& schedule, const JobSettings& settings,
                         const JobRates* rates = nullptr);

// The same text in pieces of about kPieceBytes, each made from the records when it is asked for, so a
// save never holds the whole text (or a value tree of the job). The job must not change meanwhile. The
// records written so far are reported to `progress` before each piece, and a stop asked for there ends the
// writing with WorkStopped.
class ProjectPieces final : public BytePieces {
public:
    static constexpr std::size_t kPieceBytes = std::size_t{1} << 18;
    ProjectPieces(const RowStore& store, const GaugeSchedule& schedule, const JobSettings& settings,
                  const JobRates* rates = nullptr, Progress* progress = nullptr);
    std::string_view next() override;

private:
    static constexpr std::size_t kDone = static_cast<std::size_t>(-1);
    const RowStore& store_;
    const GaugeSchedule& schedule_;
    const JobSettings& settings_;
    const JobRates* rates_;
    Progress* progress_;
    std::size_t next_ = 0;  // the next record; kDone once the closing members were given
    std::string piece_;
};

// Reads a project file's text. A missing "schedule" keeps `current`; missing "rows" gives an empty
// store; missing settings take "New Project", "Low Pressure", "mm" and "10"; an "estimate" is checked as
// rates. Fails when the text is not a project or its records cannot be priced (check_job_prices).
Result<LoadedJob> read_project_text(std::string_view text, const GaugeSchedule& current);

// The reading read_project_text falls back to, alone: the whole text as a value tree, then the records
// from it. It gives the job and the error read_project_text gives, more slowly; for checks of the other.
Result<LoadedJob> read_project_text_general(std::string_view text, const GaugeSchedule& current);

// read_project_text on a file's bytes; errors reading the file name the path and the system's reason.
// The bytes read so far are reported to `progress`, and a stop asked for there ends the load with
// WorkStopped.
Result<LoadedJob> load_project_file(const std::filesystem::path& path, const GaugeSchedule& current,
                                    Progress* progress = nullptr);

// Writes project_text atomically: on failure the file that was there is untouched.
Result<void> save_project_file(const std::filesystem::path& path, const RowStore& store,
                               const GaugeSchedule& schedule, const JobSettings& settings,
                               const JobRates* rates = nullptr);

// The save dialog's initial name, "Sarvik Sheet {project name}.sarvik" with the name unchanged.
std::string default_project_file_name(std::string_view project_name);

}  // namespace sarvik
