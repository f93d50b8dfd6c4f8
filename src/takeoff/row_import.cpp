#include "takeoff/row_import.h"

#include <cmath>

#include "model/duct.h"
#include "model/number_text.h"
#include "takeoff/commit.h"

namespace sarvik {
namespace {

bool blank(const std::vector<std::string>& fields) {
    for (const std::string& f : fields) {
        if (!trim_space(f).empty()) {
            return false;
        }
    }
    return true;
}

std::string field_list(const DuctType& type) {
    std::string out;
    for (std::string_view f : type.fields) {
        out.append(out.empty() ? "" : ", ").append(f);
    }
    return out;
}

// Why the form would refuse the text of `field`, or nothing.
std::string refused_value(std::string_view field, std::string_view text) {
    std::string_view t = trim_space(text);
    if (t.empty()) {
        return {};
    }
    auto v = parse_number_text(t);
    if (!v || std::isnan(*v)) {
        return std::string(field) + " \"" + std::string(t) + "\" is not a number";
    }
    switch (dimension_refusal(field, *v)) {
        case DimensionRefusal::None:
            return {};
        case DimensionRefusal::NotANumber:
            return std::string(field) + " \"" + std::string(t) + "\" is not a number";
        case DimensionRefusal::Negative:
            return std::string(field) + " \"" + std::string(t) + "\" is negative";
        case DimensionRefusal::AngleAbove90:
            return std::string(field) + " \"" + std::string(t) + "\" is not between 0 and 90 degrees";
    }
    return {};
}

}  // namespace

std::vector<std::vector<std::string>> split_rows(std::string_view text, bool csv) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row(1);
    bool quoted = false;
    bool any = false;  // the current line has begun
    const char separator = csv ? ',' : '\t';
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        any = true;
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                row.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                row.back() += c;
            }
        } else if (csv && c == '"' && row.back().empty()) {
            quoted = true;
        } else if (c == separator) {
            row.emplace_back();
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            rows.push_back(std::move(row));
            row.assign(1, std::string());
            any = false;
        } else {
            row.back() += c;
        }
    }
    if (any) {
        rows.push_back(std::move(row));
    }
    return rows;
}

ImportedRows import_rows(std::string_view text, bool csv, std::string_view unit) {
    ImportedRows out;
    std::vector<std::vector<std::string>> rows = split_rows(text, csv);
    for (std::size_t n = 0; n < rows.size(); ++n) {
        const std::vector<std::string>& fields = rows[n];
        const std::size_t line = n + 1;
        if (blank(fields) || (n == 0 && trim_space(fields[0]) == "Type")) {
            continue;
        }
        auto refuse = [&](std::string reason) { out.refused.push_back({line, std::move(reason)}); };
        std::string_view type_name = trim_space(fields[0]);
        const DuctType* type = find_duct_type(type_name);
        if (type == nullptr) {
            refuse("no duct type \"" + std::string(type_name) + "\"");
            continue;
        }
        std::size_t given = fields.size() > 2 ? fields.size() - 2 : 0;
        while (given > type->fields.size() && trim_space(fields[given + 1]).empty()) {
            --given;
        }
        if (given != type->fields.size()) {
            refuse(std::string(type->name) + " takes " + std::to_string(type->fields.size()) +
                   " dimensions (" + field_list(*type) + "), " + std::to_string(given) + " given");
            continue;
        }
        std::vector<FormField> form;
        std::string reason;
        for (std::size_t i = 0; i < type->fields.size() && reason.empty(); ++i) {
            reason = refused_value(type->fields[i], fields[i + 2]);
            form.push_back({std::string(type->fields[i]), fields[i + 2]});
        }
        if (!reason.empty()) {
            refuse(reason);
            continue;
        }
        auto record = commit_form(type->name, unit, fields.size() > 1 ? fields[1] : std::string(), form);
        if (!record) {
            refuse(record.error());
            continue;
        }
        out.records.push_back(std::move(*record));
    }
    return out;
}

std::string refused_lines_text(const std::vector<RefusedLine>& refused) {
    std::string out;
    for (const RefusedLine& r : refused) {
        out.append("Line ").append(std::to_string(r.line)).append(": ").append(r.reason).append("\n");
    }
    return out;
}

}  // namespace sarvik
