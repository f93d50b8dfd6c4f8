/*
 * Works out what to order for a job: weights and flat sheets per gauge in one pressure class, and
 * the job's totals in each class side by side. Item figures are rounded as the table shows them
 * and then summed as exact decimals, so a line can be checked by hand from the shown rows. Sheets
 * come from those sums and a sheet size that parse_sheet_size reads from text. A refused sheet
 * count leaves areas and weights in place and puts its reason in the list, while a class that
 * cannot be priced fails the whole list. The text functions turn lists and class totals into cells
 * and lines for display.
 */
#include "takeoff/material_list.h"

#include <cmath>

#include "model/number_format.h"
#include "model/number_text.h"
#include "takeoff/item_figures.h"

namespace sarvik {
namespace {

// Thickness and weight are compared exactly as well as the name, so two rows that share a gauge
// name but differ in weight get separate lines.
bool same_material(const GaugeRow& a, const GaugeRow& b) {
    return a.gauge == b.gauge && a.thickness == b.thickness && a.weight == b.weight;
}

// Commas go in from the right, so an insertion does not shift the positions still to come:
// 1000000000 has 10 digits, takes commas at 7, 4 and 1, and becomes 1,000,000,000.
std::string count_text(std::int64_t n) {
    std::string digits = std::to_string(n);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
        digits.insert(static_cast<std::size_t>(at), ",");
    }
    return digits;
}

// Whole sheets of `sheet_mm2` (width × length in mm²) for `gross_area` m², rounded up, worked out exactly:
// an estimate from doubles, then moved until n − 1 sheets are too few and n enough. Empty when it would
// be more than kMostSheets.
std::optional<std::int64_t> sheets_for(const ExactDecimal& gross_area, const ExactDecimal& sheet_mm2) {
    ExactDecimal need = gross_area.scaled(6);  // in mm²
    // With no area to cover the answer is 0 sheets, and the estimate below is made from a positive
    // need.
    if (!(need > ExactDecimal())) {
        return 0;
    }
    double estimate = std::floor(need.to_double() / sheet_mm2.to_double());
    // The limit is doubled here because the estimate may be slightly off: a need close to
    // kMostSheets goes on to the exact check at the end. Written as a negation, the test also
    // turns away a NaN, and it keeps the cast to an integer in range.
    if (!(estimate <= 2.0 * static_cast<double>(kMostSheets))) {
        return std::nullopt;
    }
    auto n = static_cast<std::int64_t>(estimate);
    // The floor is usually one short. For 3 m² on 1220 × 2440, 3,000,000 / 2,976,800 gives 1; one
    // sheet is less than the need, so n becomes 2.
    while (ExactDecimal(n) * sheet_mm2 < need) {
        ++n;
    }
    // Steps back when rounding in the doubles put the estimate too high. An area of exactly n
    // sheets stays at n, since n − 1 sheets no longer cover it.
    while (n > 0 && ExactDecimal(n - 1) * sheet_mm2 >= need) {
        --n;
    }
    if (n > kMostSheets) {
        return std::nullopt;
    }
    return n;
}

}  // namespace

// A difference of two shown figures, with its sign: "+0.42", "-1.20", "0.00".
std::string difference_text(double now, double before, int decimals) {
    // Both figures are rounded before they are subtracted, so the difference agrees with what the
    // reader sees: 1.006 against 1.004 at two places is 1.01 − 1.00, shown as +0.01, though the
    // raw gap is 0.002.
    double d = round_to(now, decimals) - round_to(before, decimals);
    if (std::isnan(d)) {
        return format_fixed(d, decimals);
    }
    std::string s = format_fixed(std::fabs(d), decimals);
    // Subtracting two rounded doubles can leave a tiny remainder. Anything under half of the last
    // place (0.005 at two places) is written as a plain zero, so that no "+0.00" or "-0.00"
    // appears.
    if (std::fabs(d) < 0.5 * std::pow(10.0, -decimals)) {
        return format_fixed(0, decimals);
    }
    return (d > 0 ? "+" : "-") + s;
}

// The unit is taken off the end first, then the text is split at a separator. Text that is not two
// positive numbers gets the general message at the end; two good numbers out of range get a
// message about the size.
Result<SheetSize> parse_sheet_size(std::string_view text) {
    std::string_view t = trim_space(text);
    bool inch = false;
    // The suffix is matched in lower case only; without one the numbers are taken as mm.
    if (t.ends_with("in")) {
        inch = true;
        t = trim_space(t.substr(0, t.size() - 2));
    } else if (t.ends_with("mm")) {
        t = trim_space(t.substr(0, t.size() - 2));
    }
    // The first separator in this order that occurs in the text decides the split; the others are
    // not tried after it. Its own length is skipped, not one character, because × takes more than
    // one byte in UTF-8.
    for (std::string_view sep :
         {std::string_view("×"), std::string_view("x"), std::string_view("X"), std::string_view("*")}) {
        std::size_t at = t.find(sep);
        if (at == std::string_view::npos) {
            continue;
        }
        auto w = parse_number_text(trim_space(t.substr(0, at)));
        auto l = parse_number_text(trim_space(t.substr(at + sep.size())));
        if (!w || !l || !std::isfinite(*w) || !std::isfinite(*l) || *w <= 0 || *l <= 0) {
            break;
        }
        // Inches are converted before the range check, so the limits apply in mm: 48x120in becomes
        // 1200 × 3000, and a side of 4 in is 100 mm and just passes.
        double factor = inch ? kInchFactor : 1.0;
        SheetSize size{*w * factor, *l * factor, inch};
        for (double side : {size.width, size.length}) {
            if (!(side >= kSmallestSheetSide && side <= kLargestSheetSide)) {
                return make_error("the sheet size \"" + std::string(text) +
                                  "\" is no sheet stock: each side must be from 100 mm to 10,000 mm (4 to "
                                  "400 in), such as 1220x2440");
            }
        }
        return size;
    }
    return make_error(
        "the sheet size \"" + std::string(text) +
        "\" is not two positive numbers in mm such as 1220x2440 (or in inches such as 48x120in)");
}

// Inch sizes are divided back, so 1200 with the inch mark reads 48. A trailing ".0" is dropped but
// a real fraction stays. The mm unit is not written here; callers that want it add it.
std::string sheet_size_text(const SheetSize& size) {
    auto whole = [&size](double v) {
        std::string s = format_shortest(size.inch ? v / kInchFactor : v);
        return s.size() > 2 && s.ends_with(".0") ? s.substr(0, s.size() - 2) : s;
    };
    return whole(size.width) + " × " + whole(size.length) + (size.inch ? " in" : "");
}

std::vector<FlatPiece> flat_pieces(const RowRecord& r) {
    return catalogue_pieces(r.type, r.vals);
}

// Sides are compared straight and turned by a quarter: 2000 × 1000 fits 1220 × 2440 when turned. A
// piece that would fit only at a slant counts as too large.
bool fits_sheet(const FlatPiece& p, const SheetSize& s) {
    return (p.width <= s.width && p.length <= s.length) || (p.width <= s.length && p.length <= s.width);
}

Result<MaterialList> build_material_list(const RowStore& store, const GaugeSchedule& schedule,
                                         std::string_view pressure, std::string_view wastage_text,
                                         const SheetSize& sheet) {
    MaterialList list;
    list.sheet = sheet;
    list.total.gauge = "Total";
    list.total.sheets = 0;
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
    // Finds the line of a gauge row or adds one at the end. The returned reference holds until the
    // next call, since adding a line may move the vector's storage.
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
    // Lines are laid out before any item is read, which is what gives schedule order whatever the
    // order of the records. Ranges with the same gauge row share one line.
    for (const GaugeRange& r : gauges->ranges()) {
        line_of(r.row);
    }
    line_of(fallback_gauge_row());
    for (const RowStore::Entry& e : store) {
        ItemFigures f = item_figures(e.second, *gauges, wastage);
        MaterialLine& l = line_of(*f.gauge);
        l.items += 1;
        // Each figure is rounded as shown and then added: two items of 1.0004 m² add up to 2.000,
        // not 2.001.
        l.area += shown_figure(f.area, kAreaDecimals);
        l.net += shown_figure(f.net, kWeightDecimals);
        l.gross += shown_figure(f.gross, kWeightDecimals);
        // Pieces are counted for the note alone. The sheet count goes by area and does not lay
        // pieces out, so an oversize piece does not change it.
        for (const FlatPiece& p : flat_pieces(e.second)) {
            l.oversize_pieces += fits_sheet(p, sheet) ? 0 : 1;
        }
    }
    // The sheets follow the area as shown; the factor's own digits make the gross area, so the count
    // can be redone by hand.
    WastageFactor factor = read_wastage_factor(wastage_text);
    ExactDecimal percent = ExactDecimal::of_shortest(factor.percent);
    // Moving the decimal point keeps this exact: a factor of 15 gives 115 and then 1.15, so 1.920
    // m² becomes 2.208 m².
    ExactDecimal multiplier = (ExactDecimal(100) + percent).scaled(-2);
    ExactDecimal sheet_mm2 = ExactDecimal::of_shortest(sheet.width) * ExactDecimal::of_shortest(sheet.length);
    if (!percent.is_finite()) {
        list.order_error = "the wastage factor " + percent.text() + " % is not a finite number";
    } else if (multiplier.is_negative()) {
        list.order_error = "a wastage factor of " + percent.text() + " % leaves less than nothing to order";
    }
    std::int64_t sheets = 0;
    for (MaterialLine& l : lines) {
        if (l.items == 0) {
            continue;
        }
        l.gross_area = l.area * multiplier;
        // Once a reason is set no further line is counted, so the first reason is the one
        // reported. Areas and weights of the remaining lines are still summed.
        if (list.order_error.empty()) {
            l.sheets = l.gross_area.is_finite() ? sheets_for(l.gross_area, sheet_mm2) : std::nullopt;
            if (!l.gross_area.is_finite()) {
                list.order_error = "the " + l.gauge + " gauge line's area is " + l.area.text() + " m²";
            } else if (!l.sheets) {
                list.order_error = "the " + l.gauge + " gauge line would need more than " +
                                   count_text(kMostSheets) + " sheets of " + sheet_size_text(sheet) +
                                   (sheet.inch ? "" : " mm");
            } else {
                // Each line is rounded up by itself, as gauges cannot share a sheet: two lines
                // that need 1.2 sheets each make 4, not 3.
                sheets += *l.sheets;
            }
        }
        list.total.items += l.items;
        list.total.area += l.area;
        list.total.net += l.net;
        list.total.gross += l.gross;
        list.total.gross_area += l.gross_area;
        list.total.oversize_pieces += l.oversize_pieces;
        // The move comes last because the sums above still read the line.
        list.lines.push_back(std::move(l));
    }
    if (list.order_error.empty() && sheets > kMostSheets) {
        list.order_error = "the list would need more than " + count_text(kMostSheets) + " sheets";
    }
    // The count is given whole or not at all: on a refusal the lines already counted lose their
    // sheets too, so no partial order can be read from the list.
    if (list.order_error.empty()) {
        list.total.sheets = sheets;
    } else {
        list.order_error = "Sheets are not worked out: " + list.order_error;
        list.total.sheets.reset();
        for (MaterialLine& l : list.lines) {
            l.sheets.reset();
        }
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
            "Sheets " + sheet_size_text(sheet) + (sheet.inch ? "" : " mm"),
            "Note"};
}

// The cells follow the order of material_headings, and a column added to one must be added to the
// other. The total row has no thickness, and a refused sheet count leaves its cell empty.
std::vector<std::vector<std::string>> material_cells(const MaterialList& list) {
    std::vector<std::vector<std::string>> rows;
    auto add = [&rows](const MaterialLine& l, bool total) {
        std::string note;
        if (l.oversize_pieces > 0) {
            note =
                std::to_string(l.oversize_pieces) +
                (l.oversize_pieces == 1 ? " piece larger than one sheet" : " pieces larger than one sheet");
        }
        rows.push_back({l.gauge, total ? std::string() : format_fixed(l.thickness, kThicknessDecimals),
                        std::to_string(l.items), l.area.fixed(kAreaDecimals), l.net.fixed(kWeightDecimals),
                        l.gross.fixed(kWeightDecimals), l.sheets ? std::to_string(*l.sheets) : std::string(),
                        note});
    };
    for (const MaterialLine& l : list.lines) {
        add(l, false);
    }
    add(list.total, true);
    return rows;
}

// A class that cannot price the job gets an entry with its error and the loop goes on, so one bad
// class does not hide the others.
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
    // The zeros only fill the argument when there is nothing to compare with; part() then writes
    // no brackets.
    Totals base = in_force.value_or(Totals{});
    return entry.pressure + ": " + part("Area", t.area, base.area, kAreaDecimals, "m²") + ", " +
           part("Net", t.net, base.net, kWeightDecimals, "kg") + ", " +
           part("Gross", t.gross, base.gross, kWeightDecimals, "kg");
}

// A class that is listed but could not be priced gives the same empty result as one that is not
// listed.
std::optional<Totals> in_force_totals(const std::vector<ClassTotals>& classes, std::string_view in_force) {
    std::optional<Totals> base;
    for (const ClassTotals& c : classes) {
        if (c.pressure == in_force) {
            base = c.totals;
        }
    }
    return base;
}

std::string compare_text(const std::vector<ClassTotals>& classes, std::string_view in_force) {
    const std::optional<Totals> base = in_force_totals(classes, in_force);
    std::string out;
    for (const ClassTotals& c : classes) {
        bool current = c.pressure == in_force;
        std::string line = class_totals_text(c, current ? std::nullopt : base);
        if (current) {
            // The mark is placed by the length of the class name, which relies on
            // class_totals_text beginning its line with that name, for a priced class and for a
            // failed one.
            line.insert(c.pressure.size(), " (in force)");
        }
        out += line + "\n";
    }
    // Without totals for the class in force no line has brackets, so the explanation is left out.
    if (base) {
        out += "Differences in brackets are to " + std::string(in_force) + ".\n";
    }
    return out;
}

}  // namespace sarvik
