#include "ui/sarvik_app.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTableView>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <utility>

#include "common/operation_phrases.h"
#include "model/duct.h"
#include "model/number_format.h"
#include "sarvik/build_config.h"
#include "takeoff/commit.h"
#include "takeoff/results_table.h"
#include "ui/bid_window.h"
#include "ui/gauge_data.h"
#include "ui/long_work.h"
#include "ui/material_window.h"
#include "ui/out_of_memory.h"
#include "ui/qt_text.h"
#include "ui/rates_window.h"
#include "ui/resource_dir.h"
#include "ui/results_model.h"
#include "ui/schedule_window.h"
#include "ui/screen_fit.h"
#include "ui/table_look.h"
#include "ui/validators.h"

namespace sarvik {
namespace {

// What each duct picture shows, for a reader that cannot see it.
QString picture_description(const QString& duct_type) {
    static const std::pair<const char*, const char*> kShown[] = {
        {"Straight Duct", "A straight rectangular duct run, marked with its width W, height H and length L."},
        {"Elbow",
         "A rectangular radius elbow, marked with its width W, height H, throat radius R from the bend "
         "centre "
         "and turning angle; the splitter vanes are drawn dashed."},
        {"Offset",
         "A rectangular offset of two legs joined in the middle of the sideways jog, marked with its width "
         "W, "
         "height H and the leg lengths L1 and L2 up to that seam."},
        {"Reducer",
         "A concentric rectangular reducer from the larger section, width W and height H, to a smaller one "
         "over the length L, with a short collar at each end."},
        {"Split Bend",
         "A rectangular trunk splitting into two branches; the trunk is marked W1, H1 and L1 and the "
         "branches "
         "W2, H2, L2 and W3, H3, L3 for their widths, heights and lengths."},
        {"End Cap",
         "A flat rectangular cap with a cross-break closing the end of a duct, marked with its width W "
         "and height H."},
        {"Round Duct", "A round duct run, marked with its diameter D and length L."},
        {"Square to Round",
         "A transition from a rectangular end, marked with its width W and height H, to a round end of "
         "diameter D over the length L, drawn with its flat triangles and the curved corners between them."},
        {"Round Elbow",
         "A round elbow of diameter D, marked with its throat radius R from the bend centre and its "
         "turning angle."},
        {"Round Reducer", "A round reducer from the diameter D1 to the diameter D2 over the length L."},
        {"Tee",
         "A rectangular main run, marked with its width W, height H and length L, with a rectangular "
         "branch out of its side, marked W2, H2 and L2."},
    };
    for (const auto& [type, text] : kShown) {
        if (duct_type == QLatin1String(type)) {
            return text;
        }
    }
    return "The " + duct_type + " fitting.";
}

}  // namespace

SarvikApp::SarvikApp(Dialogs& dialogs, const QStringList& arguments, AppOptions options, QWidget* parent)
    : QWidget(parent),
      session(GAUGE_DATA),
      row_data_storage(session.store()),
      history(session.history()),
      CURRENT_VERSION(options.current_version.empty() ? QString(build::kVersion)
                                                      : to_qstring(options.current_version)),
      dialogs_(dialogs),
      options_(std::move(options)) {
    setWindowTitle("HVAC Sarvik Calculator - SMACNA Standard");
    resize(1200, 950);
    setup_ui();
    // The settings as the widgets start; from here on each widget forwards its changes.
    session.set_project_name(to_std(project_name->text()));
    session.set_pressure(to_std(pressure_combo->currentText()));
    session.set_unit(to_std(unit_combo->currentText()));
    session.set_wastage(to_std(wastage_entry->text()));
    JobViews views;
    views.show_priced = [this](const std::shared_ptr<PricedJob>& priced) {
        drop_stale_pricing();
        show_table(priced);
    };
    views.append_row = [this](TableRow, const Totals& totals) {
        tree_model->row_appended();
        show_totals(totals);
    };
    views.clear_table = [this] {
        drop_stale_pricing();
        tree_model->clear();
        show_unknown_types();
        schedule_selection_notice();
        show_totals(Totals{});
    };
    views.restored = [this] { show_restored_settings(); };
    views.price_elsewhere = [this](const PricingWork& work) { return price_elsewhere(work); };
    views.changed = [this] {
        if (material_window != nullptr) {
            material_window->refresh();
        }
    };
    views.rates_changed = [this] {
        if (rates_window != nullptr) {
            rates_window->refresh();
        }
        show_bid();
    };
    session.set_views(std::move(views));
    new ScreenFit(this, QSize(1200, 950));
    setup_tools();
    QIcon icon(asset_path("logo.ico"));
    if (!icon.isNull()) {
        setWindowIcon(icon);
    }
    selected_item_id.reset();

    // The first argument opens its project once the event loop runs; further arguments are ignored but
    // for the install script's note that an update was not installed.
    bool opening_project = false;
    if (arguments.size() > 1) {
        QString path = arguments.at(1);
        if (QFileInfo::exists(path) && path.toLower().endsWith(".sarvik")) {
            opening_project = true;
            QTimer::singleShot(100, this, [this, path] {
                // The job the window opens with is where its history starts: no undo takes it away.
                bool untouched = !history.can_undo() && !history.can_redo();
                open_project(path, true, [this, path, untouched] {
                    if (untouched) {
                        session.start_history_here();
                    }
                    remove_recovery_file(path);
                });
            });
        }
    }
    after_update_start(arguments, opening_project);
}

SarvikApp::~SarvikApp() = default;

std::string SarvikApp::pressure() const {
    return session.settings().pressure;
}
std::string SarvikApp::unit() const {
    return session.settings().unit;
}
std::string SarvikApp::wastage_text() const {
    return session.settings().wastage;
}

void SarvikApp::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange && calc_btn != nullptr) {
        // The accent, the focus rings and the form's entries follow the light or dark mode.
        restyle_buttons(this);
        entries_frame->setStyleSheet(panel_entry_style());
    }
    QWidget::changeEvent(event);
}

void SarvikApp::closeEvent(QCloseEvent* event) {
    if (long_work->busy()) {
        event->ignore();
        long_work->after([this] { close(); });
        return;
    }
    QWidget::closeEvent(event);
}

void SarvikApp::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (shown_once_) {
        return;
    }
    shown_once_ = true;
    // A move to a screen of another pixel ratio redraws the picture for it.
    if (QWindow* handle = windowHandle()) {
        connect(handle, &QWindow::screenChanged, this, [this] { show_picture(); });
    }
}

bool SarvikApp::eventFilter(QObject* watched, QEvent* event) {
    if (handle_drop_event(watched, event)) {
        return true;
    }
    auto type = event->type();
    bool mouse = type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease ||
                 type == QEvent::MouseButtonDblClick;
    if (mouse && tree != nullptr && watched == tree->viewport() &&
        static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton) {
        return true;  // rows are selected, and so edited, with the left button only
    }
    if (type == QEvent::MouseButtonPress) {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::LeftButton) {
            if (tree != nullptr && watched == tree->viewport()) {
                handle_tree_click(me->position().toPoint());
            } else if (watched->isWidgetType()) {
                handle_click_outside(static_cast<QWidget*>(watched), me->position().toPoint());
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Dimension form and picture ----

void SarvikApp::update_entries(const QString& duct_type) {
    while (QLayoutItem* item = entries_layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    entries.clear();
    const DuctType* type = find_duct_type(to_std(duct_type));
    if (type != nullptr) {
        QString unit_text = unit_combo != nullptr ? unit_combo->currentText() : QString("mm");
        for (std::size_t i = 0; i < type->fields.size(); ++i) {
            int col = static_cast<int>(i % 3);
            int row = static_cast<int>(i / 3) * 2;
            QString field = to_qstring(type->fields[i]);
            auto* label = new QLabel(field + " (" + unit_text + ")", entries_frame);
            label->setStyleSheet("color: white; padding-top: 5px;");
            entries_layout->addWidget(label, row, col);
            auto* entry = new QLineEdit(entries_frame);
            entry->setObjectName(field);
            entry->setAccessibleName(label->text());
            label->setBuddy(entry);
            entry->setFixedWidth(120);
            entry->setValidator(new EntryValidator(type->fields[i], entry));
            entries_layout->addWidget(entry, row + 1, col);
            entries_layout->setRowMinimumHeight(row + 1, 40);
            entries.emplace_back(std::string(type->fields[i]), entry);
        }
    }
    entries_frame->setStyleSheet(panel_entry_style());
    rebuild_tab_order();
    update_duct_image(duct_type);
}

void SarvikApp::relabel_entries() {
    // The same fields in another unit: the widgets stay (so a unit pick makes none that running out of
    // memory could leave half built), their labels take the unit and they are emptied.
    const QString unit_text = unit_combo->currentText();
    const QList<QLabel*> labels = entries_frame->findChildren<QLabel*>(Qt::FindDirectChildrenOnly);
    for (const auto& [field, entry] : entries) {
        QString text = to_qstring(field) + " (" + unit_text + ")";
        for (QLabel* label : labels) {
            if (label->buddy() == entry) {
                label->setText(text);
            }
        }
        entry->setAccessibleName(text);
        entry->clear();
    }
}

void SarvikApp::update_duct_image(const QString& duct_type) {
    image_label->setAccessibleName(duct_type + " picture");
    QString path = asset_path("images/" + duct_type + ".png");
    if (!QFileInfo::exists(path)) {
        image_label->setAccessibleDescription("Not Found: " + duct_type);
        image_label->setPixmap(QPixmap());
        current_image_ref = QPixmap();
        picture_ = QImage();
        image_label->setText("Not Found:\n" + duct_type);
        std::printf("Image not found at: %s\n", path.toUtf8().constData());
        (void)std::fflush(stdout);
        return;
    }
    QImageReader reader(path);
    QImage image = reader.read();
    if (image.isNull()) {
        std::printf("Error loading image: %s\n", reader.errorString().toUtf8().constData());
        (void)std::fflush(stdout);
        image_label->setAccessibleDescription("Error loading image");
        // The picture shown before stays, with the message over it.
        if (!current_image_ref.isNull()) {
            QPixmap marked = current_image_ref;
            QRectF area(QPointF(0, 0), marked.deviceIndependentSize());
            QPainter painter(&marked);
            painter.fillRect(QRectF(0, area.height() / 2 - 14, area.width(), 28), QColor(255, 255, 255, 220));
            painter.setPen(QColor("#c0392b"));
            painter.drawText(area, Qt::AlignCenter, "Error loading image");
            painter.end();
            image_label->setPixmap(marked);
        } else {
            image_label->setText("Error loading image");
        }
        return;
    }
    picture_ = std::move(image);
    image_label->setAccessibleDescription(picture_description(duct_type));
    show_picture();
}

void SarvikApp::show_picture() {
    if (picture_.isNull()) {
        return;
    }
    // 250 x 150 on screen, drawn from as many device pixels as the screen has there.
    qreal ratio = devicePixelRatioF();
    QSize device(qRound(250 * ratio), qRound(150 * ratio));
    current_image_ref =
        QPixmap::fromImage(picture_.scaled(device, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    current_image_ref.setDevicePixelRatio(ratio);
    image_label->setText(QString());
    image_label->setPixmap(current_image_ref);
}

void SarvikApp::handle_unit_change(const QString& unit) {
    // The selector has passed a changed pick on already; the job before it had the unit it replaced.
    change_job(
        failed_text(Operation::update_table),
        [&] {
            session.set_unit(to_std(unit));
            relabel_entries();
            return update_all_rows();
        },
        nullptr, [this] { session.set_unit(unit_before_pick_.value_or(session.settings().unit)); });
}

// ---- The takeoff list ----

void SarvikApp::report_table_failure(const std::string& error) {
    dialogs_.error(this, "Error", to_qstring(failure_text(Operation::update_table, error)));
}

bool SarvikApp::calculate() {
    return change_job(failed_text(Operation::calculate), [this] { return commit_form_into_job(); });
}

bool SarvikApp::commit_form_into_job() {
    std::vector<FormField> fields;
    fields.reserve(entries.size());
    for (const auto& [field, entry] : entries) {
        fields.push_back(FormField{field, to_std(entry->text())});
    }
    auto record = commit_form(to_std(type_combo->currentText()), unit(), to_std(tag_entry->text()), fields);
    if (!record) {
        dialogs_.error(this, "Error", to_qstring(record.error()));
        return false;
    }
    if (auto committed = session.commit(std::move(record.value()), selected_item_id); !committed) {
        // The schedule cannot price the job: the store stays as it was, matching the table left in place.
        report_table_failure(committed.error());
        return false;
    }
    selected_item_id.reset();
    tree->clearSelection();
    show_edit_target();
    return true;
}

bool SarvikApp::update_all_rows() {
    if (auto rebuilt = session.rebuild(); !rebuilt) {
        report_table_failure(rebuilt.error());
        return false;
    }
    return true;
}

void SarvikApp::show_table(const std::shared_ptr<PricedJob>& priced) {
    priced_pressure_ = pressure_combo->currentIndex();
    const Unit unit = Unit::named(session.settings().unit);
    tree_model->show_job(priced, unit);
    // The view's layout for the new rows now, not from its own timer: that layout, run after the first
    // paint, would paint every visible row again whenever the number of rows changed (a load, a commit).
    tree->doItemsLayout();
    if (!priced->store().empty()) {
        tree_model->set_dims_heading(to_qstring("Dimensions (" + unit.name + ")"));
    }
    schedule_selection_notice();          // a reset drops the selection without a selection signal
    show_totals(priced->shown_totals());  // the sums of the cells as the table shows them
    show_unknown_types();
    show_edit_target();  // the edited item's number may have changed, or it may be gone
}

void SarvikApp::show_unknown_types() {
    std::string text = unknown_types_text(unknown_type_items(row_data_storage));
    unknown_types_lbl->setText(to_qstring(text));
    unknown_types_lbl->setVisible(!text.empty());
}

void SarvikApp::update_totals() {
    show_totals(session.priced()->shown_totals());
}

void SarvikApp::show_totals(const Totals& totals) {
    auto texts = summary_texts(totals);
    total_area_lbl->setText(to_qstring(texts[0]));
    total_net_lbl->setText(to_qstring(texts[1]));
    total_gross_lbl->setText(to_qstring(texts[2]));
    show_bid();
}

// ---- Selection and row commands ----

void SarvikApp::schedule_selection_notice() {
    if (selection_notice_pending_) {
        return;
    }
    selection_notice_pending_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            selection_notice_pending_ = false;
            on_tree_select();
        },
        Qt::QueuedConnection);
}

std::vector<int> SarvikApp::selected_rows() const {
    std::vector<int> rows;
    for (const QModelIndex& index : tree->selectionModel()->selectedRows()) {
        rows.push_back(index.row());
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

void SarvikApp::on_tree_select() {
    std::vector<int> rows = selected_rows();
    if (rows.empty()) {
        duplicate_btn->setEnabled(false);
        return;
    }
    const std::string first = tree_model->row_id(rows.front());
    const RowRecord* record = first.empty() ? nullptr : row_data_storage.find(first);
    if (record == nullptr) {
        selected_item_id.reset();
        show_edit_target();
        return;
    }
    selected_item_id = first;
    QString type = to_qstring(record->type);
    if (type_combo->findText(type) >= 0) {
        type_combo->setCurrentText(type);
    }
    duplicate_btn->setEnabled(true);
    // A record without a unit of entry was entered in millimetres; a loaded file holds no other units.
    QString unit_before = unit_combo->currentText();
    unit_combo->setCurrentText(to_qstring(record->input_unit.value_or("mm")));
    // The selector changes without its action, and the next commit writes the unit it shows: say so.
    unit_note_ = unit_combo->currentText() == unit_before
                     ? QString()
                     : "Unit changed from " + unit_before + " to " + unit_combo->currentText() +
                           ", the unit this item was entered in.";
    show_edit_target();
    if (find_duct_type(record->type) == nullptr) {
        return;
    }
    update_entries(type);
    for (const FormField& f : record_form_fields(*record)) {
        for (const auto& [field, entry] : entries) {
            if (field == f.field) {
                set_validated_text(entry, to_qstring(f.text));
            }
        }
    }
}

void SarvikApp::duplicate_selected_row() {
    std::optional<std::string> copy;
    change_job(failed_text(Operation::duplicate_row), [this, &copy] {
        std::vector<int> rows = selected_rows();
        if (rows.empty()) {
            return false;
        }
        const std::string first = tree_model->row_id(rows.front());
        if (first.empty()) {
            return false;
        }
        copy = session.duplicate(first);
        return copy.has_value();
    });
    if (!copy) {
        return;
    }
    // The copy is selected alone and scrolled to once the change is done, as the next thing the window
    // does: the selection's own memory is the toolkit's, and a failure inside it could not be taken back
    // with the job.
    QMetaObject::invokeMethod(
        this,
        [this, id = std::move(*copy)] {
            run_action(this, dialogs_, failed_text(Operation::duplicate_row), [&] {
                if (std::optional<int> r = tree_model->row_of(id)) {
                    QModelIndex at = tree_model->index(*r, 0);
                    tree->selectionModel()->select(
                        at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                    tree->scrollTo(at);
                }
            });
        },
        Qt::QueuedConnection);
}

void SarvikApp::delete_item() {
    change_job(failed_text(Operation::delete_selected), [this] {
        std::vector<int> rows = selected_rows();
        if (rows.empty()) {
            return false;
        }
        std::vector<std::string> ids;
        for (int r : rows) {
            if (std::string id = tree_model->row_id(r); !id.empty()) {
                ids.push_back(std::move(id));
            }
        }
        if (auto erased = session.erase(ids); !erased) {
            report_table_failure(erased.error());
            return false;
        }
        return true;
    });
}

void SarvikApp::clear_table() {
    change_job(failed_text(Operation::clear_table), [this] {
        if (tree_model->rowCount() == 0) {
            return false;
        }
        if (!dialogs_.question(this, "Confirm", "Delete all?")) {
            return false;
        }
        session.clear();
        show_edit_target();
        return true;
    });
}

void SarvikApp::clear_all_entries() {
    for (const auto& [field, entry] : entries) {
        entry->clear();
    }
}

void SarvikApp::clear_selection() {
    tree->clearSelection();
    selected_item_id.reset();
    duplicate_btn->setEnabled(false);
    show_edit_target();
}

void SarvikApp::show_edit_target() {
    if (!selected_item_id) {
        unit_note_.clear();
        edit_banner->hide();
        return;
    }
    const std::optional<std::string> shown = tree_model->number_of(*selected_item_id);
    const QString number = shown ? to_qstring(*shown) : QString();
    // A deleted record stays the edit target: the next commit stores the form under its id at the end.
    QString text = number.isEmpty() ? "Editing a deleted item: Enter adds the form again as a new item."
                                    : "Editing item " + number + ": Enter saves the form into it.";
    if (!unit_note_.isEmpty()) {
        text += "\n" + unit_note_;
    }
    edit_lbl->setText(text);
    edit_banner->show();
}

void SarvikApp::handle_click_outside(QWidget* target, const QPoint& pos) {
    // Only a click on the window's own background or on the main frame's deselects. A click that reaches
    // them passed on from a child lands on that child, which childAt finds.
    if ((target == this || target == main_frame) && target->childAt(pos) == nullptr) {
        clear_selection();
    }
}

void SarvikApp::handle_tree_click(const QPoint& pos) {
    if (!tree->indexAt(pos).isValid()) {
        clear_selection();
    }
}

void SarvikApp::open_schedule() {
    if (schedule_window != nullptr && schedule_window->isVisible()) {
        schedule_window->raise();
        schedule_window->activateWindow();
        schedule_window->setFocus();
        return;
    }
    delete schedule_window.data();
    schedule_window = new ScheduleWindow(
        this, dialogs_, [this] { return update_all_rows(); }, [this] { undo(); }, [this] { redo(); },
        [this](const std::function<bool()>& edit) {
            return change_job(failed_text(Operation::edit_schedule), edit, schedule_window);
        });
    schedule_window->show();
}

}  // namespace sarvik
