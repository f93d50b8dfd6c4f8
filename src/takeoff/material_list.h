// The material list of a job: per gauge of one pressure class, thickness, item count, area, net and gross
// weight and the flat sheets to order; and the job's totals in every pressure class of its schedule. A
// line's figures are sums of its items' figures as the results table shows them, so the lines add up to
// the summary labels.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/exact_decimal.h"
#include "common/result.h"
#include "model/gauge.h"
#include "takeoff/results_table.h"
#include "takeoff/row_record.h"

namespace sarvik {

// A flat sheet's size in mm. A size chosen in inches keeps them (25 mm each, the inch of the whole job)
// and is written in inches.
struct SheetSize {
    double width = 1220;
    double length = 2440;
    bool inch = false;
    double area_m2() const { return width * length / 1'000'000; }
    friend bool operator==(const SheetSize&, const SheetSize&) = default;
};

inline constexpr std::array<SheetSize, 2> SHEET_SIZES = {SheetSize{1220, 2440}, SheetSize{1250, 2500}};
// 48 × 96, 48 × 120 and 60 × 120 in, offered beside the mm sizes when the job's unit is Inch.
inline constexpr std::array<SheetSize, 3> INCH_SHEET_SIZES = {
    SheetSize{1200, 2400, true}, SheetSize{1200, 3000, true}, SheetSize{1500, 3000, true}};

// The sides a sheet may have, in mm: smaller or larger sizes are no sheet stock.
inline constexpr double kSmallestSheetSide = 100;
inline constexpr double kLargestSheetSide = 10'000;

// "1220x2440", "1220 × 2440", "1220 X 2440 mm" or "1220*2440": two numbers in mm; "48x120in" or
// "48 × 120 in" in inches. Each side from 100 mm to 10,000 mm.
Result<SheetSize> parse_sheet_size(std::string_view text);
// "1220 × 2440", "48 × 120 in".
std::string sheet_size_text(const SheetSize& size);

struct MaterialLine {
    std::string gauge;
    double thickness = 0;
    double unit_weight = 0;
    std::size_t items = 0;
    // Sums of the items' figures as the results table shows them (area 3 decimals, weights 2).
    ExactDecimal area;
    ExactDecimal net;
    ExactDecimal gross;
    ExactDecimal gross_area;             // the area as shown × (1 + factor / 100)
    std::optional<std::int64_t> sheets;  // the gross area in whole sheets, rounded up; empty when refused
    std::size_t oversize_pieces = 0;     // flat pieces that fit no single sheet, either way round
};

struct MaterialList {
    SheetSize sheet;
    std::vector<MaterialLine> lines;  // in schedule order, one per gauge that prices an item
    MaterialLine total;               // sums of the lines; sheets are the sum of each line's sheets
    std::string order_error;          // why no sheets are given, when they are not
};

// More sheets than this are no order: the list refuses to give them.
inline constexpr std::int64_t kMostSheets = 1'000'000'000;

// The list for `pressure` of `schedule`, each item with the gauge row its governing dimension selects.
Result<MaterialList> build_material_list(const RowStore& store, const GaugeSchedule& schedule,
                                         std::string_view pressure, std::string_view wastage_text,
                                         const SheetSize& sheet);

// Headings and cell texts of the list as shown and exported, the total row last.
std::vector<std::string> material_headings(const SheetSize& sheet);
std::vector<std::vector<std::string>> material_cells(const MaterialList& list);

// The flat pieces an item is cut from, as its catalogue entry gives them (model/duct.h).
std::vector<FlatPiece> flat_pieces(const RowRecord& record);
bool fits_sheet(const FlatPiece& piece, const SheetSize& sheet);

// The three totals the summary labels would show after a rebuild in one pressure class.
struct ClassTotals {
    std::string pressure;
    std::optional<Totals> totals;  // empty when the class cannot price the job
    std::string error;
};

// The difference of two figures as shown with `decimals` places, with its sign: "+0.42", "-1.20", "0.00".
std::string difference_text(double now, double before, int decimals);

// One entry per pressure class of the schedule, in schedule order.
std::vector<ClassTotals> totals_by_pressure_class(const RowStore& store, const GaugeSchedule& schedule,
                                                  std::string_view wastage_text);

// A line such as "Medium Pressure: Area 1.920 m², Net 10.83 kg (+0.00), Gross 12.45 kg (+0.00)": the totals
// and their difference to `in_force`, when that class could be priced.
std::string class_totals_text(const ClassTotals& entry, const std::optional<Totals>& in_force);

// The totals of the class in force among `classes`, when it is one of them and could be priced.
std::optional<Totals> in_force_totals(const std::vector<ClassTotals>& classes, std::string_view in_force);

// The comparison across the classes: one line each, the class in force marked.
std::string compare_text(const std::vector<ClassTotals>& classes, std::string_view in_force);

}  // namespace sarvik
