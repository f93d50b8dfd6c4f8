// The results table as an .xlsx workbook: one sheet holding the rows as displayed, every figure a number
// in the format it is shown in and every other cell text, styled like the PDF report.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/progress.h"
#include "common/result.h"
#include "takeoff/results_table.h"

namespace sarvik {

// The heading row (the table's headings, the third as `dims_heading` when it is not empty), one row per
// table row in display order, then a totals row with the sums of the shown figures (the summary labels'
// figures). A cell of a figure column (#, area, thickness, weights) that shows a plain decimal number of
// at most 15 significant digits is that number, formatted with as many decimals as it shows, so a
// spreadsheet shows the same text; every other cell is text as it stands (a spreadsheet does not read a
// typed text cell as a formula). The heading row is frozen and printed on every page, each column is as
// wide as its widest text, and the sheet prints A4 across, one page wide.
Result<std::string> xlsx_bytes(const std::vector<TableRow>& rows, std::string_view dims_heading);

// Row `r` of the table, valid until the next call: a large table's rows are written one at a time
// instead of being held together.
using XlsxRowAt = std::function<const TableRow&(std::size_t r)>;

// The same workbook of the `count` rows `row_at` gives, asked for in display order. The rows written to
// the sheet are reported to `progress` as the first kXlsxRowsPart of the work (0.34 to 0.36 of it for
// 3,000 to 100,000 rows on the optimised build) and a stop asked for there ends it (WorkStopped) with its
// working files removed; the packing of the workbook that follows reports nothing and cannot be stopped.
Result<std::string> xlsx_bytes(std::size_t count, const XlsxRowAt& row_at, std::string_view dims_heading,
                               Progress* progress = nullptr);
inline constexpr double kXlsxRowsPart = 0.35;

// Writes xlsx_bytes(rows, dims_heading) to `path`, replacing it atomically; on failure the file is
// untouched.
Result<void> export_xlsx(const std::filesystem::path& path, const std::vector<TableRow>& rows,
                         std::string_view dims_heading);

}  // namespace sarvik
