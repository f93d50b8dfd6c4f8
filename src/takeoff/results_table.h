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
#include "takeoff/item_figures.h"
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

struct Totals {
    double area = 0;
    double net = 0;
    double gross = 0;
};

struct ResultsTable {
    std::vector<TableRow> rows;
    // The third heading as set while item rows were written; empty when no item row was (the heading
    // then stays as it was).
    std::string dims_heading;
    // count_totals(rows), counted as each row was written, while its cells were at hand.
    Totals totals;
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

// The record store grouped by unit tag in first-appearance order.
struct RecordGroup {
    std::string tag;
    std::vector<const RowStore::Entry*> entries;
};
std::vector<RecordGroup> group_records(const RowStore& store);

// An item whose type is no type of the catalogue (a file of a later version, or made by hand): it loads
// and keeps its values, and is priced at area 0. `number` is its "#" in the table.
struct UnknownTypeItem {
    std::size_t number = 0;
    std::string type;
};
// The store's items of an unknown type, in table order; empty for the usual job, found without grouping.
std::vector<UnknownTypeItem> unknown_type_items(const RowStore& store);
// What to tell about them, one line without its end: "2 items are of a type this version does not
// know and are priced at 0: #3 "Flex Duct" and #5 "Chimney""; empty when there are none.
std::string unknown_types_text(const std::vector<UnknownTypeItem>& items);

// The rows of the full rebuild, one at a time in display order: groups by unit tag in first-appearance
// order, a header row with the subtotals before each group's item rows, items numbered across groups.
// Each row is written over the row the caller gives, so a large job's rows can be written out or counted
// one by one without holding the table. A group's sums are computed when its header row is reached (the
// header carries them) and each item's figures as its row is written; the store must outlive this.
class ResultsRows {
public:
    // Fails, before any row, when the store has records and the schedule cannot price `pressure`.
    static Result<ResultsRows> open(const RowStore& store, const GaugeSchedule& schedule,
                                    std::string_view pressure, std::string_view unit,
                                    std::string_view wastage_text);
    static Result<ResultsRows> open(const RowStore&& store, const GaugeSchedule&, std::string_view,
                                    std::string_view, std::string_view) = delete;

    // Rows in all: one for each group and one for each record.
    std::size_t size() const { return store_->size() + groups_.size(); }
    // Writes the next row over `row` (its cells keep their storage); false, and `row` untouched, after
    // the last one.
    bool next(TableRow& row);
    // Rows written from here on carry no row id, for readers that do not want it (the CSV, the totals):
    // each id is a block of memory of its own, otherwise read for nothing.
    void leave_out_ids() { with_ids_ = false; }
    // On a reader that has given no row yet: writes every row at once over `rows`, resized to size(),
    // in one pass over the records, each header row filled once its group's items are written. Leaves
    // no row for next(). Returns count_totals(rows), counted as the rows were written.
    Totals write_all(std::vector<TableRow>& rows);

private:
    explicit ResultsRows(const RowStore& store) : store_(&store) {}
    void price_group(const RecordGroup& group);

    const RowStore* store_;
    GaugeTable gauges_;
    double wastage_ = 0;
    double divisor_ = 1;  // of the displayed lengths: 25 in inches
    bool with_ids_ = true;
    std::vector<RecordGroup> groups_;
    std::size_t group_ = 0;   // the group of the next row
    std::size_t item_ = 0;    // the next item of that group; kHeader before its header row
    std::size_t number_ = 1;  // the next item's running number
    Totals sums_;             // of the current group, unrounded
    // The current group's figures, in its order, when it has at most kKeptFigures items; else empty.
    static constexpr std::size_t kKeptFigures = std::size_t{1} << 16;
    std::vector<ItemFigures> figures_;
    static constexpr std::size_t kHeader = static_cast<std::size_t>(-1);
};

// The full rebuild as one table.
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
// The same row for an entry already priced, numbered `number`.
TableRow build_appended_row(const RowStore::Entry& entry, const ItemFigures& figures, std::size_t number);

// The same sums over items' figures as their rows would show them.
Totals count_shown_totals(const std::vector<ItemFigures>& items);
// Its gross weight alone, counted as it counts it.
double count_shown_gross(const std::vector<ItemFigures>& items);

// Sums the area, net and gross cells of every row that is not a group header, as displayed.
Totals count_totals(const std::vector<TableRow>& rows);
// Adds one row's cells to those sums (nothing for a group header).
void add_to_totals(Totals& totals, const TableRow& row);
// The same sums over the rows still to come from `rows`, counted as they are produced.
Totals count_totals(ResultsRows& rows);

// "Total Area: {area} m²", "Total Net: {net} kg", "Total Gross: {gross} kg".
std::array<std::string, 3> summary_texts(const Totals& totals);
// The three figures of those texts: area, net and gross as shown.
std::array<std::string, 3> summary_figures(const Totals& totals);

// A stored value as written in the raw and report texts: integers without a fraction, floating values in
// their shortest form (500.0).
std::string value_text(const Dimension& d);

// Dimension texts: as the rebuild shows them in `unit`; as the single-row append shows them; as the
// report prints them (millimetres, unrounded, with field names).
std::string display_dimension_text(const RowRecord& record, std::string_view unit);
std::string raw_dimension_text(const RowRecord& record);
std::string report_dimension_text(const RowRecord& record);

}  // namespace sarvik
