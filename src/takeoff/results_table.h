// The results table as data: the grouped rows with their eight cell texts, built from the record store,
// the gauge schedule and the job settings; the single-row append; the recount of the summary labels; and
// the dimension texts in the forms the table, the appended row and the report use.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "model/gauge.h"
#include "takeoff/row_record.h"

namespace sarvik {

inline constexpr std::array<std::string_view, 8> TABLE_HEADINGS = {
    "#", "Type", "Dimensions (mm)", "Area (m²)", "Gauge", "Thk (mm)", "Net Weight (kg)", "Gross Weight (kg)"};
inline constexpr std::size_t kDimensionsColumn = 2;

struct TableRow {
    std::string id;       // the record's row id; empty for a group header row
    bool header = false;  // a group header row (the `tag_header` mark)
    std::array<std::string, 8> cells;
    friend bool operator==(const TableRow&, const TableRow&) = default;
};

struct ResultsTable {
    std::vector<TableRow> rows;
    // The third heading as set while item rows were written; empty when no item row was (the heading
    // then stays as it was).
    std::string dims_heading;
};

// The wastage factor text as read: trimmed, empty or not a number falls back to 15 %.
struct WastageFactor {
    enum class Read { Number, Empty, NotANumber };
    double percent = 15;
    Read read = Read::Empty;
    double fraction() const { return percent / 100; }
};
WastageFactor read_wastage_factor(std::string_view factor_text);

// The wastage factor text as a fraction: trimmed, empty or not a number gives 0.15.
double wastage_fraction(std::string_view factor_text);

// The full rebuild: groups by unit tag in first-appearance order, a header row with the subtotals before
// each group's item rows, items numbered across groups.
Result<ResultsTable> build_results_table(const RowStore& store, const GaugeSchedule& schedule,
                                         std::string_view pressure, std::string_view unit,
                                         std::string_view wastage_text);

// The same rebuild written over `table`, whose rows keep their storage, so a rebuild of a table of the
// same size allocates nothing; on failure `table` is as it was.
Result<void> rebuild_results_table(ResultsTable& table, const RowStore& store, const GaugeSchedule& schedule,
                                   std::string_view pressure, std::string_view unit,
                                   std::string_view wastage_text);

// The single-row append of an existing record: numbered after `row_count` rows, its dimension text the
// bare stored millimetre values.
Result<TableRow> build_appended_row(const RowRecord& record, const std::string& id,
                                    const GaugeSchedule& schedule, std::string_view pressure,
                                    std::string_view wastage_text, std::size_t row_count);

struct Totals {
    double area = 0;
    double net = 0;
    double gross = 0;
};

// Sums the area, net and gross cells of every row that is not a group header, as displayed.
Totals count_totals(const std::vector<TableRow>& rows);

// "Total Area: {area} m²", "Total Net: {net} kg", "Total Gross: {gross} kg".
std::array<std::string, 3> summary_texts(const Totals& totals);

// A stored value as written in the raw and report texts: integers without a fraction, floating values in
// their shortest form (500.0).
std::string value_text(const Dimension& d);

// Dimension texts: as the rebuild shows them in `unit`; as the single-row append shows them; as the
// report prints them (millimetres, unrounded, with field names).
std::string display_dimension_text(const RowRecord& record, std::string_view unit);
std::string raw_dimension_text(const RowRecord& record);
std::string report_dimension_text(const RowRecord& record);

// The record store grouped by unit tag in first-appearance order.
struct RecordGroup {
    std::string tag;
    std::vector<const RowStore::Entry*> entries;
};
std::vector<RecordGroup> group_records(const RowStore& store);

}  // namespace sarvik
