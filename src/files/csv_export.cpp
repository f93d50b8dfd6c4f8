#include "files/csv_export.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <ostream>
#include <string_view>

#include "files/atomic_write.h"

namespace sarvik {
namespace {

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// A plain decimal number as the table writes them, with an optional sign and exponent: "-12.50", "+3",
// "1e-3".
bool is_number(std::string_view s) {
    std::size_t i = 0;
    auto digits = [&] {
        std::size_t start = i;
        while (i < s.size() && is_digit(s[i])) {
            ++i;
        }
        return i - start;
    };
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        ++i;
    }
    std::size_t mantissa = digits();
    if (i < s.size() && s[i] == '.') {
        ++i;
        mantissa += digits();
    }
    if (mantissa == 0) {
        return false;
    }
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
            ++i;
        }
        if (digits() == 0) {
            return false;
        }
    }
    return i == s.size();
}

// Spreadsheet programs run a cell that begins with one of these as a formula (or, for tab and CR, strip
// the character and then may). Such a cell, unless it is a number, is written behind an apostrophe so it
// imports as the text it is.
bool needs_formula_guard(std::string_view field) {
    if (field.empty()) {
        return false;
    }
    switch (field.front()) {
        case '=':
        case '+':
        case '-':
        case '@':
        case '\t':
        case '\r':
            return !is_number(field);
        default:
            return false;
    }
}

// Whether a byte of `w` is a comma, a double quote, CR or LF: each comparison sets the high bit of a
// byte that equals the character (a zero byte after the exclusive or), exactly when there is one.
bool has_quoted_byte(std::uint64_t w) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighs = 0x8080808080808080ull;
    auto zero_byte = [](std::uint64_t x) { return (x - kOnes) & ~x & kHighs; };
    return (zero_byte(w ^ (kOnes * ',')) | zero_byte(w ^ (kOnes * '"')) | zero_byte(w ^ (kOnes * '\r')) |
            zero_byte(w ^ (kOnes * '\n'))) != 0;
}

bool is_quoted_char(char c) {
    return c == ',' || c == '"' || c == '\r' || c == '\n';
}

// A field holding a comma, a double quote, CR or LF is quoted. Every cell of a large table comes through
// here, so it is read eight bytes at a time, the last eight overlapping the ones before.
bool needs_quotes(std::string_view field) {
    const char* p = field.data();
    std::size_t n = field.size();
    if (n < 8) {
        for (std::size_t i = 0; i < n; ++i) {
            if (is_quoted_char(p[i])) {
                return true;
            }
        }
        return false;
    }
    std::uint64_t w;
    for (std::size_t i = 0; i + 8 <= n; i += 8) {
        std::memcpy(&w, p + i, 8);
        if (has_quoted_byte(w)) {
            return true;
        }
    }
    std::memcpy(&w, p + n - 8, 8);
    return has_quoted_byte(w);
}

// Writes the field at `p` and returns its end; `p` has room for twice the cell and three more bytes.
char* write_field(std::string_view cell, char* p) {
    const bool guarded = needs_formula_guard(cell);
    const bool quoted = needs_quotes(cell);
    if (!guarded && !quoted) {
        std::memcpy(p, cell.data(), cell.size());
        return p + cell.size();
    }
    if (quoted) {
        *p++ = '"';
    }
    if (guarded) {
        *p++ = '\'';
    }
    for (char c : cell) {
        if (quoted && c == '"') {
            *p++ = '"';
        }
        *p++ = c;
    }
    if (quoted) {
        *p++ = '"';
    }
    return p;
}

// Appends the cells as one line. The line is written into room made once for the most it can take, and
// the string cut to what it took, rather than grown piece by piece: every row of a large table comes
// through here.
template <class Cells>
std::size_t line_room(const Cells& cells) {
    std::size_t most = 2;
    for (const auto& cell : cells) {
        most += 2 * std::string_view(cell).size() + 4;
    }
    return most;
}

// Writes the cells as one line at `p`, which has line_room(cells) bytes; returns the line's end.
template <class Cells>
char* write_line(const Cells& cells, char* p) {
    bool first = true;
    for (const auto& cell : cells) {
        if (!first) {
            *p++ = ',';
        }
        first = false;
        p = write_field(cell, p);
    }
    *p++ = '\r';
    *p++ = '\n';
    return p;
}

template <class Cells>
void append_line(const Cells& cells, std::string& out) {
    const std::size_t at = out.size();
    out.resize(at + line_room(cells));
    char* const start = out.data() + at;
    out.resize(at + static_cast<std::size_t>(write_line(cells, start) - start));
}

void append_start(const auto& headings, std::string& out) {
    out += "\xEF\xBB\xBF";
    append_line(headings, out);
}

// The byte-order mark, the heading line and one line per row.
template <class Headings, class Rows, class CellsOf>
std::string document(const Headings& headings, const Rows& rows, CellsOf cells_of) {
    std::string out;
    append_start(headings, out);
    for (const auto& row : rows) {
        append_line(cells_of(row), out);
    }
    return out;
}

constexpr std::size_t kBlock = 1 << 16;

}  // namespace

std::string csv_text(const std::vector<TableRow>& rows) {
    return document(
        TABLE_HEADINGS, rows, [](const TableRow& row) -> const auto& { return row.cells; });
}

void write_csv(ResultsRows& rows, std::ostream& out) {
    rows.leave_out_ids();
    std::string start;
    append_start(TABLE_HEADINGS, start);
    // The lines go into a block of plain memory, written out once it holds kBlock bytes: each line is
    // written into room for the most it can take, so the block never grows by the byte or fills room
    // with zeros.
    std::size_t capacity = 2 * kBlock;
    auto block = std::make_unique_for_overwrite<char[]>(capacity);
    std::memcpy(block.get(), start.data(), start.size());
    std::size_t used = start.size();
    TableRow row;
    while (out && rows.next(row)) {
        const std::size_t most = line_room(row.cells);
        if (used + most > capacity) {
            out.write(block.get(), static_cast<std::streamsize>(used));
            used = 0;
            if (most > capacity) {
                capacity = most;
                block = std::make_unique_for_overwrite<char[]>(capacity);
            }
        }
        used += static_cast<std::size_t>(write_line(row.cells, block.get() + used) - (block.get() + used));
        if (used >= kBlock) {
            out.write(block.get(), static_cast<std::streamsize>(used));
            used = 0;
        }
    }
    out.write(block.get(), static_cast<std::streamsize>(used));
}

CsvPieces::CsvPieces(ResultsRows& rows, std::vector<TableRow> after, Progress* progress)
    : rows_(rows), after_(std::move(after)), progress_(progress) {
    rows_.leave_out_ids();
}

std::string_view CsvPieces::next() {
    piece_.clear();
    const std::size_t total = rows_.size() + after_.size();
    progress_step(progress_, written_, total);
    if (!started_) {
        started_ = true;
        append_start(TABLE_HEADINGS, piece_);
    }
    while (piece_.size() < kBlock && !rows_done_) {
        if (!rows_.next(row_)) {
            rows_done_ = true;
            break;
        }
        append_line(row_.cells, piece_);
        ++written_;
    }
    while (piece_.size() < kBlock && rows_done_ && after_done_ < after_.size()) {
        append_line(after_[after_done_++].cells, piece_);
        ++written_;
    }
    return piece_;
}

std::string csv_text(ResultsRows& rows) {
    rows.leave_out_ids();
    std::string out;
    append_start(TABLE_HEADINGS, out);
    TableRow row;
    while (rows.next(row)) {
        append_line(row.cells, out);
    }
    return out;
}

std::string csv_table_text(const std::vector<std::string>& headings,
                           const std::vector<std::vector<std::string>>& rows) {
    return document(
        headings, rows, [](const std::vector<std::string>& row) -> const auto& { return row; });
}

Result<void> export_csv(const std::filesystem::path& path, const std::vector<TableRow>& rows) {
    return write_file_atomic(path, csv_text(rows));
}

std::string bid_csv_text(const Bid& bid) {
    return csv_table_text(std::vector<std::string>(BID_HEADINGS.begin(), BID_HEADINGS.end()), bid_cells(bid));
}

Result<void> export_bid_csv(const std::filesystem::path& path, const Bid& bid) {
    return write_file_atomic(path, bid_csv_text(bid));
}

}  // namespace sarvik
