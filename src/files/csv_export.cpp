#include "files/csv_export.h"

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
    if (field.empty() || std::string_view("=+-@\t\r").find(field.front()) == std::string_view::npos) {
        return false;
    }
    return !is_number(field);
}

void append_field(std::string_view cell, std::string& out) {
    std::string guarded;
    std::string_view field = cell;
    if (needs_formula_guard(cell)) {
        guarded.reserve(cell.size() + 1);
        guarded += '\'';
        guarded += cell;
        field = guarded;
    }
    if (field.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += field;
        return;
    }
    out += '"';
    for (char c : field) {
        if (c == '"') {
            out += '"';
        }
        out += c;
    }
    out += '"';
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

// The byte-order mark, the heading line and one line per row.
template <class Headings, class Rows, class CellsOf>
std::string document(const Headings& headings, const Rows& rows, CellsOf cells_of) {
    std::string out = "\xEF\xBB\xBF";
    append_line(headings, out);
    for (const auto& row : rows) {
        append_line(cells_of(row), out);
    }
    return out;
}

}  // namespace

std::string csv_text(const std::vector<TableRow>& rows) {
    return document(
        TABLE_HEADINGS, rows, [](const TableRow& row) -> const auto& { return row.cells; });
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
