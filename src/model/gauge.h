// The gauge schedule (size ranges per pressure class with gauge, thickness and sheet weight), the gauge
// lookup and the weight rules. A schedule is kept as the value tree it came in, so one read from a project
// file is written back unchanged; a lookup checks the class it reads and names any fault it finds.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "common/value.h"

namespace sarvik {

inline constexpr std::array<std::string_view, 3> PRESSURE_CLASSES = {"Low Pressure", "Medium Pressure",
                                                                     "High Pressure"};
inline constexpr std::array<std::string_view, 5> SCHEDULE_COLUMNS = {"From (mm)", "To (mm)", "Gauge",
                                                                     "Thickness (mm)", "Weight (kg/m²)"};

// An object from pressure class to a list of rows [from, to, gauge, thickness, weight].
using GaugeSchedule = Value;

bool is_pressure_class(std::string_view text);

// The built-in schedule, with integer bounds.
GaugeSchedule default_gauge_schedule();

struct GaugeRow {
    std::string gauge;
    double thickness = 0;
    double weight = 0;
    friend bool operator==(const GaugeRow&, const GaugeRow&) = default;
};

struct GaugeRange {
    double from = 0;
    double to = 0;
    GaugeRow row;
    friend bool operator==(const GaugeRange&, const GaugeRange&) = default;
};

// Which row a lookup took and why.
struct GaugeDecision {
    enum class Why {
        InRange,     // the first row whose range holds the size
        AboveGap,    // in no row, between two: the nearest row above the gap
        NotCovered,  // below every row, above every row or with no row above it: the fixed row
    };
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);
    Why why = Why::NotCovered;
    const GaugeRow* row = nullptr;  // the row taken
    std::size_t taken = kNone;      // its place in the class, from 0; kNone for the fixed row
    std::size_t below = kNone;      // AboveGap: the nearest row below the gap
};

// One pressure class read and checked, ready for many lookups.
// A pressure class of the schedule, or why it is none: missing, or not a list of rows.
Result<const Value*> schedule_class(const GaugeSchedule& schedule, std::string_view pressure);

class GaugeTable {
public:
    static Result<GaugeTable> from_schedule(const GaugeSchedule& schedule, std::string_view pressure);

    // The first row whose range holds `dim`; a value in a gap between two rows takes the row above the
    // gap; below the first row, above the last or with no row above, the fixed "18", 1.3, 10.52.
    const GaugeRow& lookup(double dim) const { return *decide(dim).row; }
    // The same lookup with the row's place and the reason it was taken.
    GaugeDecision decide(double dim) const;
    // The decision in words, ending with the row taken: "row 2, 458–915 mm → 24, 0.7 mm, 5.64 kg/m²".
    std::string describe(double dim, const GaugeDecision& decision) const;

    const std::vector<GaugeRange>& ranges() const { return ranges_; }

private:
    std::vector<GaugeRange> ranges_;
};

const GaugeRow& fallback_gauge_row();

// Gauge, thickness and unit weight for a governing dimension in a pressure class of `schedule`.
Result<GaugeRow> get_auto_gauge(const GaugeSchedule& schedule, double dim, std::string_view pressure);

inline double net_weight(double area, double unit_weight) {
    return area * unit_weight;
}
inline double gross_weight(double net, double wastage_fraction) {
    return net * (1 + wastage_fraction);
}

// Display precision shared by every view of the figures.
inline constexpr int kAreaDecimals = 3;
inline constexpr int kThicknessDecimals = 1;
inline constexpr int kWeightDecimals = 2;

}  // namespace sarvik
