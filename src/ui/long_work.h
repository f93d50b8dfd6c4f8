// Work that can take a while (the PDF report of a large job) runs on a worker thread while the window stays
// responsive: a progress bar with the work's name and a Cancel button show meanwhile. The work reports how
// far it is through the Progress it is given, and Cancel asks it to stop there: it ends part way
// (WorkStopped), its temporary files removed, and changes no file and nothing of the job. It returns what to
// do with its result, which runs back on the UI thread. One work at a time: while one runs, or a cancelled
// one is still winding down, no other starts. A worker that fails (a failed allocation) ends its work
// without a result.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "common/progress.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace sarvik {

class LongWork final : public QWidget {
public:
    // What a work leaves for the UI thread: `apply` runs there unless Cancel was pressed before the work
    // ended. A work whose outcome is in place already when it ends (a file written) sets `stands`: its
    // `apply` (the box that says so) runs even when Cancel came too late to stop it.
    struct End {
        std::function<void()> apply;
        bool stands = false;
    };

    explicit LongWork(QWidget* parent);
    ~LongWork() override;

    // Runs `work` on a worker thread, and what it returns on the UI thread afterwards. False, and nothing
    // started, while other work runs. `cancelled` runs on the UI thread as soon as Cancel is pressed (a
    // work whose outcome was taken up before it ended puts it back there).
    bool start(const QString& what, std::function<End(Progress&)> work, std::function<void()> cancelled = {});
    bool busy() const { return running_; }
    void cancel();
    // Asks the work in hand to stop at its next check, as Cancel does but showing nothing: it is no longer
    // wanted (a pricing of a job changed since), and its end is still handed to it.
    void stop();
    // Runs `next` once the work in hand has ended, applied or cancelled (at once when none runs), after any
    // given before it.
    void after(std::function<void()> next);

    // Runs on the worker at every step a work reports, before the step's check for a stop (tests: a work
    // as slow as they want).
    std::function<void()> on_step;

    QLabel* what_lbl = nullptr;
    QProgressBar* bar = nullptr;
    QPushButton* cancel_btn = nullptr;

private:
    struct Link;  // the worker's way back to this object, cut when it is destroyed
    void finish(const End& end);
    void show_progress();
    void give_back_focus();

    std::shared_ptr<Link> link_;
    std::shared_ptr<SharedProgress> progress_;  // of the work in hand
    QTimer* tick_ = nullptr;                    // moves the bar while a work runs
    QPointer<QWidget> focus_before_;            // where the keys went when the work started
    bool running_ = false;
    bool cancelled_ = false;
    std::function<void()> cancelled_then_;  // of the work in hand
    std::vector<std::function<void()>> next_;
};

}  // namespace sarvik
