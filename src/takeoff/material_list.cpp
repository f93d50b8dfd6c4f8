#include "takeoff/material_list.h"

#include <cmath>

#include "model/number_format.h"
#include "model/number_text.h"
#include "takeoff/item_figures.h"

namespace sarvik {
namespace {

bool same_material(const GaugeRow& a, const GaugeRow& b) {
    return a.gauge == b.gauge && a.thickness == b.thickness && a.weight == b.weight;
}

// Whole sheets for an area; a quotient within a few ulps above a whole number is that number, so a job
// of exactly two sheets does not order a third for a rounding error.
double sheets_for(double area, double sheet_area) {
    double q = area / sheet_area;
    double whole = std::floor(q);
    if (q - whole <= 1e-9 * std::fmax(1.0, q)) {
        return whole;
    }
    return std::ceil(q);
}

// A difference of two shown figures, with its sign: "+0.42", "-1.20", "0.00".
std::string difference_text(double now, double before, int decimals) {
    double d = round_to(now, decimals) - round_to(before, decimals);
    if (std::isnan(d)) {
        return format_fixed(d, decimals);
    }
    std::string s = format_fixed(std::fabs(d), decimals);
    if (std::fabs(d) < 0.5 * std::pow(10.0, -decimals)) {
        return format_fixed(0, decimals);
    }
    return (d > 0 ? "+" : "-") + s;
}

}  // namespace

Result<SheetSize> parse_sheet_size(std::string_view text) {
    std::string_view t = trim_space(text);
    for (std::string_view sep :
         {std::string_view("×"), std::string_view("x"), std::string_view("X"), std::string_view("*")}) {
        std::size_t at = t.find(sep);
        if (at == std::string_view::npos) {
            continue;
        }
        auto w = parse_number_text(trim_space(t.substr(0, at)));
        auto l = parse_number_text(trim_space(t.substr(at + sep.size())));
        // Both sides positive and finite, and an area that is no zero in m² either.
        if (w && l && std::isfinite(*w) && std::isfinite(*l) && *w > 0 && *l > 0 &&
            std::isfinite(SheetSize{*w, *l}.area_m2()) && SheetSize{*w, *l}.area_m2() > 0) {
            return SheetSize{*w, *l};
        }
        break;
    }
    return make_error("the sheet size \"" + std::string(text) +
                      "\" is not two positive numbers in mm such as 1220x2440");
}

std::string sheet_size_text(const SheetSize& size) {
    auto whole = [](double v) {
        std::string s = format_shortest(v);
        return s.size() > 2 && s.ends_with(".0") ? s.substr(0, s.size() - 2) : s;
    };
    return whole(size.width) + " × " + whole(size.length);
}

Result<MaterialList> build_material_list(const RowStore& store, const GaugeSchedule& schedule,
                                         std::string_view pressure, std::string_view wastage_text,
                                         const SheetSize& sheet) {
    MaterialList list;
    list.sheet = sheet;
    list.total.gauge = "Total";
    if (store.empty()) {
        return list;  // nothing to price: the schedule is not read, as for the results table
    }
    auto gauges = GaugeTable::from_schedule(schedule, pressure);
    if (!gauges) {
        return Error{gauges.error()};
    }
    double wastage = wastage_fraction(wastage_text);
    // One line per distinct gauge row in schedule order, the fixed row last; only lines with items stay.
    std::vector<MaterialLine> lines;
    auto line_of = [&lines](const GaugeRow& row) -> MaterialLine& {
        for (MaterialLine& l : lines) {
            if (same_material(GaugeRow{l.gauge, l.thickness, l.unit_weight}, row)) {
                return l;
            }
        }
        MaterialLine& l = lines.emplace_back();
        l.gauge = row.gauge;
        l.thickness = row.thickness;
        l.unit_weight = row.weight;
        return l;
    };
    for (const GaugeRange& r : gauges->ranges()) {
        line_of(r.row);
    }
    line_of(fallback_gauge_row());
    for (const RowStore::Entry& e : store) {
        ItemFigures f = item_figures(e.second, *gauges, wastage);
        MaterialLine& l = line_of(*f.gauge);
        l.items += 1;
        l.area += f.area;
        l.net += f.net;
        l.gross += f.gross;
        l.gross_area += f.area * (1 + wastage);
    }
    for (MaterialLine& l : lines) {
        if (l.items == 0) {
            continue;
        }
        l.sheets = sheets_for(l.gross_area, sheet.area_m2());
        list.total.items += l.items;
        list.total.area += l.area;
        list.total.net += l.net;
        list.total.gross += l.gross;
        list.total.gross_area += l.gross_area;
        list.total.sheets += l.sheets;
        list.lines.push_back(std::move(l));
    }
    return list;
}

std::vector<std::string> material_headings(const SheetSize& sheet) {
    return {"Gauge",
            "Thickness (mm)",
            "Items",
            "Area (m²)",
            "Net Weight (kg)",
            "Gross Weight (kg)",
            "Sheets " + sheet_size_text(sheet) + " mm"};
}

std::vector<std::vector<std::string>> material_cells(const MaterialList& list) {
    std::vector<std::vector<std::string>> rows;
    auto add = [&rows](const MaterialLine& l, bool total) {
        rows.push_back({l.gauge, total ? std::string() : format_fixed(l.thickness, kThicknessDecimals),
                        std::to_string(l.items), format_fixed(l.area, kAreaDecimals),
                        format_fixed(l.net, kWeightDecimals), format_fixed(l.gross, kWeightDecimals),
                        format_fixed(l.sheets, 0)});
    };
    for (const MaterialLine& l : list.lines) {
        add(l, false);
    }
    add(list.total, true);
    return rows;
}

std::vector<ClassTotals> totals_by_pressure_class(const RowStore& store, const GaugeSchedule& schedule,
                                                  std::string_view wastage_text) {
    std::vector<ClassTotals> out;
    if (!schedule.is_object()) {
        return out;
    }
    for (const Member& m : schedule.as_object()) {
        ClassTotals entry{m.key, std::nullopt, {}};
        // The unit only changes the dimension texts, never the figures the totals are counted from.
        auto rows = ResultsRows::open(store, schedule, m.key, "mm", wastage_text);
        if (rows) {
            entry.totals = count_totals(*rows);
        } else {
            entry.error = rows.error();
        }
        out.push_back(std::move(entry));
    }
    return out;
}

std::string class_totals_text(const ClassTotals& entry, const std::optional<Totals>& in_force) {
    if (!entry.totals) {
        return entry.pressure + ": cannot be priced: " + entry.error;
    }
    const Totals& t = *entry.totals;
    auto part = [&](const char* name, double v, double before, int decimals, const char* unit) {
        std::string s = std::string(name) + " " + format_fixed(v, decimals) + " " + unit;
        if (in_force) {
            s += " (" + difference_text(v, before, decimals) + ")";
        }
        return s;
    };
    Totals base = in_force.value_or(Totals{});
    return entry.pressure + ": " + part("Area", t.area, base.area, kAreaDecimals, "m²") + ", " +
           part("Net", t.net, base.net, kWeightDecimals, "kg") + ", " +
           part("Gross", t.gross, base.gross, kWeightDecimals, "kg");
}

std::string compare_text(const std::vector<ClassTotals>& classes, std::string_view in_force) {
    std::optional<Totals> base;
    for (const ClassTotals& c : classes) {
        if (c.pressure == in_force) {
            base = c.totals;
        }
    }
    std::string out;
    for (const ClassTotals& c : classes) {
        bool current = c.pressure == in_force;
        std::string line = class_totals_text(c, current ? std::nullopt : base);
        if (current) {
            line.insert(c.pressure.size(), " (in force)");
        }
        out += line + "\n";
    }
    if (base) {
        out += "Differences in brackets are to " + std::string(in_force) + ".\n";
    }
    return out;
}

}  // namespace sarvik
