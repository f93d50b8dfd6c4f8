// The results table as a CSV file for spreadsheet programs: the rows exactly as displayed, under the
// fixed heading line.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

#include "common/progress.h"
#include "common/result.h"
#include "files/atomic_write.h"
#include "takeoff/bid.h"
#include "takeoff/results_table.h"

namespace sarvik {

// UTF-8 with a byte-order mark, CR LF after every line, the heading line (its third heading always
// "Dimensions (mm)"), then one line per row in display order, group header rows included. A field is
// quoted only when it holds a comma, a double quote, CR or LF; quotes inside are doubled. A text that is
// not a number and begins with "=", "+", "-", "@", a tab or CR gets a leading apostrophe, so a spreadsheet
// shows it as text instead of running it as a formula.
std::string csv_text(const std::vector<TableRow>& rows);

// The same text of the rows still to come from `rows`, written to `out` as they are produced, in blocks,
// so the table is never held whole; stops early when `out` fails.
void write_csv(ResultsRows& rows, std::ostream& out);
// The same text of those rows in one string.
std::string csv_text(ResultsRows& rows);

// The same text of those rows in pieces of about 64 KiB, each made when it is asked for, for a file
// written as it is made; the lines of `after` follow them (rows a table shows after its last rebuild).
// The rows written so far are reported to `progress` before each piece, and a stop asked for there ends
// the writing with WorkStopped.
class CsvPieces final : public BytePieces {
public:
    explicit CsvPieces(ResultsRows& rows, std::vector<TableRow> after = {}, Progress* progress = nullptr);
    std::string_view next() override;

private:
    ResultsRows& rows_;
    std::vector<TableRow> after_;
    Progress* progress_;
    std::size_t written_ = 0;     // rows, of both
    std::size_t after_done_ = 0;  // of `after`
    bool rows_done_ = false;
    bool started_ = false;
    TableRow row_;
    std::string piece_;
};

// Any table in the same conventions: byte-order mark, the heading line, one line per row, CR LF, quoting.
std::string csv_table_text(const std::vector<std::string>& headings,
                           const std::vector<std::vector<std::string>>& rows);

// The bid in the same conventions: the heading line (BID_HEADINGS), a line per unit tag through Subtotal
// with the last four fields empty, then "Job" with every field.
std::string bid_csv_text(const Bid& bid);
// Writes bid_csv_text(bid) to `path`, replacing it atomically; on failure the file is untouched.
Result<void> export_bid_csv(const std::filesystem::path& path, const Bid& bid);

// Writes csv_text(rows) to `path`, replacing it atomically; on failure the file is untouched.
Result<void> export_csv(const std::filesystem::path& path, const std::vector<TableRow>& rows);

}  // namespace sarvik
