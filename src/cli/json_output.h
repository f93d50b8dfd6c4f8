// sarvik-cli's output for scripts (--format json): the same figures the text output prints, each a decimal
// string exactly as shown, counts as integers. Each is one JSON object on one line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/value.h"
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

}  // namespace sarvik::cli
