#include "takeoff/job_session.h"

#include <utility>

namespace sarvik {
namespace {

// Nothing kept: no job to put back.
JobSession::Kept nothing_kept() {
    return JobSession::Kept{JobState{}, JobState{}, JobHistory()};
}

// Items priced between two reports of a pricing run elsewhere.
constexpr std::size_t kItemsPerReport = 4096;

// Reports the rows priced (group headers and items) to a progress, which may stop the pricing there.
class ProgressSink final : public PricingSink {
public:
    explicit ProgressSink(Progress* progress) : progress_(progress) {}
    void begin(std::size_t rows) override {
        rows_ = rows;
        progress_step(progress_, 0, rows_);
    }
    void begin_group(const RecordGroup&) override { ++done_; }
    void item(const RowStore::Entry&, const CatalogueValues&, const ItemFigures&, std::size_t) override {
        if (++done_ % kItemsPerReport == 0) {
            progress_step(progress_, done_, rows_);
        }
    }
    void end_group(const RecordGroup&, const Totals&) override {}

private:
    Progress* progress_;
    std::size_t rows_ = 1;
    std::size_t done_ = 0;
};

}  // namespace

Result<PricedJob> PricingWork::run(Progress* progress) const {
    Wastage read = Wastage::read(wastage);
    if (previous != nullptr) {
        return PricedJob::with_wastage(*previous, std::move(read));
    }
    ProgressSink sink(progress);
    return PricedJob::price(*store, *schedule, pressure, std::move(read), store,
                            progress != nullptr ? &sink : nullptr);
}

JobSession::JobSession(GaugeSchedule& schedule) : schedule_(&schedule) {
    // An empty job prices in any class.
    priced_ = std::make_shared<PricedJob>(
        PricedJob::price(store_, *schedule_, settings_.pressure, Wastage::read(settings_.wastage)).value());
}

void JobSession::type_project_name(std::string name) {
    settings_.project_name = name;
    if (pending_ != 0) {
        // Not taken back with the changes whose pricing is dropped, as no undo takes it back.
        shown_.job.project_name = name;
        shown_.base.project_name = name;
    }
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
    // A table shown here stands for any pricing still to come back, whose result is dropped.
    pending_ = 0;
    shown_ = nothing_kept();
    priced_ = std::move(priced);
    if (views_.show_priced) {
        views_.show_priced(priced_);
    } else if (views_.show_table) {
        views_.show_table(std::move(table), priced_);
    }
    note_change();
}

std::shared_ptr<const PricedJob> JobSession::factor_only_base() const {
    // The store the job was priced from is held by it, so a change of the store has made another one:
    // the same store, class and schedule rows mean only the factor can have changed.
    if (priced_ != nullptr && priced_->gauges() != nullptr && !priced_->has_appended() &&
        priced_->kept_store() == store_.shared() && priced_->pressure() == settings_.pressure) {
        auto gauges = GaugeTable::from_schedule(*schedule_, settings_.pressure);
        if (gauges && gauges->ranges() == priced_->gauges()->ranges()) {
            return priced_;
        }
    }
    return nullptr;
}

Result<PricedJob> JobSession::price_now() const {
    Wastage wastage = Wastage::read(settings_.wastage);
    if (auto base = factor_only_base()) {
        return PricedJob::with_wastage(*base, std::move(wastage));
    }
    return PricedJob::price(store_, *schedule_, settings_.pressure, std::move(wastage), store_.shared());
}

bool JobSession::hand_over_pricing() {
    if (!views_.price_elsewhere || !started_) {
        return false;
    }
    PricingWork work{generation_ + 1,    store_.shared(),   std::make_shared<const GaugeSchedule>(*schedule_),
                     settings_.pressure, settings_.wastage, factor_only_base()};
    // The views may start the pricing before they answer: it is the one wanted from here on.
    const std::uint64_t was_pending = pending_;
    work.overtakes = was_pending != 0;
    pending_ = work.generation;
    bool taken = false;
    try {
        taken = views_.price_elsewhere(work);
    } catch (...) {
        pending_ = was_pending;
        throw;
    }
    if (!taken) {
        pending_ = was_pending;
        return false;
    }
    generation_ = work.generation;
    if (was_pending == 0) {
        // The last recorded change left the job as the table shows it.
        shown_ = Kept{base_, base_, history_before_ != nullptr ? *history_before_ : history_};
    }
    note_change();
    return true;
}

bool JobSession::priced_elsewhere(std::uint64_t generation, PricedJob priced) {
    if (pending_ == 0 || generation != pending_) {
        return false;
    }
    shown_ = nothing_kept();
    show({}, std::make_shared<PricedJob>(std::move(priced)));
    if (views_.changed) {
        views_.changed();  // the views that read the priced job follow it
    }
    return true;
}

void JobSession::drop_pricing() {
    if (pending_ == 0) {
        return;
    }
    pending_ = 0;
    Kept kept = std::exchange(shown_, nothing_kept());
    const JobState& job = kept.job;
    store_ = SharedRowStore(job.store);
    *schedule_ = *job.schedule;
    settings_ = JobSettings{job.project_name, job.pressure, job.unit, job.wastage};
    const bool rates_differ = rates_ != job.rates;
    rates_ = job.rates;
    history_ = std::move(kept.history);
    base_ = std::move(kept.base);
    if (views_.restored) {
        views_.restored();
    }
    if (rates_differ && views_.rates_changed) {
        views_.rates_changed();
    }
    // The table shown all along, shown again for the settings put back (the unit of its dimensions).
    if (views_.show_priced) {
        views_.show_priced(priced_);
    }
    if (views_.changed) {
        views_.changed();
    }
}

Result<void> JobSession::rebuild() {
    if (views_.show_priced) {
        // A class the schedule cannot price fails the change here, before any pricing is handed over.
        if (!store_.empty()) {
            if (auto gauges = GaugeTable::from_schedule(*schedule_, settings_.pressure); !gauges) {
                return Error{gauges.error()};
            }
        }
        if (hand_over_pricing()) {
            return {};
        }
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
    if (source == nullptr || priced_ == nullptr || priced_->gauges() == nullptr || pending_ != 0) {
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
    pending_ = 0;  // the empty job stands for any pricing still to come back
    shown_ = nothing_kept();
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

std::optional<Result<void>> JobSession::step_history(bool back) {
    // The history as the table shows it, should the restored job's pricing be handed over.
    JobHistory before = history_;
    auto to = back ? history_.undo(state(&base_)) : history_.redo(state(&base_));
    if (!to) {
        return std::nullopt;
    }
    struct Before {
        const JobHistory*& at;
        ~Before() { at = nullptr; }
    } kept{history_before_};
    history_before_ = &before;
    return restore(*to);
}

std::optional<Result<void>> JobSession::undo() {
    return step_history(true);
}

std::optional<Result<void>> JobSession::redo() {
    return step_history(false);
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
