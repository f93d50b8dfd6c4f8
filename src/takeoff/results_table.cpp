#include "takeoff/results_table.h"

#include <unordered_map>

#include "model/number_format.h"
#include "model/number_text.h"

namespace sarvik {
namespace {

bool is_unconverted(std::string_view field) {
    return field == "Angle" || field == "Vanes (Qty)";
}

void replace_all(std::string& s, std::string_view from, std::string_view to) {
    for (std::size_t pos = s.find(from); pos != std::string::npos; pos = s.find(from, pos + to.size())) {
        s.replace(pos, from.size(), to);
    }
}

std::string short_name(std::string_view field) {
    std::string s(field);
    replace_all(s, "Width", "W");
    replace_all(s, "Height", "H");
    replace_all(s, "Length", "L");
    replace_all(s, "Radius", "R");
    replace_all(s, "Vanes (Qty)", "Vanes");
    return s;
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
            out += short_name(d.field);
            out += '=';
        }
        out += write(d);
    }
    return out;
}

struct Figures {
    double area;
    double net;
    double gross;
    const GaugeRow* gauge;
};

Figures figures_of(const RowRecord& record, const GaugeTable& table, double wastage) {
    double area = calc_area(record.type, record.vals);
    const GaugeRow& g = table.lookup(governing_dimension(record.type, record.vals));
    double net = net_weight(area, g.weight);
    return {area, net, gross_weight(net, wastage), &g};
}

TableRow item_row(const std::string& id, std::size_t number, const RowRecord& record, const Figures& f,
                  std::string dims) {
    TableRow row;
    row.id = id;
    row.cells = {std::to_string(number),
                 record.type,
                 std::move(dims),
                 format_fixed(f.area, kAreaDecimals),
                 f.gauge->gauge,
                 format_fixed(f.gauge->thickness, kThicknessDecimals),
                 format_fixed(f.net, kWeightDecimals),
                 format_fixed(f.gross, kWeightDecimals)};
    return row;
}

}  // namespace

double wastage_fraction(std::string_view factor_text) {
    std::string_view t = trim_space(factor_text);
    if (t.empty()) {
        return 0.15;
    }
    auto v = parse_number_text(t);
    return v ? *v / 100 : 0.15;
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
    double divisor = unit == "Inch" ? kInchFactor : 1.0;
    auto display = [divisor](const Dimension& d) {
        return format_shortest(is_unconverted(d.field) ? d.value : round_to(d.value / divisor, 2));
    };

    std::vector<RecordGroup> groups = group_records(store);
    out.rows.reserve(store.size() + groups.size());
    std::vector<Figures> figures;
    std::size_t number = 1;
    for (const RecordGroup& group : groups) {
        figures.clear();
        Totals sum;
        for (const RowStore::Entry* e : group.entries) {
            Figures f = figures_of(e->second, *table, wastage);
            sum.area += f.area;
            sum.net += f.net;
            sum.gross += f.gross;
            figures.push_back(f);
        }
        TableRow header;
        header.header = true;
        header.cells = {"",
                        "Unit: " + group.tag,
                        "SUBTOTALS >>",
                        format_fixed(sum.area, kAreaDecimals),
                        "",
                        "",
                        format_fixed(sum.net, kWeightDecimals),
                        format_fixed(sum.gross, kWeightDecimals)};
        out.rows.push_back(std::move(header));
        for (std::size_t i = 0; i < group.entries.size(); ++i) {
            const RowStore::Entry& e = *group.entries[i];
            out.rows.push_back(
                item_row(e.first, number++, e.second, figures[i], dimension_text(e.second, true, display)));
        }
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
    Figures f = figures_of(record, *table, wastage_fraction(wastage_text));
    return item_row(id, row_count + 1, record, f, raw_dimension_text(record));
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
    if (d.integral) {
        return std::to_string(static_cast<long long>(d.value));
    }
    return format_shortest(d.value);
}

std::string display_dimension_text(const RowRecord& record, std::string_view unit) {
    double divisor = unit == "Inch" ? kInchFactor : 1.0;
    return dimension_text(record, true, [divisor](const Dimension& d) {
        return format_shortest(is_unconverted(d.field) ? d.value : round_to(d.value / divisor, 2));
    });
}

std::string raw_dimension_text(const RowRecord& record) {
    return dimension_text(record, false, value_text);
}

std::string report_dimension_text(const RowRecord& record) {
    return dimension_text(record, true, value_text);
}

}  // namespace sarvik
