// A job as a project holds it (its records, the gauge schedule in force and the four settings), the job
// priced once (PricedJob) that every view reads, and the results table the window shows of it, for the
// window and sarvik-cli alike.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "model/gauge.h"
#include "takeoff/item_figures.h"
#include "takeoff/results_table.h"
#include "takeoff/row_record.h"

namespace sarvik {

// The four job settings, as the window's widgets hold them (all text).
struct JobSettings {
    std::string project_name;
    std::string pressure;
    std::string unit;
    std::string wastage;
    friend bool operator==(const JobSettings&, const JobSettings&) = default;
};

// The unit of entry and display with the millimetres it stands for: "Inch" is 25 mm, anything else is
// read as "mm".
struct Unit {
    std::string name = "mm";
    double factor = 1;
    static Unit named(std::string_view name);
};

// The wastage factor with the text it was read from (the Factor % entry, the file's setting).
struct Wastage {
    std::string text;
    WastageFactor factor;
    static Wastage read(std::string text);
};

// A reader told of each group and item, in table order, while a job is priced: the table's rows are
// written in the same pass over the records as the figures they show.
class PricingSink {
public:
    virtual ~PricingSink() = default;
    // Before the first group, once the job is known to price: the rows the table will have.
    virtual void begin(std::size_t rows) = 0;
    virtual void begin_group(const RecordGroup& group) = 0;
    virtual void item(const RowStore::Entry& entry, const CatalogueValues& matched,
                      const ItemFigures& figures, std::size_t number) = 0;
    virtual void end_group(const RecordGroup& group, const Totals& sums) = 0;
};

// The job priced once in one pressure class and wastage factor: the gauge table, each item's figures in
// table order with its group's sums, and the totals as the table shows them. The table rows, the summary
// labels, the explanations and the report all read it; nothing prices the job again for them.
class PricedJob {
public:
    struct Group {
        RecordGroup records;
        Totals sums;            // of the unrounded figures
        std::size_t first = 0;  // the index of its first item (its number less one)
        std::size_t row = 0;    // the table row of its header
    };
    // A row of the table: a group header (`index` of the group) or an item (`index` of the item).
    struct Row {
        bool header = false;
        std::size_t index = 0;
    };

    PricedJob() = default;
    // Fails, with pricing's one error, when the store has records and the schedule cannot price
    // `pressure`. The store must stay unchanged while the priced job is read; `keep` holds it alive.
    static Result<PricedJob> price(const RowStore& store, const GaugeSchedule& schedule, std::string pressure,
                                   Wastage wastage, std::shared_ptr<const RowStore> keep = nullptr,
                                   PricingSink* sink = nullptr);
    // The same job in another wastage factor: its areas, gauges and net weights do not depend on the
    // factor, so only the gross weights and their sums are worked out again, each as price() works it out.
    // `previous` must have no appended items.
    static PricedJob with_wastage(const PricedJob& previous, Wastage wastage);

    const RowStore& store() const { return *store_; }
    // The store held alive with the job; null when none was given.
    const std::shared_ptr<const RowStore>& kept_store() const { return keep_; }
    bool empty() const { return figures_.empty(); }
    const std::string& pressure() const { return pressure_; }
    const Wastage& wastage() const { return wastage_; }
    // The gauge table of the pressure class; null for a job without records.
    const GaugeTable* gauges() const { return gauges_.get(); }
    const std::vector<Group>& groups() const { return groups_; }
    // Items in table order (grouped), then any appended after the last rebuild.
    std::size_t item_count() const { return figures_.size(); }
    // The items in groups, first in table order; those after them were appended after the last rebuild
    // (Duplicate Row) and are in no group.
    std::size_t grouped_items() const { return grouped_; }
    bool has_appended() const { return grouped_ != figures_.size(); }
    const ItemFigures& figures(std::size_t item) const { return figures_[item]; }
    const std::vector<ItemFigures>& all_figures() const { return figures_; }
    const RowStore::Entry& entry(std::size_t item) const { return *entries_[item]; }
    // The "#" of an item as the table shows it.
    std::size_t number(std::size_t item) const;
    // Rows in the table: a header per group, a row per item.
    std::size_t row_count() const { return groups_.size() + figures_.size(); }
    std::optional<Row> row(std::size_t table_row) const;
    // An item added after the last row as the single-row append shows it (numbered `number`, in no
    // group's sums); `keep` holds the store the entry is in, when that is another one.
    void append(const RowStore::Entry& entry, std::size_t number,
                std::shared_ptr<const RowStore> keep = nullptr);

    // The summary totals: the sums of the area, net and gross cells of the item rows as the table shows
    // them (count_totals). Counted on first use unless the table's rows gave them.
    const Totals& shown_totals() const;
    void set_shown_totals(const Totals& totals) const { shown_ = totals; }

private:
    const RowStore* store_ = nullptr;
    std::shared_ptr<const RowStore> keep_;
    std::shared_ptr<const GaugeTable> gauges_;  // held apart, as the figures point into it
    std::string pressure_;
    Wastage wastage_;
    std::vector<Group> groups_;
    std::vector<const RowStore::Entry*> entries_;
    std::vector<ItemFigures> figures_;
    std::size_t grouped_ = 0;  // items in groups; the rest were appended
    std::vector<std::size_t> appended_numbers_;
    std::vector<std::shared_ptr<const RowStore>> appended_stores_;
    mutable std::optional<Totals> shown_;
};

// The one fault pricing can meet: with records, a schedule that lacks the job's pressure class or holds
// it in a form the lookup cannot read. A load checks it, so a job that loads can be priced.
Result<void> check_job_prices(const RowStore& store, const GaugeSchedule& schedule,
                              const JobSettings& settings);

// The results table of the job in its settings: the full rebuild the window shows.
Result<ResultsTable> price_job(const RowStore& store, const GaugeSchedule& schedule,
                               const JobSettings& settings);

// The job priced in its settings.
Result<PricedJob> priced_job(const RowStore& store, const GaugeSchedule& schedule,
                             const JobSettings& settings, std::shared_ptr<const RowStore> keep = nullptr);

// The job priced, its rows written over `table` (whose rows keep their storage) as it is priced, in one
// pass over the records: the window's rebuild. On failure `table` is as it was.
Result<PricedJob> price_results_table(ResultsTable& table, const RowStore& store,
                                      const GaugeSchedule& schedule, std::string pressure, Wastage wastage,
                                      const Unit& unit, std::shared_ptr<const RowStore> keep = nullptr);

// The rows of the full rebuild written from a priced job over `table` (whose rows keep their storage),
// the item dimensions in `unit`; the table's totals are the priced job's shown totals.
void write_results_table(ResultsTable& table, const PricedJob& priced, const Unit& unit);

// One row of that table, written over `row` (its cells keep their storage): what write_results_table
// writes at `table_row`, which must be below priced.row_count().
void write_table_row(TableRow& row, const PricedJob& priced, std::size_t table_row, const Unit& unit);

}  // namespace sarvik
