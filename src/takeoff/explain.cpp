#include "takeoff/explain.h"

#include <cmath>
#include <numbers>

#include "model/duct.h"
#include "model/number_format.h"
#include "takeoff/item_figures.h"

namespace sarvik {
namespace {

// A value as written in a formula: shortest form, whole numbers without ".0" (500, 457.5).
std::string term(double v) {
    std::string s = format_shortest(v);
    if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) {
        s.resize(s.size() - 2);
    }
    return s;
}

std::string area_text(double v) {
    return format_fixed(v, kAreaDecimals) + " m²";
}
std::string weight_text(double v) {
    return format_fixed(v, kWeightDecimals) + " kg";
}

std::string row_text(const GaugeRow& row) {
    return row.gauge + ", " + format_fixed(row.thickness, kThicknessDecimals) + " mm, " + term(row.weight) +
           " kg/m²";
}

std::string range_text(const GaugeRange& r) {
    return term(r.from) + "–" + term(r.to) + " mm";
}

// "a", "a and b", "a, b and c".
std::string word_list(const std::vector<std::string>& words) {
    std::string out;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) {
            out += i + 1 == words.size() ? " and " : ", ";
        }
        out += words[i];
    }
    return out;
}

bool stored(const Vals& vals, std::string_view field) {
    for (const Dimension& d : vals) {
        if (d.field == field) {
            return true;
        }
    }
    return false;
}

bool same_value(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

void add_area_lines(std::string& out, const RowRecord& r, double area) {
    const DuctType* type = find_duct_type(r.type);
    if (type == nullptr) {
        out += "Area: \"" + r.type + "\" is not a duct type of the catalogue, so the area is " +
               area_text(0) + "\n";
        return;
    }
    auto v = [&](std::string_view f) { return term(val_or(r.vals, f, f == "Angle" ? 90.0 : 0.0)); };
    const std::string& t = r.type;
    if (t == "Straight Duct" || t == "Reducer") {
        out += "Area: 2 × (W + H) × L / 1,000,000 = 2 × (" + v("Width") + " + " + v("Height") + ") × " +
               v("Length") + " / 1,000,000 = " + area_text(area) + "\n";
    } else if (t == "Elbow") {
        double w = val_or(r.vals, "Width", 0);
        double h = val_or(r.vals, "Height", 0);
        double arc =
            val_or(r.vals, "Angle", 90.0) * std::numbers::pi / 180 * (val_or(r.vals, "Radius", 0) + w / 2);
        double body = 2 * (w + h) * arc;
        double vanes = val_or(r.vals, "Vanes (Qty)", 0) * h * arc;
        out += "Arc on the centre line: Angle × π / 180 × (R + W / 2) = " + v("Angle") + " × π / 180 × (" +
               v("Radius") + " + " + v("Width") + " / 2) = " + format_fixed(arc, 2) + " mm\n";
        out += "Body: 2 × (W + H) × arc = 2 × (" + v("Width") + " + " + v("Height") + ") × " +
               format_fixed(arc, 2) + " = " + format_fixed(body, 2) + " mm²\n";
        out += "Vanes: Vanes × H × arc = " + v("Vanes (Qty)") + " × " + v("Height") + " × " +
               format_fixed(arc, 2) + " = " + format_fixed(vanes, 2) + " mm²\n";
        out += "Area: (body + vanes) / 1,000,000 = (" + format_fixed(body, 2) + " + " +
               format_fixed(vanes, 2) + ") / 1,000,000 = " + area_text(area) + "\n";
    } else if (t == "Offset") {
        out += "Area: 2 × (W + H) × (L1 + L2) / 1,000,000 = 2 × (" + v("Width") + " + " + v("Height") +
               ") × (" + v("L1") + " + " + v("L2") + ") / 1,000,000 = " + area_text(area) + "\n";
    } else if (t == "Split Bend") {
        std::string legs;
        for (const char* n : {"1", "2", "3"}) {
            std::string w = std::string("W") + n;
            std::string h = std::string("H") + n;
            std::string l = std::string("L") + n;
            legs += (legs.empty() ? "" : " + ") + std::string("2 × (") + v(w) + " + " + v(h) + ") × " + v(l);
        }
        out += "Area: (2 × (W1 + H1) × L1 + 2 × (W2 + H2) × L2 + 2 × (W3 + H3) × L3) / 1,000,000 = (" + legs +
               ") / 1,000,000 = " + area_text(area) + "\n";
    } else if (t == "End Cap") {
        out += "Area: W × H / 1,000,000 = " + v("Width") + " × " + v("Height") +
               " / 1,000,000 = " + area_text(area) + "\n";
    } else if (t == "Round Duct") {
        out += "Area: π × D × L / 1,000,000 = π × " + v("Diameter") + " × " + v("Length") +
               " / 1,000,000 = " + area_text(area) + "\n";
    }
    std::vector<std::string> missing;
    for (std::string_view f : type->fields) {
        if (!stored(r.vals, f)) {
            missing.push_back(std::string(f) + (f == "Angle" ? " as 90" : " as 0"));
        }
    }
    if (!missing.empty()) {
        out += "Not stored, so counted: " + word_list(missing) + "\n";
    }
}

void add_governing_line(std::string& out, const RowRecord& r, double governing) {
    out += "Governing dimension: " + term(governing) + " mm";
    if (r.type == "Round Duct") {
        out += stored(r.vals, "Diameter") ? ", the Diameter\n" : " (no Diameter stored)\n";
        return;
    }
    std::vector<std::string> sides;
    const Dimension* from = nullptr;
    for (const Dimension& d : r.vals) {
        if (counts_for_governing(d.field)) {
            sides.push_back(d.field + " " + term(d.value));
            if (from == nullptr && same_value(d.value, governing)) {
                from = &d;
            }
        }
    }
    if (sides.empty()) {
        out += " (no width or height stored)\n";
        return;
    }
    if (from != nullptr) {
        out += " from " + from->field;
    }
    out += sides.size() == 1 ? ", the only side" : ", the largest of " + word_list(sides);
    out += " (lengths, radius, angle and vanes never count)\n";
}

void add_gauge_line(std::string& out, double dim, const GaugeRow& taken, const Pricing& p) {
    const std::vector<GaugeRange>& ranges = p.gauges->ranges();
    out += "Gauge row in " + p.pressure + ": ";
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        const GaugeRange& r = ranges[i];
        if (r.from <= dim && dim <= r.to) {
            out += "row " + std::to_string(i + 1) + ", " + range_text(r) + " → " + row_text(taken) + "\n";
            return;
        }
    }
    const GaugeRange* below = nullptr;
    const GaugeRange* above = nullptr;
    for (const GaugeRange& r : ranges) {
        if (r.to < dim && (below == nullptr || r.to > below->to)) {
            below = &r;
        }
        if (r.from > dim && (above == nullptr || r.from < above->from)) {
            above = &r;
        }
    }
    if (below != nullptr && above != nullptr && &above->row == &taken) {
        out += term(dim) + " mm lies in no row, between " + range_text(*below) + " (" + below->row.gauge +
               ") and " + range_text(*above) + " (" + above->row.gauge +
               "); the row above the gap, the heavier sheet, is taken → " + row_text(taken) + "\n";
        return;
    }
    out += "no row covers " + term(dim) + " mm";
    if (!ranges.empty()) {
        double lo = ranges.front().from;
        double hi = ranges.front().to;
        for (const GaugeRange& r : ranges) {
            lo = std::fmin(lo, r.from);
            hi = std::fmax(hi, r.to);
        }
        out += " (the rows run from " + term(lo) + " to " + term(hi) + " mm)";
    }
    out += ", so the fixed row is used → " + row_text(taken) + "\n";
}

std::string factor_note(const WastageFactor& w, std::string_view text) {
    switch (w.read) {
        case WastageFactor::Read::Number:
            return "";
        case WastageFactor::Read::Empty:
            return "Factor % is empty, so " + term(w.percent) + " % is used\n";
        case WastageFactor::Read::NotANumber:
            return "Factor % \"" + std::string(text) + "\" is not a number, so " + term(w.percent) +
                   " % is used\n";
    }
    return "";
}

// "a + b + c = " with up to ten terms, then how many more; nothing for a single term.
template <class Value>
std::string sum_terms(const std::vector<double>& terms, Value text) {
    constexpr std::size_t kShown = 10;
    std::string out;
    if (terms.size() == 1) {
        return out;
    }
    for (std::size_t i = 0; i < terms.size() && i < kShown; ++i) {
        out += (i == 0 ? "" : " + ") + text(terms[i]);
    }
    if (terms.size() > kShown) {
        out += " + … (" + std::to_string(terms.size() - kShown) + " more)";
    }
    return out + " = ";
}

}  // namespace

std::string explain_item(const RowRecord& record, std::size_t number, const Pricing& pricing) {
    ItemFigures f = item_figures(record, *pricing.gauges, wastage_fraction(pricing.wastage_text));
    WastageFactor w = read_wastage_factor(pricing.wastage_text);
    std::string out = "Item " + std::to_string(number) + ": " + record.type;
    out += "; stored values " + report_dimension_text(record) + " (lengths in mm";
    if (record.input_unit && *record.input_unit == "Inch") {
        out += ", entered in Inch at 25 mm per inch";
    }
    out += ")\n";
    add_area_lines(out, record, f.area);
    add_governing_line(out, record, f.governing);
    add_gauge_line(out, f.governing, *f.gauge, pricing);
    out += "Net: area × unit weight = " + area_text(f.area) + " × " + term(f.gauge->weight) +
           " kg/m² = " + weight_text(f.net) + "\n";
    out += "Gross: net × (1 + factor / 100) = " + weight_text(f.net) + " × (1 + " + term(w.percent) +
           " / 100) = " + weight_text(f.gross) + "\n";
    out += factor_note(w, pricing.wastage_text);
    return out;
}

std::string explain_group(const RecordGroup& group, std::size_t first_number, const Pricing& pricing) {
    double wastage = wastage_fraction(pricing.wastage_text);
    std::vector<double> areas;
    std::vector<double> nets;
    std::vector<double> grosses;
    Totals sum;
    for (const RowStore::Entry* e : group.entries) {
        ItemFigures f = item_figures(e->second, *pricing.gauges, wastage);
        areas.push_back(f.area);
        nets.push_back(f.net);
        grosses.push_back(f.gross);
        sum.area += f.area;
        sum.net += f.net;
        sum.gross += f.gross;
    }
    std::size_t n = group.entries.size();
    std::string out = "Unit: " + group.tag + ", subtotals of ";
    out += n == 1 ? "item #" + std::to_string(first_number) + " (1 item)"
                  : "items #" + std::to_string(first_number) + " to #" +
                        std::to_string(first_number + n - 1) + " (" + std::to_string(n) + " items)";
    out += " in " + pricing.pressure + "\n";
    auto fixed = [](int decimals) { return [decimals](double v) { return format_fixed(v, decimals); }; };
    out += "Area: " + sum_terms(areas, fixed(kAreaDecimals)) + area_text(sum.area) + "\n";
    out += "Net: " + sum_terms(nets, fixed(kWeightDecimals)) + weight_text(sum.net) + "\n";
    out += "Gross: " + sum_terms(grosses, fixed(kWeightDecimals)) + weight_text(sum.gross) + "\n";
    out +=
        "Each item is priced with its own governing dimension and gauge row; the sums are taken over the "
        "unrounded figures and rounded once, so they can differ in the last digit from the sum of the "
        "rounded item rows\n";
    out += factor_note(read_wastage_factor(pricing.wastage_text), pricing.wastage_text);
    return out;
}

Result<std::string> explain_job(const RowStore& store, const GaugeSchedule& schedule,
                                std::string_view pressure, std::string_view wastage_text,
                                const std::vector<std::size_t>& numbers) {
    std::vector<RecordGroup> groups = group_records(store);
    std::vector<const RowRecord*> items;
    items.reserve(store.size());
    for (const RecordGroup& g : groups) {
        for (const RowStore::Entry* e : g.entries) {
            items.push_back(&e->second);
        }
    }
    for (std::size_t n : numbers) {
        if (n < 1 || n > items.size()) {
            return make_error("there is no item #" + std::to_string(n) + " (the table has " +
                              std::to_string(items.size()) + (items.size() == 1 ? " item)" : " items)"));
        }
    }
    if (store.empty()) {
        return std::string();
    }
    auto gauges = GaugeTable::from_schedule(schedule, pressure);
    if (!gauges) {
        return Error{gauges.error()};
    }
    Pricing pricing{&*gauges, std::string(pressure), std::string(wastage_text)};
    std::string out;
    auto add = [&out](const std::string& text) {
        if (!out.empty()) {
            out += '\n';
        }
        out += text;
    };
    if (!numbers.empty()) {
        for (std::size_t n : numbers) {
            add(explain_item(*items[n - 1], n, pricing));
        }
        return out;
    }
    std::size_t number = 1;
    for (const RecordGroup& g : groups) {
        add(explain_group(g, number, pricing));
        for (const RowStore::Entry* e : g.entries) {
            add(explain_item(e->second, number, pricing));
            ++number;
        }
    }
    return out;
}

}  // namespace sarvik
