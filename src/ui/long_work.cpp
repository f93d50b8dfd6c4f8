#include "ui/long_work.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <mutex>
#include <thread>
#include <utility>

#include "ui/table_look.h"

namespace sarvik {

struct LongWork::Link {
    std::mutex mutex;
    LongWork* owner = nullptr;
};

LongWork::LongWork(QWidget* parent) : QWidget(parent), link_(std::make_shared<Link>()) {
    link_->owner = this;
    setObjectName("long_work");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    what_lbl = new QLabel(this);
    what_lbl->setStyleSheet("color: white;");
    row->addWidget(what_lbl);
    bar = new QProgressBar(this);
    bar->setRange(0, 0);  // busy: the work does not say how far it is
    bar->setTextVisible(false);
    bar->setFixedWidth(160);
    bar->setAccessibleName("Progress");
    row->addWidget(bar);
    cancel_btn = new QPushButton("Cancel", this);
    cancel_btn->setObjectName("long_work_cancel_btn");
    style_button(cancel_btn, "#c0392b");
    row->addWidget(cancel_btn);
    connect(cancel_btn, &QPushButton::clicked, this, [this] { cancel(); });
    hide();
}

LongWork::~LongWork() {
    std::lock_guard<std::mutex> lock(link_->mutex);
    link_->owner = nullptr;  // a worker still running drops its result
}

bool LongWork::start(const QString& what, std::function<std::function<void()>()> work) {
    if (running_) {
        return false;
    }
    running_ = true;
    cancelled_ = false;
    what_lbl->setText(what);
    cancel_btn->setEnabled(true);
    show();
    std::thread([link = link_, work = std::move(work)] {
        std::function<void()> apply;
        try {
            apply = work();
        } catch (...) {
            apply = nullptr;  // nothing escapes the worker thread
        }
        std::lock_guard<std::mutex> lock(link->mutex);
        if (link->owner != nullptr) {
            LongWork* owner = link->owner;
            QMetaObject::invokeMethod(
                owner, [owner, apply = std::move(apply)] { owner->finish(apply); }, Qt::QueuedConnection);
        }
    }).detach();
    return true;
}

void LongWork::cancel() {
    if (!running_ || cancelled_) {
        return;
    }
    cancelled_ = true;
    // The worker cannot be stopped part way; it winds down and its result is dropped.
    what_lbl->setText("Cancelling…");
    cancel_btn->setEnabled(false);
}

void LongWork::after(std::function<void()> next) {
    if (!running_) {
        next();
        return;
    }
    next_ = std::move(next);
}

void LongWork::finish(const std::function<void()>& apply) {
    bool cancelled = cancelled_;
    running_ = false;
    cancelled_ = false;
    hide();
    if (!cancelled && apply) {
        apply();
    }
    if (auto next = std::exchange(next_, nullptr)) {
        next();
    }
}

}  // namespace sarvik
