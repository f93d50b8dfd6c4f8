/*
 * Turns pasted or file text into records in two stages: split_rows cuts the whole text into rows
 * of fields, then import_rows takes each row through the catalogue lookup, the dimension count,
 * refused_text for its dimensions and finally commit_form. A row that stops at one of these steps
 * adds one RefusedLine and the loop goes on, so a bad line does not hold back the others. No state
 * is kept between calls.
 */
#include "takeoff/row_import.h"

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

// Why the form would refuse the text of `field`, empty when it takes it: text that is not number text,
// or a value outside the field's rule (as the entry's validator refuses it).
std::string refused_text(const DuctField& field, std::string_view text) {
    std::string_view t = trim_space(text);
    // An empty cell passes here, so that commit_form can apply the field's fallback.
    if (t.empty()) {
        return {};
    }
    const std::string quoted = std::string(field.name) + " \"" + std::string(t) + "\"";
    auto v = parse_number_text(t);
    if (!v) {
        return quoted + " is not a number";
    }
    if (accepted_value(field.name, *v)) {
        return {};
    }
    // The catalogue's words for the refusal, as a load names them (", a negative value ...").
    std::string why = refused_value_text(field.name, *v);
    return quoted + ": " + (why.size() > 2 ? why.substr(2) : why);
}

}  // namespace

std::vector<SplitLine> split_rows(std::string_view text, RowText kind) {
    // Left in place, the mark would become part of the first field, and neither a "Type" heading
    // nor a type name would match there.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    const bool csv = kind == RowText::csv;
    const char separator = csv ? ',' : '\t';
    std::vector<SplitLine> rows;
    // A row starts with one empty field, so fields.back() and a caller's fields[0] are valid even
    // for an empty line.
    SplitLine row{1, {std::string()}};
    std::size_t line = 1;
    bool quoted = false;
    bool begun = false;  // the current row has a character
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool line_end = c == '\n' || c == '\r';
        if (line_end && c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
        }
        begun = true;
        if (quoted) {
            // Must be tested before the closing quote: "5"" duct" in quotes reads as 5" duct.
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                row.fields.back() += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else if (line_end) {
                // Only the running count moves on; row.line stays at the line where the row began.
                row.fields.back() += '\n';
                ++line;
            } else {
                row.fields.back() += c;
            }
        } else if (csv && c == '"' && row.fields.back().empty()) {
            // A quote opens a quoted field only while the field is still empty, so 5" pipe keeps
            // its quote as plain text. Tab-separated text has no quoting at all.
            quoted = true;
        } else if (c == separator) {
            row.fields.emplace_back();
        } else if (line_end) {
            rows.push_back(std::move(row));
            ++line;
            row = SplitLine{line, {std::string()}};
            begun = false;
        } else {
            row.fields.back() += c;
        }
    }
    // Adds a last line that has no line end. Text that ends in a line end leaves begun false, so
    // "a" and "a\n" both give one row.
    if (begun) {
        rows.push_back(std::move(row));
    }
    return rows;
}

ImportedRows import_rows(std::string_view text, RowText kind, std::string_view unit) {
    ImportedRows out;
    const std::vector<SplitLine> rows = split_rows(text, kind);
    for (std::size_t n = 0; n < rows.size(); ++n) {
        const std::vector<std::string>& fields = rows[n].fields;
        if (blank(fields) || (n == 0 && trim_space(fields[0]) == "Type")) {
            continue;
        }
        auto refuse = [&](std::string reason) { out.refused.push_back({rows[n].line, std::move(reason)}); };
        const std::string_view type_name = trim_space(fields[0]);
        const DuctType* type = find_duct_type(type_name);
        if (type == nullptr) {
            refuse("no duct type \"" + std::string(type_name) + "\"");
            continue;
        }
        // Empty cells past the type's dimensions are a wider selection, not dimensions.
        std::size_t given = fields.size() > 2 ? fields.size() - 2 : 0;
        // The last dimension cell is fields[given + 1], after the type and the tag. For a type of
        // 5 dimensions, 9 fields give 7; if fields[8] and fields[7] are empty, the count drops to
        // 5 and the row fits. A filled fields[8] stops the loop at once and the row is refused
        // with 7 given.
        while (given > type->specs.size() && trim_space(fields[given + 1]).empty()) {
            --given;
        }
        if (given != type->specs.size()) {
            refuse(std::string(type->name) + " takes " + std::to_string(type->specs.size()) +
                   " dimensions (" + field_list(*type) + "), " + std::to_string(given) + " given");
            continue;
        }
        std::vector<FormField> form;
        std::string reason;
        // Stops at the first refused dimension, so a line is reported with one reason. The count
        // check above keeps fields[i + 2] in range.
        for (std::size_t i = 0; i < type->specs.size() && reason.empty(); ++i) {
            reason = refused_text(type->specs[i], fields[i + 2]);
            form.push_back({std::string(type->specs[i].name), fields[i + 2]});
        }
        if (!reason.empty()) {
            refuse(reason);
            continue;
        }
        // The size test matters only for a type without dimensions, where the type name may stand
        // alone.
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
