// sarvik-cli's output for scripts (--format json): the same figures the text output prints, each a decimal
// string exactly as shown, counts as integers. Each is one JSON object on one line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/exact_decimal.h"
#include "common/value.h"
#include "takeoff/bid.h"
#include "takeoff/explain.h"
#include "takeoff/material_list.h"
#include "takeoff/results_table.h"

namespace sarvik::cli {

// {"area_m2": "36.904", "net_kg": "256.30", "gross_kg": "294.75"}: the summary labels' figures.
Value totals_json(const Totals& totals);

// {"pressure": ..., "rows": [...]}: each explained row with its figures as the table's row shows them
// (`table` is the whole table the explanations were made for, `store` its records) and its text lines.
Value explain_json(const RowStore& store, const std::vector<TableRow>& table,
                   const std::vector<RowExplanation>& explained, std::string_view pressure);

// {"pressure": ..., "sheet": ..., "gauges": [...], "total": {...}}: the list's cells as shown.
Value materials_json(const MaterialList& list, std::string_view pressure);

// {"in_force": ..., "classes": [...]}: each class's totals and their differences to the class in force.
Value compare_json(const std::vector<ClassTotals>& classes, std::string_view in_force);

// {"currency": ..., "groups": [{"tag", "material_kg", ... "insulation"}], "job": {... "subtotal",
// "overhead", "profit", "tax", "total"}}: every figure as the bid shows it.
Value bid_json(const Bid& bid);

// Adds to each class of compare_json's value its bid's "bid_total" (when the class prices the job) and,
// beside the class in force, its difference in "differences".
void add_bid_totals(Value& compared, const std::vector<std::optional<ExactDecimal>>& bids,
                    const std::vector<ClassTotals>& classes, std::string_view in_force);

// The difference of two money figures with its sign, as the comparison writes differences: "+1.20".
std::string money_difference(const ExactDecimal& now, const ExactDecimal& before);

}  // namespace sarvik::cli
