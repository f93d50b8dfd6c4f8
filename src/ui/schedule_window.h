// The gauge schedule editor: one table per pressure class over the process-wide schedule, and an edit row
// that replaces one schedule row at a time and has the main window recompute at once.
#pragma once

#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <map>
#include <string>

#include "common/result.h"
#include "common/value.h"

class QLineEdit;
class QScrollArea;
class QTableWidget;

namespace sarvik {

class Dialogs;

class ScheduleWindow final : public QWidget {
public:
    // `schedule_edited` runs after each applied edit and answers whether the main table was rebuilt; the
    // success box shows only then. `undo` and `redo` are the main window's, for the same keys here.
    // `run_change` runs each edit, with its rebuild and its box, as one change of the main window's job
    // (which puts the job back when the memory runs out in it); without it the edit runs as it is.
    ScheduleWindow(QWidget* parent, Dialogs& dialogs, std::function<bool()> schedule_edited,
                   std::function<void()> undo = {}, std::function<void()> redo = {},
                   std::function<bool(const std::function<bool()>&)> run_change = {});

    QTableWidget* create_styled_tree();
    // Refills the three tables from the schedule in force; fails, naming it, on a class the schedule lacks.
    Result<void> refresh_trees();
    // Whether refresh_trees can show every class of `schedule`: the error it would meet, if any.
    static Result<void> check_classes(const Value& schedule);
    void on_tree_select(QTableWidget* table);
    void update_row();

    QWidget* parent;
    const std::array<QString, 5> cols;
    QTableWidget* lp_tree = nullptr;
    QTableWidget* mp_tree = nullptr;
    QTableWidget* hp_tree = nullptr;
    std::map<QString, QLineEdit*> edit_entries;
    QTableWidget* selected_tree = nullptr;
    int selected_item = -1;
    QScrollArea* scroll_frame = nullptr;
    QWidget* edit_frame = nullptr;

protected:
    void changeEvent(QEvent* event) override;

private:
    std::string pressure_of(const QTableWidget* table) const;
    // The edit of update_row; true when the schedule was changed and the main table rebuilt.
    bool apply_edit();

    Dialogs& dialogs_;
    std::function<bool()> schedule_edited_;
    std::function<bool(const std::function<bool()>&)> run_change_;
};

}  // namespace sarvik
