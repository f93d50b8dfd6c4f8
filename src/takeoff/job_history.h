// Undo and redo of changes to the job: snapshots of the record store, the gauge schedule and the job
// settings, kept in a bounded history. A store or schedule that did not change between two snapshots is
// shared by them, so a change of the factor costs no copy of the records. The window keeps its store in a
// SharedRowStore, which the snapshots share until it changes, so taking one costs no comparison either.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/gauge.h"
#include "takeoff/rates.h"
#include "takeoff/row_record.h"

namespace sarvik {

// A record store shared with the snapshots taken of it: it reads as the RowStore it holds, and a change
// copies the records first while a snapshot (or another SharedRowStore) still holds them, so what was
// shared never changes (copy on write).
class SharedRowStore {
public:
    SharedRowStore();
    SharedRowStore(RowStore store);  // NOLINT(google-explicit-constructor): takes a store's place
    // Shares a store that is never changed in place: the first change works on a copy.
    explicit SharedRowStore(std::shared_ptr<const RowStore> store);
    // Copies share; there is no move, which would leave an empty handle behind.
    SharedRowStore(const SharedRowStore&) = default;
    SharedRowStore& operator=(const SharedRowStore&) = default;
    ~SharedRowStore() = default;

    const RowStore& get() const { return *store_; }
    operator const RowStore&() const { return *store_; }  // NOLINT(google-explicit-constructor)
    // The store as it stands, for a snapshot: shared, not copied.
    std::shared_ptr<const RowStore> shared() const { return store_; }

    std::size_t size() const { return store_->size(); }
    bool empty() const { return store_->empty(); }
    const std::vector<RowStore::Entry>& entries() const { return store_->entries(); }
    auto begin() const { return store_->begin(); }
    auto end() const { return store_->end(); }
    const RowRecord* find(std::string_view id) const { return store_->find(id); }
    bool contains(std::string_view id) const { return store_->contains(id); }
    const DuctType* catalogue_type(const RowStore::Entry& entry) const {
        return store_->catalogue_type(entry);
    }

    void put(const std::string& id, RowRecord record) { edit().put(id, std::move(record)); }
    bool add(std::string id, RowRecord record);
    void reserve(std::size_t n) { edit().reserve(n); }
    bool erase(std::string_view id);
    std::size_t erase(const std::vector<std::string>& ids);
    void clear();

private:
    // The store to change in place: a copy of it first while anything else holds it.
    RowStore& edit();

    std::shared_ptr<const RowStore> store_;
    bool own_ = false;  // store_ was made here as a changeable store, not taken from a snapshot
};

struct JobState {
    std::shared_ptr<const RowStore> store;
    std::shared_ptr<const GaugeSchedule> schedule;
    std::string project_name;
    std::string pressure;
    std::string unit;
    std::string wastage;
    std::shared_ptr<const JobRates> rates;  // none: the job has no rates

    // Equal content, whether or not the store and schedule are shared.
    bool same_as(const JobState& other) const;
};

// A snapshot of the given parts; `previous`'s store or schedule is reused when equal, so unchanged parts
// stay shared with it.
JobState snapshot_job(const RowStore& store, const GaugeSchedule& schedule, std::string project_name,
                      std::string pressure, std::string unit, std::string wastage, const JobState* previous);
// A snapshot that shares the store as it stands; only the schedule is compared with `previous`'s.
JobState snapshot_job(const SharedRowStore& store, const GaugeSchedule& schedule, std::string project_name,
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
