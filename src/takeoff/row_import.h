// Rows brought in as text, one item a line: its duct type, its unit tag, then the type's dimensions in
// the form's order, in the job's unit; a block copied from a spreadsheet (tab-separated) or a CSV file.
// Each line is checked by the catalogue's rules as the dimension form checks a commit, and committed as
// the form commits; the lines that fail are reported with why.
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

enum class RowText { tab_separated, csv };

// The fields of each line: split at tabs, or by the CSV rules (commas, double quotes around a field that
// holds a comma, a quote or a line end, quotes inside doubled). Lines end with LF, CR LF or CR; a
// byte-order mark at the start is skipped. Line numbers count the lines of the text, so a quoted field
// over two lines makes its row two lines long.
struct SplitLine {
    std::size_t line = 0;
    std::vector<std::string> fields;
};
std::vector<SplitLine> split_rows(std::string_view text, RowText kind);

// The records of the lines of `text`, committed in `unit`: an empty dimension takes its field's
// fallback, an empty tag the default group. A line is refused when its type is not in the catalogue,
// when it gives more or fewer dimensions than its type has (empty cells past them are ignored), or when
// a dimension is not number text or is a value its field does not accept. Blank lines, and a first line
// whose first field reads "Type" (a heading), are skipped.
ImportedRows import_rows(std::string_view text, RowText kind, std::string_view unit);

// "Line 3: ..." for each refused line, one a line.
std::string refused_lines_text(const std::vector<RefusedLine>& refused);

}  // namespace sarvik
