// The results table as an .xlsx workbook: one sheet holding the rows as displayed, with every figure a
// number in the format it is shown in and every other cell text, styled like the PDF report.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "takeoff/results_table.h"

namespace sarvik {

// Whether this build writes .xlsx files (it needs libxlsxwriter).
bool xlsx_available();

// The heading row (the table's headings, the third as `dims_heading` when it is given), one row per table
// row in display order, then a totals row with the sums of the shown figures (the summary labels'
// values). A cell that shows a plain decimal number in a figure column (#, area, thickness, weights) is
// that number with as many decimals in its format as it shows, so it displays as the table does; every
// other cell is text, written as it stands. The heading row is frozen and each column is as wide as its
// widest text.
Result<std::string> xlsx_bytes(const std::vector<TableRow>& rows, std::string_view dims_heading);

// Writes xlsx_bytes(rows, dims_heading) to `path`, replacing it atomically; on failure the file is
// untouched.
Result<void> export_xlsx(const std::filesystem::path& path, const std::vector<TableRow>& rows,
                         std::string_view dims_heading);

}  // namespace sarvik
