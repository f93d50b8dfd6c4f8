#include "takeoff/results_table.h"

#include <cmath>
#include <unordered_map>

#include "model/number_format.h"
#include "model/number_text.h"
#include "takeoff/item_figures.h"

namespace sarvik {
namespace {

void replace_all(std::string& s, std::string_view from, std::string_view to) {
    for (std::size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size())) {
        s.replace(pos, from.size(), to);
    }
}

void append_short_name(std::string& out, std::string_view field) {
    // The catalogue's names first, and names too short to hold any long form, without a search.
    if (field == "Width" || field == "Height" || field == "Length" || field == "Radius") {
        out += field[0];
        return;
    }
    if (field == "Vanes (Qty)") {
        out += "Vanes";
        return;
    }
    if (field.size() < 5) {
        out += field;
        return;
    }
    std::string s(field);
    replace_all(s, "Width", "W");
    replace_all(s, "Height", "H");
    replace_all(s, "Length", "L");
    replace_all(s, "Radius", "R");
    replace_all(s, "Vanes (Qty)", "Vanes");
    out += s;
}

const Dimension* find_dim(const Vals& vals, std::string_view field) {
    for (const Dimension& d : vals) {
        if (d.field == field) {
            return &d;
        }
    }
    return nullptr;
}

// Builds "Ø {d} | L={l}" or "{name}={value} | ..." with the given value writer.
template <class Write>
std::string dimension_text(const RowRecord& record, bool with_names, Write write) {
    static const Dimension kZero{"", 0, true};
    std::string out;
    out.reserve(16 * record.vals.size() + 8);
    if (record.type == "Round Duct") {
        const Dimension* d = find_dim(record.vals, "Diameter");
        const Dimension* l = find_dim(record.vals, "Length");
        out = "Ø " + write(d ? *d : kZero) + " | L=" + write(l ? *l : kZero);
        return out;
    }
    for (const Dimension& d : record.vals) {
        if (!out.empty()) {
            out += " | ";
        }
        if (with_names) {
            append_short_name(out, d.field);
            out += '=';
        }
        out += write(d);
    }
    return out;
}

// Fills a row in place: the table holds up to some hundred thousand rows, each moved cell costs.
void fill_item_row(TableRow& row, const std::string& id, std::size_t number, const RowRecord& record,
                   const ItemFigures& f, std::string dims) {
    row.id = id;
    row.cells[0] = std::to_string(number);
    row.cells[1] = record.type;
    row.cells[2] = std::move(dims);
    row.cells[3] = format_fixed(f.area, kAreaDecimals);
    row.cells[4] = f.gauge->gauge;
    row.cells[5] = format_fixed(f.gauge->thickness, kThicknessDecimals);
    row.cells[6] = format_fixed(f.net, kWeightDecimals);
    row.cells[7] = format_fixed(f.gross, kWeightDecimals);
}

}  // namespace

WastageFactor read_wastage_factor(std::string_view factor_text) {
    std::string_view t = trim_space(factor_text);
    if (t.empty()) {
        return {};
    }
    auto v = parse_number_text(t);
    if (!v) {
        return {15, WastageFactor::Read::NotANumber};
    }
    return {*v, WastageFactor::Read::Number};
}

double wastage_fraction(std::string_view factor_text) {
    return read_wastage_factor(factor_text).fraction();
}

std::vector<RecordGroup> group_records(const RowStore& store) {
    std::vector<RecordGroup> groups;
    std::unordered_map<std::string_view, std::size_t> index;
    for (const RowStore::Entry& e : store) {
        const std::string& tag = e.second.group();
        auto [it, inserted] = index.emplace(tag, groups.size());
        if (inserted) {
            groups.push_back(RecordGroup{tag, {}});
        }
        groups[it->second].entries.push_back(&e);
    }
    return groups;
}

Result<ResultsTable> build_results_table(const RowStore& store, const GaugeSchedule& schedule,
                                         std::string_view pressure, std::string_view unit,
                                         std::string_view wastage_text) {
    ResultsTable out;
    if (store.empty()) {
        return out;
    }
    auto table = GaugeTable::from_schedule(schedule, pressure);
    if (!table) {
        return Error{table.error()};
    }
    double wastage = wastage_fraction(wastage_text);

    std::vector<RecordGroup> groups = group_records(store);
    out.rows.reserve(store.size() + groups.size());
    std::size_t number = 1;
    for (const RecordGroup& group : groups) {
        // One pass over the group's records: the header row is placed first and filled once its sums
        // are known, so a large store is read only once.
        std::size_t header_at = out.rows.size();
        out.rows.emplace_back();
        Totals sum;
        for (const RowStore::Entry* e : group.entries) {
            ItemFigures f = item_figures(e->second, *table, wastage);
            sum.area += f.area;
            sum.net += f.net;
            sum.gross += f.gross;
            fill_item_row(out.rows.emplace_back(), e->first, number++, e->second, f,
                          display_dimension_text(e->second, unit));
        }
        TableRow& header = out.rows[header_at];
        header.header = true;
        header.cells[1] = "Unit: " + group.tag;
        header.cells[2] = "SUBTOTALS >>";
        header.cells[3] = format_fixed(sum.area, kAreaDecimals);
        header.cells[6] = format_fixed(sum.net, kWeightDecimals);
        header.cells[7] = format_fixed(sum.gross, kWeightDecimals);
    }
    out.dims_heading = "Dimensions (" + std::string(unit) + ")";
    return out;
}

Result<TableRow> build_appended_row(const RowRecord& record, const std::string& id,
                                    const GaugeSchedule& schedule, std::string_view pressure,
                                    std::string_view wastage_text, std::size_t row_count) {
    auto table = GaugeTable::from_schedule(schedule, pressure);
    if (!table) {
        return Error{table.error()};
    }
    ItemFigures f = item_figures(record, *table, wastage_fraction(wastage_text));
    TableRow row;
    fill_item_row(row, id, row_count + 1, record, f, raw_dimension_text(record));
    return row;
}

Totals count_totals(const std::vector<TableRow>& rows) {
    Totals t;
    for (const TableRow& row : rows) {
        if (row.header) {
            continue;
        }
        // A cell that does not read as a number ends the row's contribution; what came before stays.
        auto area = parse_number_text(row.cells[3]);
        if (!area) {
            continue;
        }
        t.area += *area;
        auto net = parse_number_text(row.cells[6]);
        if (!net) {
            continue;
        }
        t.net += *net;
        auto gross = parse_number_text(row.cells[7]);
        if (!gross) {
            continue;
        }
        t.gross += *gross;
    }
    return t;
}

std::array<std::string, 3> summary_texts(const Totals& totals) {
    return {"Total Area: " + format_fixed(totals.area, kAreaDecimals) + " m²",
            "Total Net: " + format_fixed(totals.net, kWeightDecimals) + " kg",
            "Total Gross: " + format_fixed(totals.gross, kWeightDecimals) + " kg"};
}

std::string value_text(const Dimension& d) {
    // Only a whole, finite value prints as an integer, in its exact digits at any magnitude; adding 0.0
    // turns -0 into 0, as an integer has no sign of zero.
    if (!d.digits.empty()) {
        return d.digits;
    }
    if (d.integral && std::isfinite(d.value) && d.value == std::trunc(d.value)) {
        return format_fixed(d.value + 0.0, 0);
    }
    return format_shortest(d.value);
}

std::string display_dimension_text(const RowRecord& record, std::string_view unit) {
    double divisor = unit == "Inch" ? kInchFactor : 1.0;
    return dimension_text(record, true, [divisor](const Dimension& d) {
        return format_shortest(is_unconverted_field(d.field) ? d.value : round_to(d.value / divisor, 2));
    });
}

std::string raw_dimension_text(const RowRecord& record) {
    return dimension_text(record, false, value_text);
}

std::string report_dimension_text(const RowRecord& record) {
    return dimension_text(record, true, value_text);
}

}  // namespace sarvik
