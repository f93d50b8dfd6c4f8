#include "takeoff/job_session.h"

#include <utility>

namespace sarvik {

JobSession::JobSession(GaugeSchedule& schedule) : schedule_(&schedule) {
    // An empty job prices in any class.
    priced_ = std::make_shared<PricedJob>(
        PricedJob::price(store_, *schedule_, settings_.pressure, Wastage::read(settings_.wastage)).value());
}

void JobSession::type_project_name(std::string name) {
    settings_.project_name = name;
    base_.project_name = std::move(name);
}

void JobSession::set_rates(std::optional<JobRates> rates) {
    rates_ = rates ? std::make_shared<const JobRates>(std::move(*rates)) : nullptr;
    if (views_.rates_changed) {
        views_.rates_changed();
    }
    note_change();
}

ResultsTable JobSession::spare_table() const {
    return ResultsTable{views_.spare_rows ? views_.spare_rows() : std::vector<TableRow>{}, {}, {}};
}

void JobSession::show(ResultsTable table, std::shared_ptr<PricedJob> priced) {
    priced_ = std::move(priced);
    if (views_.show_priced) {
        views_.show_priced(priced_);
    } else if (views_.show_table) {
        views_.show_table(std::move(table), priced_);
    }
    note_change();
}

Result<PricedJob> JobSession::price_now() const {
    Wastage wastage = Wastage::read(settings_.wastage);
    // The store the job was priced from is held by it, so a change of the store has made another one:
    // the same store, class and schedule rows mean only the factor can have changed.
    if (priced_ != nullptr && priced_->gauges() != nullptr && !priced_->has_appended() &&
        priced_->kept_store() == store_.shared() && priced_->pressure() == settings_.pressure) {
        auto gauges = GaugeTable::from_schedule(*schedule_, settings_.pressure);
        if (gauges && gauges->ranges() == priced_->gauges()->ranges()) {
            return PricedJob::with_wastage(*priced_, std::move(wastage));
        }
    }
    return PricedJob::price(store_, *schedule_, settings_.pressure, std::move(wastage), store_.shared());
}

Result<void> JobSession::rebuild() {
    if (views_.show_priced) {
        auto priced = price_now();
        if (!priced) {
            return Error{priced.error()};
        }
        show({}, std::make_shared<PricedJob>(std::move(*priced)));
        return {};
    }
    ResultsTable table = spare_table();
    auto priced =
        price_results_table(table, store_, *schedule_, settings_.pressure, Wastage::read(settings_.wastage),
                            Unit::named(settings_.unit), store_.shared());
    if (!priced) {
        return Error{priced.error()};
    }
    show(std::move(table), std::make_shared<PricedJob>(std::move(*priced)));
    return {};
}

Result<void> JobSession::commit(RowRecord record, const std::optional<std::string>& into) {
    SharedRowStore before = store_;
    store_.put(into ? *into : make_row_id(), std::move(record));
    auto rebuilt = rebuild();
    if (!rebuilt) {
        // The schedule cannot price the job: the store stays as it was, matching the table in place.
        store_ = before;
    }
    return rebuilt;
}

Result<void> JobSession::add(std::vector<RowRecord> records) {
    SharedRowStore before = store_;
    for (RowRecord& record : records) {
        store_.put(make_row_id(), std::move(record));
    }
    auto rebuilt = rebuild();
    if (!rebuilt) {
        store_ = before;
    }
    return rebuilt;
}

std::optional<std::string> JobSession::duplicate(const std::string& id) {
    const RowRecord* source = store_.find(id);
    if (source == nullptr || priced_ == nullptr || priced_->gauges() == nullptr) {
        return std::nullopt;
    }
    RowRecord copy;
    copy.type = source->type;
    copy.vals = source->vals;
    copy.input_unit = source->input_unit;
    std::string new_id = make_row_id();
    store_.put(new_id, std::move(copy));
    // A new id goes last.
    const RowStore::Entry& entry = store_.entries().back();
    std::size_t number = priced_->row_count() + 1;
    priced_->append(entry, number, store_.shared());
    TableRow row = build_appended_row(entry, priced_->figures(priced_->item_count() - 1), number);
    if (views_.append_row) {
        views_.append_row(std::move(row), priced_->shown_totals());
    }
    note_change();
    return new_id;
}

Result<void> JobSession::erase(const std::vector<std::string>& ids) {
    SharedRowStore before = store_;
    store_.erase(ids);
    auto rebuilt = rebuild();
    if (!rebuilt) {
        store_ = before;
    }
    return rebuilt;
}

void JobSession::clear() {
    store_.clear();
    // An empty job prices in any class.
    priced_ = std::make_shared<PricedJob>(
        PricedJob::price(store_, *schedule_, settings_.pressure, Wastage::read(settings_.wastage)).value());
    if (views_.clear_table) {
        views_.clear_table();
    }
    note_change();
}

Result<JobSession::Load> JobSession::price_load(RowStore store, GaugeSchedule schedule, JobSettings settings,
                                                std::optional<JobRates> rates) {
    return price_loaded(std::move(store), std::move(schedule), std::move(settings), spare_table().rows,
                        std::move(rates), !views_.show_priced);
}

Result<JobSession::Load> JobSession::price_loaded(RowStore store, GaugeSchedule schedule,
                                                  JobSettings settings, std::vector<TableRow> spare_rows,
                                                  std::optional<JobRates> rates, bool write_rows) {
    Load load{SharedRowStore(std::move(store)),
              std::move(schedule),
              std::move(settings),
              ResultsTable{std::move(spare_rows), {}, {}},
              nullptr,
              rates ? std::make_shared<const JobRates>(std::move(*rates)) : nullptr};
    auto priced = write_rows
                      ? price_results_table(load.table, load.store, load.schedule, load.settings.pressure,
                                            Wastage::read(load.settings.wastage),
                                            Unit::named(load.settings.unit), load.store.shared())
                      : PricedJob::price(load.store, load.schedule, load.settings.pressure,
                                         Wastage::read(load.settings.wastage), load.store.shared());
    if (!priced) {
        return Error{priced.error()};
    }
    load.priced = std::make_shared<PricedJob>(std::move(*priced));
    return load;
}

void JobSession::apply(Load load) {
    *schedule_ = std::move(load.schedule);
    store_ = load.store;
    settings_ = std::move(load.settings);
    rates_ = std::move(load.rates);
    if (views_.rates_changed) {
        views_.rates_changed();
    }
    show(std::move(load.table), std::move(load.priced));
}

JobState JobSession::state(const JobState* previous) const {
    JobState s = snapshot_job(store_, *schedule_, settings_.project_name, settings_.pressure, settings_.unit,
                              settings_.wastage, previous);
    s.rates = rates_;
    return s;
}

void JobSession::start_history_here() {
    history_ = JobHistory();
    base_ = state();
    started_ = true;
}

void JobSession::note_change() {
    if (restoring_) {
        return;
    }
    if (!started_) {
        return;
    }
    JobState now = state(&base_);
    const JobState& b = base_;
    bool factor_only = now.store == b.store && now.schedule == b.schedule &&
                       now.project_name == b.project_name && now.pressure == b.pressure &&
                       now.unit == b.unit && now.rates == b.rates && now.wastage != b.wastage;
    history_.record(base_, now, factor_only ? JobHistory::Change::Factor : JobHistory::Change::Other);
    base_ = std::move(now);
    if (views_.changed) {
        views_.changed();
    }
}

std::optional<Result<void>> JobSession::undo() {
    auto back = history_.undo(state(&base_));
    if (!back) {
        return std::nullopt;
    }
    return restore(*back);
}

std::optional<Result<void>> JobSession::redo() {
    auto next = history_.redo(state(&base_));
    if (!next) {
        return std::nullopt;
    }
    return restore(*next);
}

JobSession::Kept JobSession::keep() const {
    return Kept{state(&base_), base_, history_};
}

void JobSession::put_back(Kept kept) {
    restoring_ = false;
    const JobState& before = kept.job;
    // A job the change did not reach is left alone: putting it back would build its table again.
    if (store_.shared() != before.store || *schedule_ != *before.schedule ||
        settings_.project_name != before.project_name || settings_.pressure != before.pressure ||
        settings_.unit != before.unit || settings_.wastage != before.wastage || rates_ != before.rates) {
        (void)restore(before);
    }
    history_ = std::move(kept.history);
    base_ = std::move(kept.base);
}

Result<void> JobSession::restore(const JobState& state) {
    // Cleared however the restore ends, so a failed one records the changes after it again.
    struct Restoring {
        bool& flag;
        explicit Restoring(bool& f) : flag(f) { flag = true; }
        ~Restoring() { flag = false; }
        Restoring(const Restoring&) = delete;
        Restoring& operator=(const Restoring&) = delete;
    } restoring(restoring_);
    store_ = SharedRowStore(state.store);
    *schedule_ = *state.schedule;
    settings_ = JobSettings{state.project_name, state.pressure, state.unit, state.wastage};
    const bool rates_differ = rates_ != state.rates;
    rates_ = state.rates;
    if (views_.restored) {
        views_.restored();
    }
    if (rates_differ && views_.rates_changed) {
        views_.rates_changed();
    }
    auto rebuilt = rebuild();
    base_ = state;
    if (views_.changed) {
        views_.changed();
    }
    return rebuilt;
}

}  // namespace sarvik
