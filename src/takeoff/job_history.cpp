/*
 * Keeps undo and redo as two stacks of whole-job snapshots, which stay cheap because neighbouring
 * snapshots can point at the same record store and schedule. A store is copied when it is about to
 * change while something else still holds it. A recorded change pushes the state before it onto
 * the undo stack. Undo and redo move the caller's current state onto one stack and hand back the
 * newest state of the other, so the caller must install what it gets.
 */
#include "takeoff/job_history.h"

#include <algorithm>
#include <utility>

namespace sarvik {
namespace {

std::shared_ptr<const GaugeSchedule> shared_schedule(const GaugeSchedule& schedule,
                                                     const JobState* previous) {
    // Reusing the pointer is more than a saving: JobSession::note_change compares schedule
    // pointers to recognise a factor edit, so a fresh copy of an equal schedule would make each
    // keystroke its own undo step.
    return previous && previous->schedule && *previous->schedule == schedule
               ? previous->schedule
               : std::make_shared<const GaugeSchedule>(schedule);
}

}  // namespace

SharedRowStore::SharedRowStore() : SharedRowStore(RowStore{}) {}

SharedRowStore::SharedRowStore(RowStore store)
    : store_(std::make_shared<RowStore>(std::move(store))), own_(true) {}

// own_ stays false, so the first edit() copies even when this handle is the last holder. A null
// pointer becomes an empty store, so store_ can be read without a check.
SharedRowStore::SharedRowStore(std::shared_ptr<const RowStore> store)
    : store_(store ? std::move(store) : std::make_shared<const RowStore>()) {}

RowStore& SharedRowStore::edit() {
    if (!own_ || store_.use_count() > 1) {
        store_ = std::make_shared<RowStore>(*store_);
        own_ = true;
    }
    // Made here as a changeable RowStore and held by no one else.
    return const_cast<RowStore&>(*store_);
}

bool SharedRowStore::add(std::string id, RowRecord record) {
    if (contains(id)) {
        return false;  // no copy for a change that does not happen
    }
    return edit().add(std::move(id), std::move(record));
}

bool SharedRowStore::erase(std::string_view id) {
    return contains(id) && edit().erase(id);
}

std::size_t SharedRowStore::erase(const std::vector<std::string>& ids) {
    if (std::none_of(ids.begin(), ids.end(), [this](const std::string& id) { return contains(id); })) {
        return 0;
    }
    return edit().erase(ids);
}

void SharedRowStore::clear() {
    // A shared store is replaced by a new empty one rather than passed through edit(), which would
    // copy records only to discard them.
    if (own_ && store_.use_count() == 1) {
        const_cast<RowStore&>(*store_).clear();
    } else {
        *this = SharedRowStore();
    }
}

bool JobState::same_as(const JobState& other) const {
    auto same = [](const auto& a, const auto& b) { return a == b || (a && b && *a == *b); };
    return project_name == other.project_name && pressure == other.pressure && unit == other.unit &&
           wastage == other.wastage && same(store, other.store) && same(schedule, other.schedule) &&
           same(rates, other.rates);
}

JobState snapshot_job(const RowStore& store, const GaugeSchedule& schedule, std::string project_name,
                      std::string pressure, std::string unit, std::string wastage, const JobState* previous) {
    // An equal store is kept shared with the previous snapshot.
    SharedRowStore shared = previous && previous->store && *previous->store == store
                                ? SharedRowStore(previous->store)
                                : SharedRowStore(store);
    return snapshot_job(shared, schedule, std::move(project_name), std::move(pressure), std::move(unit),
                        std::move(wastage), previous);
}

JobState snapshot_job(const SharedRowStore& store, const GaugeSchedule& schedule, std::string project_name,
                      std::string pressure, std::string unit, std::string wastage, const JobState* previous) {
    // The rates stay null here; JobSession::state fills them in afterwards.
    JobState s;
    s.store = store.shared();
    s.schedule = shared_schedule(schedule, previous);
    s.project_name = std::move(project_name);
    s.pressure = std::move(pressure);
    s.unit = std::move(unit);
    s.wastage = std::move(wastage);
    return s;
}

void JobHistory::record(JobState before, const JobState& now, Change kind) {
    if (before.same_as(now)) {
        return;
    }
    // Worked out before last_kind_ and redo_ are overwritten below. Typing a factor from 5 to 10
    // to 12 leaves one step holding 5, so a single undo returns to 5.
    bool merge = kind == Change::Factor && last_kind_ == Change::Factor && !undo_.empty() && redo_.empty();
    last_kind_ = kind;
    redo_.clear();
    if (merge) {
        return;  // the step already holds the state before the first of these edits
    }
    undo_.push_back(std::move(before));
    trim();
}

void JobHistory::trim() {
    while (undo_.size() > limit_) {
        undo_.pop_front();
    }
    auto records = [this] {
        std::size_t n = 0;
        const RowStore* last = nullptr;
        for (const auto* steps : {&undo_, &redo_}) {
            for (const JobState& s : *steps) {
                // Only neighbouring steps are compared: stores A, A, B of 10, 10 and 12 records
                // count as 22, but A, B, A counts A twice.
                if (s.store && s.store.get() != last) {
                    n += s.store->size();
                    last = s.store.get();
                }
            }
        }
        return n;
    };
    // The newest undo step stays even if it alone exceeds the limit, and redo steps count but are
    // not dropped.
    while (undo_.size() > 1 && records() > record_limit_) {
        undo_.pop_front();
    }
}

std::optional<JobState> JobHistory::step(std::deque<JobState>& from, std::deque<JobState>& to,
                                         JobState current) {
    if (from.empty()) {
        return std::nullopt;
    }
    JobState state = std::move(from.back());
    from.pop_back();
    to.push_back(std::move(current));
    trim();
    // A factor edit made after an undo and redo thus starts a new step instead of merging into the
    // old one.
    last_kind_ = Change::Other;
    return state;
}

std::optional<JobState> JobHistory::undo(JobState current) {
    return step(undo_, redo_, std::move(current));
}

std::optional<JobState> JobHistory::redo(JobState current) {
    return step(redo_, undo_, std::move(current));
}

}  // namespace sarvik
