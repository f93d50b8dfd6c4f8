// A change that prices a large job again (a commit, a delete, a pick of the class, a schedule edit, an
// undo or redo) is made and recorded at once, and the job is priced on a worker while the window stays
// usable, with the bar and Cancel. The table shows the job as it was until the pricing of the job as it
// stands comes back: a change made meanwhile stops the pricing in hand and hands over its own, and the
// result of a pricing overtaken by a change is never shown. Cancel puts the job back as the table shows
// it.
#include <QTableView>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

#include "common/operation_phrases.h"
#include "ui/long_work.h"
#include "ui/out_of_memory.h"
#include "ui/sarvik_app.h"

namespace sarvik {

bool SarvikApp::price_elsewhere(const PricingWork& work) {
    // Only the factor changed since the job shown was priced: its gross weights are worked out here at
    // once (0.19 s with the table shown at 1,000,000 items), and the worker never reads a priced job that
    // Duplicate Row may add to.
    if (work.previous != nullptr) {
        return false;
    }
    // A small job is priced here, and so is any job while a file task is in hand: one long task at a time.
    if (!work.overtakes && (work.store->size() < options_.long_price_items || long_work->busy())) {
        return false;
    }
    queued_pricing_ = std::make_shared<PricingWork>(work);
    if (long_work->busy()) {
        // The pricing in hand is of a job changed since: it stops at its next check, and the newest one
        // starts once it has wound down.
        long_work->stop();
        if (!pricing_waits_) {
            pricing_waits_ = true;
            long_work->after([this] {
                pricing_waits_ = false;
                start_pricing();
            });
        }
        return true;
    }
    start_pricing();
    return true;
}

void SarvikApp::start_pricing() {
    std::shared_ptr<const PricingWork> work = std::exchange(queued_pricing_, nullptr);
    if (work == nullptr || !session.pricing_wanted(work->generation)) {
        return;  // put back or priced here since
    }
    bool started = long_work->start(
        "Updating the table…",
        [this, work](Progress& progress) -> LongWork::End {
            std::shared_ptr<Result<PricedJob>> priced;
            try {
                priced = std::make_shared<Result<PricedJob>>(work->run(&progress));
                if (*priced) {
                    (void)(*priced)->shown_totals();  // the summary's sums, counted here once
                }
            } catch (const std::bad_alloc&) {
                priced = nullptr;  // no room even for the error: the job goes back as the table shows it
            }
            return {
                [this, generation = work->generation, priced] { show_priced_elsewhere(generation, priced); }};
        },
        [this] { cancel_pricing(); });
    if (started) {
        pricing_in_hand_ = true;
        long_work->after([this] { pricing_in_hand_ = false; });
    }
}

void SarvikApp::drop_stale_pricing() {
    if (pricing_in_hand_ && !session.pricing_pending()) {
        long_work->stop();
    }
}

void SarvikApp::show_priced_elsewhere(std::uint64_t generation,
                                      const std::shared_ptr<Result<PricedJob>>& priced) {
    if (!session.pricing_wanted(generation)) {
        return;  // the job has changed since, or was put back: this result is never shown
    }
    const QString failed = failed_text(Operation::update_table);
    if (priced == nullptr || !*priced) {
        cancel_pricing();
        dialogs_.error(
            this, "Error",
            failed + (priced == nullptr ? QString("the memory ran out") : to_qstring(priced->error())));
        return;
    }
    change_job(failed, [&] { return session.priced_elsewhere(generation, std::move(**priced)); });
}

void SarvikApp::cancel_pricing() {
    run_action(this, dialogs_, failed_text(Operation::update_table), [this] {
        session.drop_pricing();
        show_edit_target();
    });
}

}  // namespace sarvik
