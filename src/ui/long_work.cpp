#include "ui/long_work.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <cstdint>
#include <mutex>
#include <thread>
#include <utility>

#include "ui/table_look.h"

namespace sarvik {

struct LongWork::Link {
    std::mutex mutex;
    LongWork* owner = nullptr;
};

namespace {

// The progress a work reports to: the shared one the bar reads, with the step hook before each report.
class WorkerProgress final : public Progress {
public:
    WorkerProgress(SharedProgress& shared, std::function<void()> on_step)
        : shared_(shared), on_step_(std::move(on_step)) {}
    void report(std::uint64_t done, std::uint64_t total) override {
        if (on_step_) {
            on_step_();
        }
        shared_.report(done, total);
    }
    bool stop_requested() const override { return shared_.stop_requested(); }

private:
    SharedProgress& shared_;
    std::function<void()> on_step_;
};

}  // namespace

LongWork::LongWork(QWidget* parent) : QWidget(parent), link_(std::make_shared<Link>()) {
    link_->owner = this;
    setObjectName("long_work");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    what_lbl = new QLabel(this);
    what_lbl->setStyleSheet("color: white;");
    row->addWidget(what_lbl);
    bar = new QProgressBar(this);
    bar->setRange(0, static_cast<int>(SharedProgress::kScale));
    bar->setTextVisible(false);
    bar->setFixedWidth(160);
    bar->setAccessibleName("Progress");
    row->addWidget(bar);
    cancel_btn = new QPushButton("Cancel", this);
    cancel_btn->setObjectName("long_work_cancel_btn");
    // A click does not take the keys from where the user was typing; Tab still reaches it.
    cancel_btn->setFocusPolicy(Qt::TabFocus);
    style_button(cancel_btn, "#c0392b");
    row->addWidget(cancel_btn);
    connect(cancel_btn, &QPushButton::clicked, this, [this] { cancel(); });
    tick_ = new QTimer(this);
    tick_->setInterval(100);
    connect(tick_, &QTimer::timeout, this, [this] { show_progress(); });
    hide();
}

LongWork::~LongWork() {
    std::lock_guard<std::mutex> lock(link_->mutex);
    link_->owner = nullptr;  // a worker still running drops its result
}

bool LongWork::start(const QString& what, std::function<End(Progress&)> work,
                     std::function<void()> cancelled) {
    if (running_) {
        return false;
    }
    auto progress = std::make_shared<SharedProgress>();
    running_ = true;
    cancelled_ = false;
    cancelled_then_ = std::move(cancelled);
    progress_ = progress;
    focus_before_ = QApplication::focusWidget();
    what_lbl->setText(what);
    bar->setValue(0);
    cancel_btn->setEnabled(true);
    show();
    tick_->start();
    std::thread([link = link_, progress, on_step = on_step, work = std::move(work)] {
        End end;
        try {
            WorkerProgress reported(*progress, on_step);
            end = work(reported);
        } catch (...) {
            end = End{};  // stopped part way, or failed: nothing escapes the worker thread
        }
        std::lock_guard<std::mutex> lock(link->mutex);
        if (link->owner != nullptr) {
            LongWork* owner = link->owner;
            QMetaObject::invokeMethod(
                owner, [owner, end = std::move(end)] { owner->finish(end); }, Qt::QueuedConnection);
        }
    }).detach();
    return true;
}

void LongWork::cancel() {
    if (!running_ || cancelled_) {
        return;
    }
    cancelled_ = true;
    // The worker stops at its next check and winds down; what it had made is dropped.
    progress_->request_stop();
    what_lbl->setText("Cancelling…");
    give_back_focus();
    cancel_btn->setEnabled(false);
    if (auto then = std::exchange(cancelled_then_, nullptr)) {
        then();
    }
}

void LongWork::stop() {
    if (running_) {
        progress_->request_stop();
    }
}

void LongWork::give_back_focus() {
    // Cancel had the keys: they go back where they were, not to whatever follows it once it is disabled or
    // hidden.
    if (isAncestorOf(QApplication::focusWidget()) && focus_before_ != nullptr) {
        focus_before_->setFocus();
    }
}

void LongWork::show_progress() {
    if (progress_ != nullptr) {
        bar->setValue(static_cast<int>(progress_->done_thousandths()));
    }
}

void LongWork::after(std::function<void()> next) {
    if (!running_) {
        next();
        return;
    }
    next_.push_back(std::move(next));
}

void LongWork::finish(const End& end) {
    bool cancelled = cancelled_;
    running_ = false;
    cancelled_ = false;
    tick_->stop();
    show_progress();
    progress_.reset();
    cancelled_then_ = nullptr;
    give_back_focus();
    hide();
    if (end.apply && (!cancelled || end.stands)) {
        end.apply();
    }
    for (auto& next : std::exchange(next_, {})) {
        next();
    }
}

}  // namespace sarvik
