// The calculation behind each row of the results table, in words and numbers: the area formula of the
// item's type with its stored values put in, the governing dimension and the field that gave it, the
// gauge row it selected, and the net and gross weights; for a group header row, how its sums were made.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "model/gauge.h"
#include "takeoff/results_table.h"
#include "takeoff/row_record.h"

namespace sarvik {

// What the explanations are priced with: one pressure class read from the schedule and the Factor % text.
struct Pricing {
    const GaugeTable* gauges = nullptr;
    std::string pressure;
    std::string wastage_text;
};

// The explanation of item `number` (its "#" in the table); lines end with '\n'.
std::string explain_item(const RowRecord& record, std::size_t number, const Pricing& pricing);

// The explanation of a group header row whose first item is numbered `first_number`.
std::string explain_group(const RecordGroup& group, std::size_t first_number, const Pricing& pricing);

// One explained row of the rebuilt table: an item row (`number` is its "#") or a group header row
// (`number` is its group's first item).
struct RowExplanation {
    bool header = false;
    std::size_t number = 0;
    std::string text;
};

// The explanations of the rows of the rebuilt table in table order: every row when `numbers` is empty,
// otherwise the items with these numbers in the order given. A number that is no item of the table fails
// with its own text.
Result<std::vector<RowExplanation>> explain_rows(const RowStore& store, const GaugeSchedule& schedule,
                                                 std::string_view pressure, std::string_view wastage_text,
                                                 const std::vector<std::size_t>& numbers);

// The texts of explain_rows, a blank line between two.
Result<std::string> explain_job(const RowStore& store, const GaugeSchedule& schedule,
                                std::string_view pressure, std::string_view wastage_text,
                                const std::vector<std::size_t>& numbers);

}  // namespace sarvik
