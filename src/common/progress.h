// How far a long piece of work has come, and a way to ask it to stop part way, between the thread that does
// the work and the one that watches it (the window's progress bar and its Cancel). No Qt.
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>

namespace sarvik {

class Progress {
public:
    virtual ~Progress() = default;
    // `done` of `total` units of the work (bytes read, rows laid out, records written); total is not 0.
    virtual void report(std::uint64_t done, std::uint64_t total) = 0;
    // Whether the watcher has asked the work to stop.
    virtual bool stop_requested() const = 0;
};

// How a work that was asked to stop ends: it unwinds from where it checked, its temporary files removed and
// nothing handed over.
struct WorkStopped final : std::exception {
    const char* what() const noexcept override { return "the work was cancelled"; }
};

// Reports `done` of `total` to `progress` (nothing when it is null), then throws WorkStopped when a stop was
// asked for. A work calls it between its pieces.
void progress_step(Progress* progress, std::uint64_t done, std::uint64_t total);

// One stage of a larger work: its own `done` of `total` shown as the part [from, to] of the whole's bar.
class ProgressStage final : public Progress {
public:
    ProgressStage(Progress* whole, double from, double to) : whole_(whole), from_(from), to_(to) {}
    void report(std::uint64_t done, std::uint64_t total) override;
    bool stop_requested() const override { return whole_ != nullptr && whole_->stop_requested(); }
    // Null when there is no whole to report to, so a stage of nothing costs no calls.
    Progress* get() { return whole_ != nullptr ? this : nullptr; }

private:
    Progress* whole_;
    double from_;
    double to_;
};

// Progress that another thread reads: the fraction reported last and the request to stop, both atomic.
class SharedProgress final : public Progress {
public:
    static constexpr std::uint32_t kScale = 1000;
    void report(std::uint64_t done, std::uint64_t total) override;
    bool stop_requested() const override { return stop_.load(std::memory_order_relaxed); }
    void request_stop() { stop_.store(true, std::memory_order_relaxed); }
    // Thousandths done, 0 to kScale; it never goes back.
    std::uint32_t done_thousandths() const { return done_.load(std::memory_order_relaxed); }

private:
    std::atomic<std::uint32_t> done_{0};
    std::atomic<bool> stop_{false};
};

}  // namespace sarvik
