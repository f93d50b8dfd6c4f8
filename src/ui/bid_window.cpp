#include "ui/bid_window.h"

#include <QAbstractItemView>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <new>

#include "common/operation_phrases.h"
#include "files/csv_export.h"
#include "files/pdf_report.h"
#include "ui/dialogs.h"
#include "ui/file_paths.h"
#include "ui/out_of_memory.h"
#include "ui/qt_text.h"
#include "ui/screen_fit.h"
#include "ui/table_look.h"
#include "ui/window_keys.h"

namespace sarvik {

BidWindow::BidWindow(QWidget* parent, Dialogs& dialogs, BidSource source)
    : QWidget(parent, Qt::Window), dialogs_(dialogs), source_(std::move(source)) {
    setWindowTitle("Bid Summary");
    auto* root = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    root->addLayout(bar);
    status_lbl = new QLabel(this);
    status_lbl->setObjectName("bid_status_lbl");
    bar->addWidget(status_lbl, 1);
    export_csv_btn = new QPushButton("Export Bid CSV…", this);
    style_button(export_csv_btn, "#27ae60");
    bar->addWidget(export_csv_btn);
    export_pdf_btn = new QPushButton("Export Bid PDF…", this);
    style_button(export_pdf_btn, "#c0392b");
    bar->addWidget(export_pdf_btn);

    bid_tree = new QTableWidget(this);
    bid_tree->setObjectName("bid_tree");
    bid_tree->setAccessibleName("Bid summary");
    bid_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    bid_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    bid_tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    bid_tree->verticalHeader()->setVisible(false);
    apply_table_look(bid_tree);
    // Fourteen columns of figures share the window's width.
    bid_tree->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    bid_tree->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    root->addWidget(bid_tree, 1);

    connect(export_csv_btn, &QPushButton::clicked, this, [this] { export_csv(); });
    connect(export_pdf_btn, &QPushButton::clicked, this, [this] { export_pdf(); });
    setTabOrder(bid_tree, export_csv_btn);
    setTabOrder(export_csv_btn, export_pdf_btn);
    add_window_keys(this, source_.undo, source_.redo);
    refresh();
    bid_tree->setFocus();
    // 1240 x 360 where the screen has room (the fourteen columns show their figures whole), else the
    // screen's available area; the table scrolls.
    new ScreenFit(this, QSize(1240, 360));
}

void BidWindow::refresh() {
    std::optional<Bid> bid;
    try {
        bid = source_.bid();
    } catch (const std::bad_alloc&) {
        bid_.reset();
        export_csv_btn->setEnabled(false);
        export_pdf_btn->setEnabled(false);
        bid_tree->setRowCount(0);
        status_lbl->setText("The bid cannot be shown: the memory ran out");
        return;
    }
    show_bid(std::move(bid));
}

void BidWindow::show_bid(std::optional<Bid> bid) {
    bid_ = std::move(bid);
    export_csv_btn->setEnabled(bid_.has_value());
    export_pdf_btn->setEnabled(bid_.has_value());
    bid_tree->clear();
    QStringList labels;
    for (std::string_view h : BID_HEADINGS) {
        labels << to_qstring(h);
    }
    bid_tree->setColumnCount(static_cast<int>(labels.size()));
    bid_tree->setHorizontalHeaderLabels(labels);
    if (!bid_) {
        bid_tree->setRowCount(0);
        status_lbl->setText("The job has no rates: set them in the Rates window or import a rates file.");
        return;
    }
    status_lbl->setText(
        "Currency: " + (bid_->currency.empty() ? QString("(none given)") : to_qstring(bid_->currency)) +
        "   Overhead " + to_qstring(bid_->overhead_pct.text()) + " %, profit " +
        to_qstring(bid_->profit_pct.text()) + " %, tax " + to_qstring(bid_->tax_pct.text()) + " %");
    const std::vector<std::vector<std::string>> cells = bid_cells(*bid_);
    bid_tree->setRowCount(static_cast<int>(cells.size()));
    for (std::size_t r = 0; r < cells.size(); ++r) {
        for (std::size_t c = 0; c < cells[r].size(); ++c) {
            auto* item = new QTableWidgetItem(to_qstring(cells[r][c]));
            item->setTextAlignment(c == 0 ? Qt::AlignLeft | Qt::AlignVCenter
                                          : Qt::AlignRight | Qt::AlignVCenter);
            if (r + 1 == cells.size()) {
                QFont bold = item->font();
                bold.setBold(true);
                item->setFont(bold);
            }
            bid_tree->setItem(static_cast<int>(r), static_cast<int>(c), item);
        }
    }
}

void BidWindow::export_csv() {
    const QString failed = to_qstring(operation_phrase(Operation::export_bid_csv)) + ": ";
    run_action(this, dialogs_, failed, [&] {
        if (!bid_) {
            return;
        }
        auto path = dialogs_.save_file(
            this, {"CSV files", "*.csv", "csv", "Sarvik Bid " + to_qstring(source_.project_name()) + ".csv"});
        if (!path) {
            return;
        }
        auto written = export_bid_csv(to_path(*path), *bid_);
        if (!written) {
            dialogs_.error(this, "Error", failed + to_qstring(written.error()));
            return;
        }
        dialogs_.information(this, "Success", "CSV Exported Successfully");
    });
}

void BidWindow::export_pdf() {
    const QString failed = to_qstring(operation_phrase(Operation::export_bid_pdf)) + ": ";
    run_action(this, dialogs_, failed, [&] {
        if (!bid_) {
            return;
        }
        auto path = dialogs_.save_file(
            this, {"PDF files", "*.pdf", "pdf", to_qstring(default_bid_file_name(source_.project_name()))});
        if (!path) {
            return;
        }
        BidReportInput in;
        in.bid = *bid_;
        in.project_name = source_.project_name();
        in.resource_dir = source_.resource_dir();
        in.publisher_url = source_.publisher_url;
        in.local_time = local_time_now();
        auto written = export_bid_pdf(to_path(*path), in);
        if (!written) {
            dialogs_.error(this, "Error", failed + to_qstring(written.error()));
            return;
        }
        dialogs_.information(this, "Success", "PDF Exported Successfully");
    });
}

}  // namespace sarvik
