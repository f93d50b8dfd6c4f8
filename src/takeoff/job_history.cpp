#include "takeoff/job_history.h"

#include <utility>

namespace sarvik {

bool JobState::same_as(const JobState& other) const {
    auto same = [](const auto& a, const auto& b) { return a == b || (a && b && *a == *b); };
    return project_name == other.project_name && pressure == other.pressure && unit == other.unit &&
           wastage == other.wastage && same(store, other.store) && same(schedule, other.schedule);
}

JobState snapshot_job(const RowStore& store, const GaugeSchedule& schedule, std::string project_name,
                      std::string pressure, std::string unit, std::string wastage, const JobState* previous) {
    JobState s;
    s.store = previous && previous->store && *previous->store == store
                  ? previous->store
                  : std::make_shared<const RowStore>(store);
    s.schedule = previous && previous->schedule && *previous->schedule == schedule
                     ? previous->schedule
                     : std::make_shared<const GaugeSchedule>(schedule);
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
                if (s.store && s.store.get() != last) {
                    n += s.store->size();
                    last = s.store.get();
                }
            }
        }
        return n;
    };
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
