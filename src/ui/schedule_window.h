// The gauge schedule editor: one table per pressure class over the process-wide schedule, and an edit row
// that replaces one schedule row at a time and has the main window recompute at once.
#pragma once

#include <QString>
#include <QWidget>
#include <array>
#include <map>
#include <string>

#include "common/result.h"
#include "model/value.h"

class QLineEdit;
class QScrollArea;
class QTableWidget;

namespace sarvik {

class SarvikApp;

class ScheduleWindow final : public QWidget {
public:
    explicit ScheduleWindow(SarvikApp* parent);

    QTableWidget* create_styled_tree();
    // Refills the three tables from the schedule in force; fails, naming it, on a class the schedule lacks.
    Result<void> refresh_trees();
    // Whether refresh_trees can show every class of `schedule`: the error it would meet, if any.
    static Result<void> check_classes(const Value& schedule);
    void on_tree_select(QTableWidget* table);
    void update_row();

    SarvikApp* parent;
    const std::array<QString, 5> cols;
    QTableWidget* lp_tree = nullptr;
    QTableWidget* mp_tree = nullptr;
    QTableWidget* hp_tree = nullptr;
    std::map<QString, QLineEdit*> edit_entries;
    QTableWidget* selected_tree = nullptr;
    int selected_item = -1;
    QScrollArea* scroll_frame = nullptr;
    QWidget* edit_frame = nullptr;

private:
    std::string pressure_of(const QTableWidget* table) const;
};

}  // namespace sarvik
