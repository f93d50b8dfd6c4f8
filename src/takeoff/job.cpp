#include "takeoff/job.h"

namespace sarvik {

Result<void> check_job_prices(const RowStore& store, const GaugeSchedule& schedule,
                              const JobSettings& settings) {
    if (store.empty()) {
        return {};
    }
    auto table = GaugeTable::from_schedule(schedule, settings.pressure);
    if (!table) {
        return Error{table.error()};
    }
    return {};
}

Result<ResultsTable> price_job(const RowStore& store, const GaugeSchedule& schedule,
                               const JobSettings& settings) {
    return build_results_table(store, schedule, settings.pressure, settings.unit, settings.wastage);
}

}  // namespace sarvik
