/*
 * Turns a pressure class and a size in millimetres into a gauge, thickness and sheet weight. A
 * schedule travels as a loose value tree; from_schedule checks one class of it and copies the rows
 * into typed ranges, so that the lookup itself has no failure to report. decide then picks a row
 * and records the reason, and describe puts that decision into words against the same table.
 * get_auto_gauge runs the whole path for a single size, stopping at the first error.
 */
#include "model/gauge.h"

#include <cmath>

#include "model/number_format.h"

namespace sarvik {
namespace {

// Row i takes its limits from bounds[2i] and bounds[2i + 1] and the rest from place i of the three
// arrays, which must stay in step. For the low pressure bounds, i = 1 gives [458, 915, "24", 0.7,
// 5.64].
Value::Array make_class(const std::array<std::int64_t, 12>& bounds) {
    static constexpr std::array<const char*, 6> kGauges = {"26", "24", "22", "20", "18", "16"};
    static constexpr std::array<double, 6> kThickness = {0.5, 0.7, 0.8, 1.0, 1.3, 1.6};
    static constexpr std::array<double, 6> kWeight = {4.42, 5.64, 6.86, 8.08, 10.52, 12.96};
    Value::Array rows;
    for (std::size_t i = 0; i < 6; ++i) {
        rows.push_back(Value::Array{Value(bounds[2 * i]), Value(bounds[2 * i + 1]), Value(kGauges[i]),
                                    Value(kThickness[i]), Value(kWeight[i])});
    }
    return rows;
}

// A name in quotes, built by appending: GCC 12 at -O2 reports a false -Wrestrict for "\"" + std::string.
std::string quoted(std::string_view name) {
    std::string s = "\"";
    s += name;
    s += '"';
    return s;
}

// The index counts from 0, the message from 1, matching the row numbers in describe.
std::string row_place(std::string_view pressure, std::size_t index) {
    return quoted(pressure) + " row " + std::to_string(index + 1);
}

}  // namespace

// The match is exact, including case and spaces.
bool is_pressure_class(std::string_view text) {
    for (std::string_view c : PRESSURE_CLASSES) {
        if (c == text) {
            return true;
        }
    }
    return false;
}

GaugeSchedule default_gauge_schedule() {
    // Neighbouring rows leave a gap of 1 mm between whole-number limits, so a size such as 457.2
    // lies in no row and is settled by the gap rule in decide.
    return Value(Value::Object{
        {"Low Pressure", make_class({0, 457, 458, 915, 916, 1219, 1220, 1372, 1373, 3048, 3049, 9999})},
        {"Medium Pressure", make_class({0, 199, 200, 762, 763, 1067, 1068, 1219, 1220, 3048, 3049, 9999})},
        {"High Pressure", make_class({0, 199, 200, 762, 763, 915, 916, 1067, 1068, 3048, 3049, 9999})},
    });
}

const GaugeRow& fallback_gauge_row() {
    // Static because decide hands out a pointer to this row, which must outlive the call.
    static const GaugeRow row{"18", 1.3, 10.52};
    return row;
}

Result<const Value*> schedule_class(const GaugeSchedule& schedule, std::string_view pressure) {
    // The caller gets this pointer itself, not a copy of the class, so the schedule must outlive
    // its use. from_schedule makes sure the schedule is an object before coming here.
    const Value* cls = schedule.find(pressure);
    if (cls == nullptr) {
        return make_error("the gauge schedule has no " + quoted(pressure) + " class");
    }
    if (!cls->is_array()) {
        return make_error(quoted(pressure) + " in the gauge schedule is " + kind_name(*cls) +
                          ", not a list of rows");
    }
    return cls;
}

Result<GaugeTable> GaugeTable::from_schedule(const GaugeSchedule& schedule, std::string_view pressure) {
    if (!schedule.is_object()) {
        return make_error("the gauge schedule is " + std::string(kind_name(schedule)) +
                          ", not a set of pressure classes");
    }
    auto found = schedule_class(schedule, pressure);
    if (!found) {
        return Error{found.error()};
    }
    const Value* cls = *found;
    GaugeTable table;
    const Value::Array& rows = cls->as_array();
    table.ranges_.reserve(rows.size());
    // One faulty row rejects the whole class; a partly read table is not returned. An empty list
    // passes and gives a table where every size gets the fixed row.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Value& row = rows[i];
        if (!row.is_array()) {
            return make_error(row_place(pressure, i) + " is " + kind_name(row) +
                              ", not a list of five values");
        }
        const Value::Array& cells = row.as_array();
        // Must precede the checks below, which index cells up to 4.
        if (cells.size() != 5) {
            return make_error(row_place(pressure, i) + " has " + std::to_string(cells.size()) +
                              " values instead of 5");
        }
        // Column 2, the gauge, is left out because it may be text or a number and is handled
        // separately below.
        for (std::size_t c : {0u, 1u, 3u, 4u}) {
            if (!cells[c].is_number()) {
                return make_error(row_place(pressure, i) + ": \"" + std::string(SCHEDULE_COLUMNS[c]) +
                                  "\" is " + kind_name(cells[c]) + ", not a number");
            }
        }
        GaugeRange range;
        range.from = cells[0].as_number();
        range.to = cells[1].as_number();
        // The gauge is stored as text whichever way it was written, so the integer 24 and the
        // string "24" give equal rows.
        if (cells[2].is_string()) {
            range.row.gauge = cells[2].as_string();
        } else if (cells[2].is_integer()) {
            range.row.gauge = cells[2].integer_text();
        } else if (cells[2].is_double()) {
            range.row.gauge = format_shortest(cells[2].as_number());
        } else {
            return make_error(row_place(pressure, i) + ": \"Gauge\" is " + kind_name(cells[2]) +
                              ", not text");
        }
        range.row.thickness = cells[3].as_number();
        range.row.weight = cells[4].as_number();
        table.ranges_.push_back(std::move(range));
    }
    return table;
}

// The row pointer in the result leads into ranges_ or to the fixed row, so the decision must not
// outlive the table.
GaugeDecision GaugeTable::decide(double dim) const {
    GaugeDecision d;
    for (std::size_t i = 0; i < ranges_.size(); ++i) {
        const GaugeRange& r = ranges_[i];
        // Both ends count as inside, and where rows overlap the earlier one wins. A NaN size fails
        // every comparison here and below, ending at the fixed row.
        if (r.from <= dim && dim <= r.to) {
            d.why = GaugeDecision::Why::InRange;
            d.row = &r.row;
            d.taken = i;
            return d;
        }
    }
    // Not covered: a value between two rows (a fractional size, often from inch input) takes the row
    // just above the gap rather than the fixed result.
    std::size_t below = GaugeDecision::kNone;
    std::size_t above = GaugeDecision::kNone;
    for (std::size_t i = 0; i < ranges_.size(); ++i) {
        const GaugeRange& r = ranges_[i];
        // Searches by value, not position, so the rows need not be sorted. For 457.5 in the low
        // pressure class, below becomes the row ending at 457 and above the row starting at 458,
        // giving gauge "24".
        if (r.to < dim && (below == GaugeDecision::kNone || r.to > ranges_[below].to)) {
            below = i;
        }
        // Only a row that covers sizes can be the neighbour above; a reversed row [500, 200] covers none.
        if (r.from > dim && r.from <= r.to &&
            (above == GaugeDecision::kNone || r.from < ranges_[above].from)) {
            above = i;
        }
    }
    // A gap needs a neighbour on both sides: 10000 has only one below and -5 only one above, so
    // both fall through to the fixed row.
    if (below != GaugeDecision::kNone && above != GaugeDecision::kNone) {
        d.why = GaugeDecision::Why::AboveGap;
        d.row = &ranges_[above].row;
        d.taken = above;
        d.below = below;
        return d;
    }
    // The reason and both indexes keep their defaults, NotCovered and kNone.
    d.row = &fallback_gauge_row();
    return d;
}

// The decision must come from decide on this same table, since its indexes are used on ranges_
// unchecked.
std::string GaugeTable::describe(double dim, const GaugeDecision& d) const {
    auto term = [](double v) {
        std::string s = format_shortest(v);
        // Drops a trailing ".0", so 458.0 reads "458" while 457.5 stays whole.
        return s.size() > 2 && s.ends_with(".0") ? s.substr(0, s.size() - 2) : s;
    };
    auto range = [&](const GaugeRange& r) { return term(r.from) + "–" + term(r.to) + " mm"; };
    const GaugeRow& taken = *d.row;
    std::string row = taken.gauge + ", " + format_fixed(taken.thickness, kThicknessDecimals) + " mm, " +
                      term(taken.weight) + " kg/m²";
    switch (d.why) {
        case GaugeDecision::Why::InRange:
            return "row " + std::to_string(d.taken + 1) + ", " + range(ranges_[d.taken]) + " → " + row;
        case GaugeDecision::Why::AboveGap: {
            const GaugeRange& below = ranges_[d.below];
            const GaugeRange& above = ranges_[d.taken];
            return term(dim) + " mm lies in no row, between " + range(below) + " (" + below.row.gauge +
                   ") and " + range(above) + " (" + above.row.gauge + "); the row above the gap" +
                   (above.row.weight > below.row.weight ? ", the heavier sheet," : "") + " is taken → " + row;
        }
        case GaugeDecision::Why::NotCovered:
            break;
    }
    std::string out = "no row covers " + term(dim) + " mm";
    if (!ranges_.empty()) {
        // Scans every row for the outer limits because the first and last need not hold them.
        double lo = ranges_.front().from;
        double hi = ranges_.front().to;
        for (const GaugeRange& r : ranges_) {
            lo = std::fmin(lo, r.from);
            hi = std::fmax(hi, r.to);
        }
        out += " (the rows run from " + term(lo) + " to " + term(hi) + " mm)";
    }
    return out + ", so the fixed row is used → " + row;
}

Result<GaugeRow> get_auto_gauge(const GaugeSchedule& schedule, double dim, std::string_view pressure) {
    // The table is local, so the row found in it must be returned by value. Each call reads the
    // class again; for many sizes, build one GaugeTable and reuse it.
    auto table = GaugeTable::from_schedule(schedule, pressure);
    if (!table) {
        return Error{table.error()};
    }
    return table->lookup(dim);
}

}  // namespace sarvik
