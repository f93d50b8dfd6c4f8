// Undo and redo of changes to the job: snapshots of the record store, the gauge schedule and the job
// settings, kept in a bounded history. A store or schedule that did not change between two snapshots is
// shared by them, so a change of the factor costs no copy of the records.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "model/gauge.h"
#include "takeoff/row_record.h"

namespace sarvik {

struct JobState {
    std::shared_ptr<const RowStore> store;
    std::shared_ptr<const GaugeSchedule> schedule;
    std::string project_name;
    std::string pressure;
    std::string unit;
    std::string wastage;

    // Equal content, whether or not the store and schedule are shared.
    bool same_as(const JobState& other) const;
};

// A snapshot of the given parts; `previous`'s store or schedule is reused when equal, so unchanged parts
// stay shared with it.
JobState snapshot_job(const RowStore& store, const GaugeSchedule& schedule, std::string project_name,
                      std::string pressure, std::string unit, std::string wastage, const JobState* previous);

class JobHistory {
public:
    // What kind of change a step was: consecutive factor edits (one per keystroke) make one step.
    enum class Change { Other, Factor };

    // At most `limit` steps, and the oldest steps go while the records they hold (each distinct store
    // counted once) exceed `record_limit`, so a very large job cannot fill the memory with copies.
    explicit JobHistory(std::size_t limit = 200, std::size_t record_limit = 2'000'000)
        : limit_(limit), record_limit_(record_limit) {}

    // Records a change from `before` to the present; nothing when `before` is the same as `now`. Any
    // recorded change drops what could be redone.
    void record(JobState before, const JobState& now, Change kind = Change::Other);

    bool can_undo() const { return !undo_.empty(); }
    bool can_redo() const { return !redo_.empty(); }
    std::size_t undo_steps() const { return undo_.size(); }
    std::size_t redo_steps() const { return redo_.size(); }

    // The state to restore; `current` becomes the step that redo (or undo) brings back.
    std::optional<JobState> undo(JobState current);
    std::optional<JobState> redo(JobState current);

private:
    // Takes the last state of `from` and keeps `current` at the end of `to`.
    std::optional<JobState> step(std::deque<JobState>& from, std::deque<JobState>& to, JobState current);

    void trim();

    std::size_t limit_;
    std::size_t record_limit_;
    std::deque<JobState> undo_;
    std::deque<JobState> redo_;
    Change last_kind_ = Change::Other;
};

}  // namespace sarvik
