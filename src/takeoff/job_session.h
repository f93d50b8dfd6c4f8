// The open job and every command on it, without a window: the record store, the gauge schedule, the four
// settings, the job as priced for the table, and the undo history. Each command that changes the job
// prices it once and tells the views what to show; a command the schedule cannot price leaves the job as
// it was and returns pricing's error. The main window holds widgets and forwards to it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/progress.h"
#include "common/result.h"
#include "model/gauge.h"
#include "takeoff/job.h"
#include "takeoff/job_history.h"
#include "takeoff/results_table.h"
#include "takeoff/row_record.h"

namespace sarvik {

// The pricing of a changed job, to run on another thread: the parts it reads are shared and never change
// while they are held. `generation` names the job as it stood when it was handed over.
struct PricingWork {
    std::uint64_t generation = 0;
    std::shared_ptr<const RowStore> store;
    std::shared_ptr<const GaugeSchedule> schedule;
    std::string pressure;
    std::string wastage;
    // The job priced last when only the factor changed since: only its gross weights are worked out again.
    std::shared_ptr<const PricedJob> previous;
    // A pricing handed over before is still to come back: this one takes its place.
    bool overtakes = false;
    // Prices the job, reporting the items priced to `progress` and stopping there (WorkStopped) when it
    // asks; fails as the rebuild would.
    Result<PricedJob> run(Progress* progress = nullptr) const;
};

// What the session tells the views after a command; every one is optional.
struct JobViews {
    // Rows a new table may be written over (they keep their storage).
    std::function<std::vector<TableRow>()> spare_rows;
    // The table of the job as priced now, with its priced job.
    std::function<void(ResultsTable table, const std::shared_ptr<PricedJob>& priced)> show_table;
    // The job as priced now, for a view that writes only the rows it shows (the window's table, which
    // writes the rows on screen). When it is set the session writes no table and show_table is not told.
    std::function<void(const std::shared_ptr<PricedJob>& priced)> show_priced;
    // A row added after the last one (Duplicate Row), and the totals with it.
    std::function<void(TableRow row, const Totals& totals)> append_row;
    // The table emptied (Delete all).
    std::function<void()> clear_table;
    // The settings and schedule of a restored step, before its table is shown.
    std::function<void()> restored;
    // A change was recorded in the history (or merged into its last step).
    std::function<void()> changed;
    // The job's rates were set, taken away, loaded or restored.
    std::function<void()> rates_changed;
    // Takes the pricing that ends a change, to run elsewhere (a large job's, on a worker), and returns
    // true; its result comes back through priced_elsewhere. False: the session prices it here. Not asked
    // when the schedule cannot price the job's class, which fails the change at once.
    std::function<bool(const PricingWork& work)> price_elsewhere;
};

class JobSession {
public:
    // The schedule the session prices with and edits; it must outlive the session.
    explicit JobSession(GaugeSchedule& schedule);

    void set_views(JobViews views) { views_ = std::move(views); }

    SharedRowStore& store() { return store_; }
    const SharedRowStore& store() const { return store_; }
    GaugeSchedule& schedule() { return *schedule_; }
    const GaugeSchedule& schedule() const { return *schedule_; }
    const JobSettings& settings() const { return settings_; }
    // The job's rates; null when it has none.
    const JobRates* rates() const { return rates_.get(); }
    // The job as the table shows it (at first the empty job).
    const std::shared_ptr<PricedJob>& priced() const { return priced_; }
    JobHistory& history() { return history_; }
    const JobHistory& history() const { return history_; }

    // Settings as the views change them; none prices the job by itself (rebuild does).
    void set_pressure(std::string pressure) { settings_.pressure = std::move(pressure); }
    void set_unit(std::string unit) { settings_.unit = std::move(unit); }
    void set_wastage(std::string text) { settings_.wastage = std::move(text); }
    // The project name as the program sets it; a name the user types is no step of its own: the next
    // change keeps it and an undo does not take it back.
    void set_project_name(std::string name) { settings_.project_name = std::move(name); }
    void type_project_name(std::string name);
    // Gives the job these rates (none: no rates), a change of its own that an undo takes back.
    void set_rates(std::optional<JobRates> rates);

    // Prices the job as it stands and shows it: the full rebuild that ends every change.
    Result<void> rebuild();
    // Puts a committed record in place of the record `into` names, or adds it under a new id.
    Result<void> commit(RowRecord record, const std::optional<std::string>& into);
    // Adds the records after the last one, each under a new id, as one change (rows pasted from a
    // spreadsheet).
    Result<void> add(std::vector<RowRecord> records);
    // Adds a copy of the record's type, values and unit of entry under a new id, shown as a row appended
    // after the last one; returns the new id, or nothing when there is no such record.
    std::optional<std::string> duplicate(const std::string& id);
    // Removes the records with these ids.
    Result<void> erase(const std::vector<std::string>& ids);
    // Removes every record.
    void clear();

    // A read project, priced before anything changes: apply() then puts it in place.
    struct Load {
        SharedRowStore store;
        GaugeSchedule schedule;
        JobSettings settings;
        ResultsTable table;
        std::shared_ptr<PricedJob> priced;
        std::shared_ptr<const JobRates> rates;
    };
    Result<Load> price_load(RowStore store, GaugeSchedule schedule, JobSettings settings,
                            std::optional<JobRates> rates = std::nullopt);
    // The same on any thread: the table's rows are new, not the views' spare ones. Without `write_rows`
    // the job is priced and its table left empty, for views that show the priced job (show_priced).
    static Result<Load> price_loaded(RowStore store, GaugeSchedule schedule, JobSettings settings,
                                     std::vector<TableRow> spare_rows = {},
                                     std::optional<JobRates> rates = std::nullopt, bool write_rows = true);
    void apply(Load load);

    // The job and its history as they are, to put back when a change cannot be finished (the memory ran
    // out in it). Taking it shares the store and the schedule: it copies no records.
    struct Kept {
        JobState job;
        JobState base;
        JobHistory history;
    };
    Kept keep() const;
    // Puts a kept job back, rebuilt only when the change had reached it, and its history.
    void put_back(Kept kept);

    // Whether a pricing handed to the views is still to come: the change is made and recorded, and the
    // table shows the job as it was before it. Duplicate Row, which adds to the table shown, does nothing
    // meanwhile.
    bool pricing_pending() const { return pending_ != 0; }
    // Whether the pricing handed over as `generation` is the one whose result is to be shown.
    bool pricing_wanted(std::uint64_t generation) const { return pending_ != 0 && generation == pending_; }
    // Shows the result of a pricing handed over, when it is the pricing of the job as it stands (the last
    // one handed over) and returns true; the result of a job changed again since, or put back, is dropped.
    bool priced_elsewhere(std::uint64_t generation, PricedJob priced);
    // Puts the job back as its table shows it, with the history it had then: every change since the
    // pricing was handed over is taken back, and the pricing's result will be dropped.
    void drop_pricing();

    // Undo and redo of the recorded changes, with the rebuild of the restored job; nothing when there is
    // nothing to take back or bring back.
    std::optional<Result<void>> undo();
    std::optional<Result<void>> redo();
    // Records the change the job has had since the last record, if any; nothing is recorded before the
    // history is started.
    void note_change();
    // Drops every recorded step: the job as it stands is the bottom of the history, and changes are
    // recorded from here on.
    void start_history_here();
    JobState state(const JobState* previous = nullptr) const;

private:
    ResultsTable spare_table() const;
    // The job priced last when only the factor changed since (its gross weights are all that change).
    std::shared_ptr<const PricedJob> factor_only_base() const;
    // The job priced as it stands, from the job priced last when only the factor changed since.
    Result<PricedJob> price_now() const;
    // Hands the pricing of the job as it stands to the views (price_elsewhere); false when they price
    // nothing elsewhere.
    bool hand_over_pricing();
    std::optional<Result<void>> step_history(bool back);
    void show(ResultsTable table, std::shared_ptr<PricedJob> priced);
    Result<void> restore(const JobState& state);

    GaugeSchedule* schedule_;
    SharedRowStore store_;
    JobSettings settings_{"", "Low Pressure", "mm", "15"};
    std::shared_ptr<PricedJob> priced_;
    std::shared_ptr<const JobRates> rates_;
    JobHistory history_;
    JobState base_;           // the job as the last recorded change left it
    bool started_ = false;    // base_ taken: changes are recorded from here on
    bool restoring_ = false;  // an undo or redo is being applied
    JobViews views_;
    std::uint64_t generation_ = 0;  // of the last pricing handed over
    std::uint64_t pending_ = 0;     // the generation whose result is to be shown; 0: none
    Kept shown_;                    // the job and history as the table shows them, while pending
    const JobHistory* history_before_ = nullptr;  // during an undo or redo: the history before it
};

}  // namespace sarvik
