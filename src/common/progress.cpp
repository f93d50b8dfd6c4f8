/*
 * Carries progress from a worker to whoever watches it. The work calls progress_step, which
 * reports and then turns a stop request into an exception; a stage rescales its reports into its
 * share of the whole, and SharedProgress keeps the furthest one.
 */
#include "common/progress.h"

#include <algorithm>

namespace sarvik {

void progress_step(Progress* progress, std::uint64_t done, std::uint64_t total) {
    if (progress == nullptr) {
        return;
    }
    // A total of 0 is reported as 0 of 1, since report() requires a nonzero total.
    progress->report(std::min(done, total), std::max<std::uint64_t>(total, 1));
    if (progress->stop_requested()) {
        throw WorkStopped{};
    }
}

void ProgressStage::report(std::uint64_t done, std::uint64_t total) {
    if (whole_ == nullptr) {
        return;
    }
    constexpr double kUnits = 1e6;
    double part = total == 0 ? 1.0 : static_cast<double>(std::min(done, total)) / static_cast<double>(total);
    // A stage from 0.5 to 1.0 at 1 of 4 reports 625000 of 1000000.
    whole_->report(static_cast<std::uint64_t>((from_ + (to_ - from_) * part) * kUnits),
                   static_cast<std::uint64_t>(kUnits));
}

void SharedProgress::report(std::uint64_t done, std::uint64_t total) {
    if (total == 0) {
        return;
    }
    auto now = static_cast<std::uint32_t>(std::min(done, total) * kScale / total);
    // Reports of an earlier stage arriving late never move the bar back.
    std::uint32_t was = done_.load(std::memory_order_relaxed);
    // A failed exchange reloads `was`, so the loop ends once another thread has stored `now` or
    // more.
    while (now > was && !done_.compare_exchange_weak(was, now, std::memory_order_relaxed)) {
    }
}

}  // namespace sarvik
