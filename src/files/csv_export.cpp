#include "files/csv_export.h"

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

// A field holding a comma, a double quote, CR or LF is quoted. Every cell of a large table comes through
// here, and the four characters all sort at or below ',', which the digits and letters do not.
bool needs_quotes(std::string_view field) {
    for (char c : field) {
        if (static_cast<unsigned char>(c) <= ',' && (c == ',' || c == '"' || c == '\r' || c == '\n')) {
            return true;
        }
    }
    return false;
}

void append_field(std::string_view cell, std::string& out) {
    const bool guarded = needs_formula_guard(cell);
    const bool quoted = needs_quotes(cell);
    if (!guarded && !quoted) {
        out.append(cell.data(), cell.size());
        return;
    }
    if (quoted) {
        out += '"';
    }
    if (guarded) {
        out += '\'';
    }
    for (char c : cell) {
        if (quoted && c == '"') {
            out += '"';
        }
        out += c;
    }
    if (quoted) {
        out += '"';
    }
}

template <class Cells>
void append_line(const Cells& cells, std::string& out) {
    bool first = true;
    for (const auto& cell : cells) {
        if (!first) {
            out += ',';
        }
        first = false;
        append_field(cell, out);
    }
    out += "\r\n";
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
    std::string block;
    block.reserve(kBlock + 1024);
    append_start(TABLE_HEADINGS, block);
    TableRow row;
    while (out && rows.next(row)) {
        append_line(row.cells, block);
        if (block.size() >= kBlock) {
            out.write(block.data(), static_cast<std::streamsize>(block.size()));
            block.clear();
        }
    }
    out.write(block.data(), static_cast<std::streamsize>(block.size()));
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

}  // namespace sarvik
