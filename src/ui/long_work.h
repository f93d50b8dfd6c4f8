// Work that can take a while (the PDF report of a large job) runs on a worker thread while the window stays
// responsive: a busy bar with the work's name and a Cancel button show meanwhile. The work returns what to
// do with its result, which runs back on the UI thread unless the user cancelled: a cancelled work changes
// no file and nothing of the job. One work at a time: while one runs, or a cancelled one is still winding
// down, no other starts. A worker that fails (a failed allocation) ends its work without a result.
#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;

namespace sarvik {

class LongWork final : public QWidget {
public:
    explicit LongWork(QWidget* parent);
    ~LongWork() override;

    // Runs `work` on a worker thread; what it returns runs on the UI thread afterwards unless Cancel was
    // pressed. False, and nothing started, while other work runs.
    bool start(const QString& what, std::function<std::function<void()>()> work);
    bool busy() const { return running_; }
    void cancel();
    // Runs `next` once the work in hand has ended, applied or cancelled (at once when none runs).
    void after(std::function<void()> next);

    QLabel* what_lbl = nullptr;
    QProgressBar* bar = nullptr;
    QPushButton* cancel_btn = nullptr;

private:
    struct Link;  // the worker's way back to this object, cut when it is destroyed
    void finish(const std::function<void()>& apply);

    std::shared_ptr<Link> link_;
    bool running_ = false;
    bool cancelled_ = false;
    std::function<void()> next_;
};

}  // namespace sarvik
