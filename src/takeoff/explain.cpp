#include "takeoff/explain.h"

#include <array>
#include <charconv>
#include <cmath>

#include "common/exact_decimal.h"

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

// A stored value as an operand: its shortest text is the number the calculation uses.
ExactDecimal operand(double v) {
    return ExactDecimal::of_shortest(v);
}

// " → 10.83 kg": the figure as the table shows it, the last step of its line. The table rounds the
// binary value the program computed; where that falls on the other side of a half than the exact
// result, the binary value is named, so the step can still be followed.
std::string rounded_to(const ExactDecimal& exact, double computed, int decimals, std::string_view unit) {
    std::string shown = format_fixed(computed, decimals);
    std::string out = " → " + shown + " " + std::string(unit);
    if (exact.fixed(decimals) != shown) {
        // As many digits of the binary value as show which side of the half it lies on.
        char buf[96];
        std::string binary;
        for (int digits = 17; digits <= 60 && binary.empty(); ++digits) {
            auto res =
                std::to_chars(buf, buf + sizeof buf, computed, std::chars_format::scientific, digits - 1);
            auto value = ExactDecimal::parse(std::string_view(buf, static_cast<std::size_t>(res.ptr - buf)));
            if (value && value->fixed(decimals) == shown) {
                binary = value->text();
            }
        }
        out += " (computed in binary as " + (binary.empty() ? format_shortest(computed) : binary) + ")";
    }
    return out;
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

// A formula of the catalogue with each "{Field}" and "{#k}" put in: as symbols, or as the item's values
// and the partial figures.
std::string fill_formula(const DuctType& type, std::string_view formula, const RowRecord* r,
                         const ExactDecimal* partials) {
    std::string out;
    while (!formula.empty()) {
        std::size_t open = formula.find('{');
        std::size_t close = open == std::string_view::npos ? open : formula.find('}', open);
        if (close == std::string_view::npos) {
            out += formula;
            break;
        }
        out += formula.substr(0, open);
        std::string_view key = formula.substr(open + 1, close - open - 1);
        if (!key.empty() && key[0] == '#') {
            auto k = static_cast<std::size_t>(key[1] - '0');
            out += r == nullptr ? std::string(type.partial_names[k]) : partials[k].text();
        } else {
            const DuctField& f = type.spec(key);
            out += r == nullptr ? std::string(f.symbol) : term(val_or(r->vals, f.name, f.fallback));
        }
        formula.remove_prefix(close + 1);
    }
    return out;
}

// The area lines of an item, each step of its catalogue entry, when `out` is given; returns the area
// as its last step gives it, before rounding.
ExactDecimal add_area_lines(std::string* out, const RowRecord& r, double area) {
    const DuctType* type = find_duct_type(r.type);
    if (type == nullptr) {
        if (out != nullptr) {
            *out += "Area: \"" + r.type + "\" is not a duct type of the catalogue, so the area is 0 → " +
                    format_fixed(0, kAreaDecimals) + " m²\n";
        }
        return ExactDecimal();
    }
    std::array<double, kMaxFields> values{};
    for (std::size_t i = 0; i < type->specs.size(); ++i) {
        values[i] = val_or(r.vals, type->specs[i].name, type->specs[i].fallback);
    }
    std::array<ExactDecimal, kMaxPartials> partials{};
    ExactDecimal result = type->exact_area(values.data(), partials.data());
    if (out == nullptr) {
        return result;
    }
    for (const AreaStep& step : type->explanation) {
        *out += std::string(step.label) + ": " + fill_formula(*type, step.formula, nullptr, nullptr) + " = " +
                fill_formula(*type, step.formula, &r, partials.data()) + (step.approximate ? " ≈ " : " = ");
        if (step.partial >= 0) {
            *out += partials[static_cast<std::size_t>(step.partial)].text() + std::string(step.unit) + "\n";
        } else {
            *out += result.text() + rounded_to(result, area, kAreaDecimals, "m²") + "\n";
        }
    }
    std::vector<std::string> missing;
    for (const DuctField& f : type->specs) {
        if (!stored(r.vals, f.name)) {
            missing.push_back(std::string(f.name) + " as " + term(f.fallback));
        }
    }
    if (!missing.empty()) {
        *out += "Not stored, so counted: " + word_list(missing) + "\n";
    }
    return result;
}

void add_governing_line(std::string& out, const RowRecord& r, double governing) {
    out += "Governing dimension: " + term(governing) + " mm";
    const DuctType* type = find_duct_type(r.type);
    if (type != nullptr && type->governing.size() == 1) {
        std::string field(type->fields[type->governing[0]]);
        out += stored(r.vals, field) ? ", the " + field + "\n" : " (no " + field + " stored)\n";
        return;
    }
    if (type != nullptr && !type->governing.empty()) {
        // The type's own fields, each as the figures count it (a missing one as 0).
        std::vector<std::string> named;
        std::string from;
        for (std::size_t i : type->governing) {
            std::string field(type->fields[i]);
            double v = val_or(r.vals, field, 0.0);
            named.push_back(field + " " + term(v) + (stored(r.vals, field) ? "" : " (not stored)"));
            if (from.empty() && same_value(v, governing)) {
                from = field;
            }
        }
        out += " from " + from + ", the largest of " + word_list(named) + "\n";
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

void add_gauge_line(std::string& out, double dim, const Pricing& p) {
    out += "Gauge row in " + p.pressure + ": " + p.gauges->describe(dim, p.gauges->decide(dim)) + "\n";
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

// An item's figures as its calculation gives them before rounding, and as the table shows them.
struct Chain {
    ItemFigures figures;
    ExactDecimal area;
    ExactDecimal net;
    ExactDecimal gross;
};

// The figures of an item's calculation, and its lines when `out` is given.
Chain item_chain(std::string* out, const RowRecord& record, const Pricing& pricing) {
    WastageFactor w = read_wastage_factor(pricing.wastage_text);
    Chain c;
    c.figures = item_figures(record, *pricing.gauges, w.fraction());
    const ItemFigures& f = c.figures;
    c.area = add_area_lines(out, record, f.area);
    c.net = c.area * operand(f.gauge->weight);
    c.gross = c.net * (ExactDecimal(100) + operand(w.percent)).scaled(-2);
    if (out == nullptr) {
        return c;
    }
    add_governing_line(*out, record, f.governing);
    add_gauge_line(*out, f.governing, pricing);
    *out += "Net: area × unit weight = " + c.area.text() + " × " + term(f.gauge->weight) + " = " +
            c.net.text() + rounded_to(c.net, f.net, kWeightDecimals, "kg") + "\n";
    *out += "Gross: net × (1 + factor / 100) = " + c.net.text() + " × (1 + " + term(w.percent) +
            " / 100) = " + c.gross.text() + rounded_to(c.gross, f.gross, kWeightDecimals, "kg") + "\n";
    *out += factor_note(w, pricing.wastage_text);
    return c;
}

// Groups of up to this many items print every term of their sums.
constexpr std::size_t kTermsShown = 10;

// "a + b + c = sum" over the terms, or for a long group the sum in words.
std::string sum_line(const std::vector<ExactDecimal>& terms, const ExactDecimal& sum, const char* what) {
    if (terms.size() == 1) {
        return sum.text();
    }
    if (terms.size() > kTermsShown) {
        return "the " + std::to_string(terms.size()) + " items' " + what +
               ", each as its item's calculation gives it, add up to " + sum.text();
    }
    std::string out;
    for (const ExactDecimal& t : terms) {
        out += (out.empty() ? "" : " + ") + t.text();
    }
    return out + " = " + sum.text();
}

}  // namespace

std::string explain_item(const RowRecord& record, std::size_t number, const Pricing& pricing) {
    std::string out = "Item " + std::to_string(number) + ": " + record.type;
    out += "; stored values " + report_dimension_text(record) + " (lengths in mm";
    if (record.input_unit && *record.input_unit == "Inch") {
        out += ", entered in Inch at 25 mm per inch";
    }
    out += ")\n";
    item_chain(&out, record, pricing);
    return out;
}

std::string explain_group(const RecordGroup& group, std::size_t first_number, const Pricing& pricing) {
    std::vector<ExactDecimal> areas;
    std::vector<ExactDecimal> nets;
    std::vector<ExactDecimal> grosses;
    ExactDecimal sum_area;
    ExactDecimal sum_net;
    ExactDecimal sum_gross;
    Totals computed;         // the subtotals as the table computes them
    ExactDecimal rows_area;  // the sums of the rounded item rows
    ExactDecimal rows_net;
    ExactDecimal rows_gross;
    std::vector<std::string> row_areas;
    std::vector<std::string> row_nets;
    std::vector<std::string> row_grosses;
    for (const RowStore::Entry* e : group.entries) {
        Chain c = item_chain(nullptr, e->second, pricing);
        areas.push_back(c.area);
        nets.push_back(c.net);
        grosses.push_back(c.gross);
        sum_area += c.area;
        sum_net += c.net;
        sum_gross += c.gross;
        computed.area += c.figures.area;
        computed.net += c.figures.net;
        computed.gross += c.figures.gross;
        row_areas.push_back(format_fixed(c.figures.area, kAreaDecimals));
        row_nets.push_back(format_fixed(c.figures.net, kWeightDecimals));
        row_grosses.push_back(format_fixed(c.figures.gross, kWeightDecimals));
        rows_area += ExactDecimal::parse(row_areas.back()).value_or(ExactDecimal::not_a_number());
        rows_net += ExactDecimal::parse(row_nets.back()).value_or(ExactDecimal::not_a_number());
        rows_gross += ExactDecimal::parse(row_grosses.back()).value_or(ExactDecimal::not_a_number());
    }
    std::size_t n = group.entries.size();
    std::string out = "Unit: " + group.tag + ", subtotals of ";
    out += n == 1 ? "item #" + std::to_string(first_number) + " (1 item)"
                  : "items #" + std::to_string(first_number) + " to #" +
                        std::to_string(first_number + n - 1) + " (" + std::to_string(n) + " items)";
    out += " in " + pricing.pressure + "\n";
    out += "Area: " + sum_line(areas, sum_area, "areas") +
           rounded_to(sum_area, computed.area, kAreaDecimals, "m²") + "\n";
    out += "Net: " + sum_line(nets, sum_net, "net weights") +
           rounded_to(sum_net, computed.net, kWeightDecimals, "kg") + "\n";
    out += "Gross: " + sum_line(grosses, sum_gross, "gross weights") +
           rounded_to(sum_gross, computed.gross, kWeightDecimals, "kg") + "\n";
    out +=
        "Each item is priced with its own governing dimension and gauge row; the subtotals add the items' "
        "unrounded figures and are rounded once\n";
    // Where the rounded rows add up to another figure, that sum is shown too, so neither is a surprise.
    std::vector<std::string> differ;
    auto compare = [&](const char* name, const std::vector<std::string>& rows, const ExactDecimal& rows_sum,
                       double subtotal, int decimals, const char* unit) {
        if (rows_sum.fixed(decimals) == format_fixed(subtotal, decimals)) {
            return;
        }
        std::string terms;
        if (rows.size() <= kTermsShown) {
            for (const std::string& r : rows) {
                terms += (terms.empty() ? "" : " + ") + r;
            }
            terms += " = ";
        }
        differ.push_back(std::string(name) + " " + terms + rows_sum.fixed(decimals) + " " + unit);
    };
    compare("area", row_areas, rows_area, computed.area, kAreaDecimals, "m²");
    compare("net", row_nets, rows_net, computed.net, kWeightDecimals, "kg");
    compare("gross", row_grosses, rows_gross, computed.gross, kWeightDecimals, "kg");
    if (!differ.empty()) {
        out += "The rounded item rows add up to other figures: " + word_list(differ) + "\n";
    }
    out += factor_note(read_wastage_factor(pricing.wastage_text), pricing.wastage_text);
    return out;
}

Result<std::vector<RowExplanation>> explain_rows(const RowStore& store, const GaugeSchedule& schedule,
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
    std::vector<RowExplanation> rows;
    if (store.empty()) {
        return rows;
    }
    auto gauges = GaugeTable::from_schedule(schedule, pressure);
    if (!gauges) {
        return Error{gauges.error()};
    }
    Pricing pricing{&*gauges, std::string(pressure), std::string(wastage_text)};
    if (!numbers.empty()) {
        for (std::size_t n : numbers) {
            rows.push_back({false, n, explain_item(*items[n - 1], n, pricing)});
        }
        return rows;
    }
    std::size_t number = 1;
    for (const RecordGroup& g : groups) {
        rows.push_back({true, number, explain_group(g, number, pricing)});
        for (const RowStore::Entry* e : g.entries) {
            rows.push_back({false, number, explain_item(e->second, number, pricing)});
            ++number;
        }
    }
    return rows;
}

Result<std::string> explain_job(const RowStore& store, const GaugeSchedule& schedule,
                                std::string_view pressure, std::string_view wastage_text,
                                const std::vector<std::size_t>& numbers) {
    auto rows = explain_rows(store, schedule, pressure, wastage_text, numbers);
    if (!rows) {
        return Error{rows.error()};
    }
    std::string out;
    for (const RowExplanation& row : *rows) {
        if (!out.empty()) {
            out += '\n';
        }
        out += row.text;
    }
    return out;
}

}  // namespace sarvik
