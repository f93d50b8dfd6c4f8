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

}  // namespace

std::string csv_text(const std::vector<TableRow>& rows) {
    std::string out = "\xEF\xBB\xBF";
    append_line(TABLE_HEADINGS, out);
    for (const TableRow& row : rows) {
        append_line(row.cells, out);
    }
    return out;
}

Result<void> export_csv(const std::filesystem::path& path, const std::vector<TableRow>& rows) {
    return write_file_atomic(path, csv_text(rows));
}

}  // namespace sarvik
