// Rows brought in as text, one item a line: its duct type, its unit tag, then the type's dimensions in
// the form's order, in the job's unit. A block copied from a spreadsheet (tab-separated) or a CSV file.
// Each line is checked as the dimension form checks a commit; the lines that fail are reported with why.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "takeoff/row_record.h"

namespace sarvik {

struct RefusedLine {
    std::size_t line = 0;  // 1 for the first line of the text
    std::string reason;    // "Elbow takes 5 dimensions (Width, ...), 4 given"
};

struct ImportedRows {
    std::vector<RowRecord> records;  // the accepted lines, in order
    std::vector<RefusedLine> refused;
};

// The fields of each line: split at tabs, or for `csv` by the CSV rules (commas, double quotes around a
// field that holds a comma, a quote or a line end, quotes inside doubled). Lines end with LF, CR LF or CR;
// a byte-order mark at the start is skipped.
std::vector<std::vector<std::string>> split_rows(std::string_view text, bool csv);

// The records of the lines of `text`, committed in `unit` as the form commits them: an empty dimension
// takes its default, an empty tag the default group. A line is refused when its type is not in the
// catalogue, when it gives more or fewer dimensions than its type has (empty cells past them are
// ignored), or when a dimension is not a number or is one the form refuses (negative, an angle above
// 90). Blank lines, and a first line whose first field reads "Type" (a heading), are skipped.
ImportedRows import_rows(std::string_view text, bool csv, std::string_view unit);

// "Line 3: ..." for each refused line, one a line.
std::string refused_lines_text(const std::vector<RefusedLine>& refused);

}  // namespace sarvik
