// The Bid Summary window: per unit tag and for the job the material in kg and money, fabrication and
// installation in hours and money, accessories, insulation and subtotal, and the job's overhead, profit,
// tax and total, as the job and its rates stand; refreshed at every change of either. Exports the bid as
// CSV and as an A4 PDF.
#pragma once

#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "takeoff/bid.h"
#include "takeoff/job.h"

class QLabel;
class QPushButton;
class QTableWidget;

namespace sarvik {

class Dialogs;

// What the window reads each time it refreshes.
struct BidSource {
    // The bid of the job as the table shows it now; none when the job has no rates.
    std::function<std::optional<Bid>()> bid;
    std::function<std::string()> project_name;
    std::function<std::filesystem::path()> resource_dir;
    std::string publisher_url;
    // The main window's undo and redo, which Ctrl+Z and Ctrl+Y (Ctrl+Shift+Z) run here too.
    std::function<void()> undo;
    std::function<void()> redo;
};

class BidWindow final : public QWidget {
public:
    BidWindow(QWidget* parent, Dialogs& dialogs, BidSource source);

    // Shows the bid the source gives now.
    void refresh();
    // Shows `bid`, made by the caller from the job as it stands.
    void show_bid(std::optional<Bid> bid);
    void export_csv();
    void export_pdf();
    const std::optional<Bid>& bid() const { return bid_; }

    QLabel* status_lbl = nullptr;
    QTableWidget* bid_tree = nullptr;
    QPushButton* export_csv_btn = nullptr;
    QPushButton* export_pdf_btn = nullptr;

private:
    Dialogs& dialogs_;
    BidSource source_;
    std::optional<Bid> bid_;
};

}  // namespace sarvik
