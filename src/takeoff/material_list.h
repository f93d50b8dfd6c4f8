// The material list of a job: per gauge of one pressure class, thickness, item count, area, net and gross
// weight and the flat sheets to order; and the job's totals in every pressure class of its schedule.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "model/gauge.h"
#include "takeoff/results_table.h"
#include "takeoff/row_record.h"

namespace sarvik {

// A flat sheet's size in mm.
struct SheetSize {
    double width = 1220;
    double length = 2440;
    double area_m2() const { return width * length / 1'000'000; }
    friend bool operator==(const SheetSize&, const SheetSize&) = default;
};

inline constexpr std::array<SheetSize, 2> SHEET_SIZES = {SheetSize{1220, 2440}, SheetSize{1250, 2500}};

// "1220x2440", "1220 × 2440", "1220 X 2440" or "1220*2440": two positive numbers in mm.
Result<SheetSize> parse_sheet_size(std::string_view text);
// "1220 × 2440".
std::string sheet_size_text(const SheetSize& size);

struct MaterialLine {
    std::string gauge;
    double thickness = 0;
    double unit_weight = 0;
    std::size_t items = 0;
    double area = 0;
    double net = 0;
    double gross = 0;
    double gross_area = 0;  // area × (1 + factor / 100)
    double sheets = 0;      // the gross area in whole sheets, rounded up
};

struct MaterialList {
    SheetSize sheet;
    std::vector<MaterialLine> lines;  // in schedule order, one per gauge that prices an item
    MaterialLine total;               // sums of the lines; sheets are the sum of each line's sheets
};

// The list for `pressure` of `schedule`, each item with the gauge row its governing dimension selects.
Result<MaterialList> build_material_list(const RowStore& store, const GaugeSchedule& schedule,
                                         std::string_view pressure, std::string_view wastage_text,
                                         const SheetSize& sheet);

// Headings and cell texts of the list as shown and exported, the total row last.
std::vector<std::string> material_headings(const SheetSize& sheet);
std::vector<std::vector<std::string>> material_cells(const MaterialList& list);

// The three totals the summary labels would show after a rebuild in one pressure class.
struct ClassTotals {
    std::string pressure;
    std::optional<Totals> totals;  // empty when the class cannot price the job
    std::string error;
};

// One entry per pressure class of the schedule, in schedule order.
std::vector<ClassTotals> totals_by_pressure_class(const RowStore& store, const GaugeSchedule& schedule,
                                                  std::string_view wastage_text);

// A line such as "Medium Pressure: Area 1.920 m², Net 10.83 kg (+0.00), Gross 12.45 kg (+0.00)": the totals
// and their difference to `in_force`, when that class could be priced.
std::string class_totals_text(const ClassTotals& entry, const std::optional<Totals>& in_force);

// The comparison across the classes: one line each, the class in force marked.
std::string compare_text(const std::vector<ClassTotals>& classes, std::string_view in_force);

}  // namespace sarvik
