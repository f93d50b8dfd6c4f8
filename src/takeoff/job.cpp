#include "takeoff/job.h"

#include <algorithm>

namespace sarvik {

Result<void> check_job_prices(const RowStore& store, const GaugeSchedule& schedule,
                              const JobSettings& settings) {
    if (store.empty()) {
        return {};
    }
    auto table = GaugeTable::from_schedule(schedule, settings.pressure);
    if (!table) {
        return Error{table.error()};
    }
    return {};
}

Result<ResultsTable> price_job(const RowStore& store, const GaugeSchedule& schedule,
                               const JobSettings& settings) {
    return build_results_table(store, schedule, settings.pressure, settings.unit, settings.wastage);
}

}  // namespace sarvik

namespace sarvik {

Unit Unit::named(std::string_view name) {
    if (name == "Inch") {
        return Unit{"Inch", kInchFactor};
    }
    return Unit{"mm", 1};
}

Wastage Wastage::read(std::string text) {
    WastageFactor factor = read_wastage_factor(text);
    return Wastage{std::move(text), factor};
}

Result<PricedJob> PricedJob::price(const RowStore& store, const GaugeSchedule& schedule, std::string pressure,
                                   Wastage wastage, std::shared_ptr<const RowStore> keep, PricingSink* sink) {
    PricedJob job;
    job.store_ = &store;
    job.keep_ = std::move(keep);
    job.pressure_ = std::move(pressure);
    job.wastage_ = std::move(wastage);
    if (store.empty()) {
        return job;
    }
    auto gauges = GaugeTable::from_schedule(schedule, job.pressure_);
    if (!gauges) {
        return Error{gauges.error()};
    }
    job.gauges_ = std::make_shared<const GaugeTable>(std::move(*gauges));
    const double fraction = job.wastage_.factor.fraction();
    job.entries_.reserve(store.size());
    job.figures_.reserve(store.size());
    std::vector<RecordGroup> groups = group_records(store);
    job.groups_.reserve(groups.size());
    if (sink != nullptr) {
        sink->begin(groups.size() + store.size());
    }
    std::size_t row = 0;
    for (RecordGroup& g : groups) {
        Group group{std::move(g), {}, job.figures_.size(), row};
        if (sink != nullptr) {
            sink->begin_group(group.records);
        }
        for (const RowStore::Entry* e : group.records.entries) {
            const CatalogueValues matched = catalogue_values(e->second, store.catalogue_type(*e));
            ItemFigures f = item_figures(e->second, matched, *job.gauges_, fraction);
            group.sums.area += f.area;
            group.sums.net += f.net;
            group.sums.gross += f.gross;
            job.entries_.push_back(e);
            job.figures_.push_back(f);
            if (sink != nullptr) {
                sink->item(*e, matched, f, job.figures_.size());
            }
        }
        if (sink != nullptr) {
            sink->end_group(group.records, group.sums);
        }
        row += 1 + group.records.entries.size();
        job.groups_.push_back(std::move(group));
    }
    job.grouped_ = job.figures_.size();
    return job;
}

PricedJob PricedJob::with_wastage(const PricedJob& previous, Wastage wastage) {
    PricedJob job;
    job.store_ = previous.store_;
    job.keep_ = previous.keep_;
    job.gauges_ = previous.gauges_;  // shared: the figures point into it
    job.pressure_ = previous.pressure_;
    job.wastage_ = std::move(wastage);
    job.groups_ = previous.groups_;
    job.entries_ = previous.entries_;
    job.figures_ = previous.figures_;
    job.grouped_ = previous.grouped_;
    const double fraction = job.wastage_.factor.fraction();
    for (Group& group : job.groups_) {
        // The sums in the order price() adds them, so they come out the same to the last bit.
        group.sums.gross = 0;
        const std::size_t end = group.first + group.records.entries.size();
        for (std::size_t i = group.first; i < end; ++i) {
            ItemFigures& f = job.figures_[i];
            f.gross = gross_weight(f.net, fraction);
            group.sums.gross += f.gross;
        }
    }
    // The shown area and net sums do not depend on the gross weights (a cell that does not read ends an
    // item's count before its gross one), so those counted for the job priced last stand.
    if (previous.shown_) {
        job.shown_ = Totals{previous.shown_->area, previous.shown_->net, count_shown_gross(job.figures_)};
    }
    return job;
}

std::size_t PricedJob::number(std::size_t item) const {
    return item < grouped_ ? item + 1 : appended_numbers_[item - grouped_];
}

std::optional<PricedJob::Row> PricedJob::row(std::size_t table_row) const {
    if (table_row >= row_count()) {
        return std::nullopt;
    }
    std::size_t grouped_rows = groups_.size() + grouped_;
    if (table_row >= grouped_rows) {
        return Row{false, grouped_ + (table_row - grouped_rows)};
    }
    // The last group whose header is at or before the row.
    auto after = std::upper_bound(groups_.begin(), groups_.end(), table_row,
                                  [](std::size_t r, const Group& g) { return r < g.row; });
    const Group& g = *(after - 1);
    if (table_row == g.row) {
        return Row{true, static_cast<std::size_t>(after - 1 - groups_.begin())};
    }
    return Row{false, g.first + (table_row - g.row - 1)};
}

void PricedJob::append(const RowStore::Entry& entry, std::size_t number,
                       std::shared_ptr<const RowStore> keep) {
    if (keep != nullptr && keep.get() != store_) {
        appended_stores_.push_back(std::move(keep));
    }
    entries_.push_back(&entry);
    figures_.push_back(item_figures(entry.second, *gauges_, wastage_.factor.fraction()));
    appended_numbers_.push_back(number);
    shown_.reset();
}

const Totals& PricedJob::shown_totals() const {
    if (!shown_) {
        shown_ = count_shown_totals(figures_);
    }
    return *shown_;
}

Result<PricedJob> priced_job(const RowStore& store, const GaugeSchedule& schedule,
                             const JobSettings& settings, std::shared_ptr<const RowStore> keep) {
    return PricedJob::price(store, schedule, settings.pressure, Wastage::read(settings.wastage),
                            std::move(keep));
}

}  // namespace sarvik
