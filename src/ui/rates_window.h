// The Rates window: every rate of the job, each taken as soon as it is entered (Enter or leaving the
// field) as one change of the job that an undo takes back; rates imported from a rates file or exported
// to one. A field holds number text of zero or more, as the dimension form's do; a rate that is no finite
// number is refused with the member it names, and the job keeps its rates.
#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "takeoff/rates.h"

class QLineEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;
class QLabel;

namespace sarvik {

class Dialogs;

struct RatesSource {
    std::function<const JobRates*()> rates;  // null: the job has none
    std::function<void(std::optional<JobRates>)> set_rates;
    std::function<std::vector<std::string>()> gauges;  // the gauges of the schedule, in its order
    std::function<std::vector<std::string>()> tags;    // the job's unit tags, in table order
    // The main window's undo and redo, which Ctrl+Z and Ctrl+Y (Ctrl+Shift+Z) run here too when no entry
    // takes them for its own text.
    std::function<void()> undo;
    std::function<void()> redo;
};

class RatesWindow final : public QWidget {
public:
    RatesWindow(QWidget* parent, Dialogs& dialogs, RatesSource source);
    ~RatesWindow() override;
    RatesWindow(const RatesWindow&) = delete;
    RatesWindow& operator=(const RatesWindow&) = delete;

    // Shows the job's rates as they are now (after an undo, a load, an import).
    void refresh();
    // Reads every field into rates and gives them to the job when they differ from its own; a field that
    // holds no rate is named in an error box and the fields show the job's rates again. False then.
    bool apply();
    void import_rates();
    void export_rates();
    void remove_rates();
    // The rates the fields hold, or why they are none.
    Result<Rates> entered_rates() const;

    QLineEdit* currency_entry = nullptr;
    QLineEdit* default_entry = nullptr;
    QLineEdit* shop_entry = nullptr;
    QLineEdit* field_entry = nullptr;
    QLineEdit* overhead_entry = nullptr;
    QLineEdit* profit_entry = nullptr;
    QLineEdit* tax_entry = nullptr;
    QTableWidget* gauge_tree = nullptr;
    QTableWidget* labour_tree = nullptr;
    QTableWidget* accessories_tree = nullptr;
    QTableWidget* insulation_tree = nullptr;
    QTabWidget* tabs = nullptr;
    QPushButton* import_btn = nullptr;
    QPushButton* export_btn = nullptr;
    QPushButton* remove_btn = nullptr;
    QLabel* status_lbl = nullptr;

private:
    Dialogs& dialogs_;
    RatesSource source_;
    bool filling_ = false;   // the fields are being set from the job: no change of its own
    bool applying_ = false;  // an entry is being taken
};

}  // namespace sarvik
