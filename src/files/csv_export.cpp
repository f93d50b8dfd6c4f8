#include "files/csv_export.h"

#include <string_view>

#include "files/atomic_write.h"

namespace sarvik {
namespace {

void append_field(std::string_view field, std::string& out) {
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
