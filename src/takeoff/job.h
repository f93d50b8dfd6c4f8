// A job as a project holds it (its records, the gauge schedule in force and the four settings) and the
// one function that prices it into the results table the window shows, for the window and sarvik-cli
// alike.
#pragma once

#include <string>

#include "common/result.h"
#include "model/gauge.h"
#include "takeoff/results_table.h"
#include "takeoff/row_record.h"

namespace sarvik {

// The four job settings, as the window's widgets hold them (all text).
struct JobSettings {
    std::string project_name;
    std::string pressure;
    std::string unit;
    std::string wastage;
    friend bool operator==(const JobSettings&, const JobSettings&) = default;
};

// The one fault pricing can meet: with records, a schedule that lacks the job's pressure class or holds
// it in a form the lookup cannot read. A load checks it, so a job that loads can be priced.
Result<void> check_job_prices(const RowStore& store, const GaugeSchedule& schedule,
                              const JobSettings& settings);

// The results table of the job in its settings: the full rebuild the window shows.
Result<ResultsTable> price_job(const RowStore& store, const GaugeSchedule& schedule,
                               const JobSettings& settings);

}  // namespace sarvik
