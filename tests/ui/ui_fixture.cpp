#include "ui_fixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "ui/gauge_data.h"
#include "ui/resource_dir.h"
#include "ui/results_model.h"

namespace sarvik::test {

void WindowTest::SetUp() {
    GAUGE_DATA = default_gauge_schedule();
}

void WindowTest::TearDown() {
    app.reset();
    set_resource_dir_for_tests({});
    GAUGE_DATA = default_gauge_schedule();
}

void WindowTest::open(const QStringList& args) {
    AppOptions options;
    options.check_for_updates = false;
    app = std::make_unique<SarvikApp>(dialogs, args, options);
    app->show();
    QApplication::setActiveWindow(app.get());
    settle();
}

void WindowTest::pick(QComboBox* combo, const QString& text) {
    int i = combo->findText(text);
    ASSERT_GE(i, 0) << text.toStdString();
    combo->setCurrentIndex(i);
    emit combo->activated(i);
    settle();
}

QLineEdit* WindowTest::field(const std::string& name) const {
    for (const auto& [f, e] : app->entries) {
        if (f == name) {
            return e;
        }
    }
    return nullptr;
}

void WindowTest::commit(const std::vector<QString>& values) {
    for (std::size_t i = 0; i < values.size() && i < app->entries.size(); ++i) {
        QLineEdit* e = app->entries[i].second;
        e->clear();
        QTest::keyClicks(e, values[i]);
    }
    QWidget* target =
        app->entries.empty() ? static_cast<QWidget*>(app->calc_btn) : app->entries.front().second;
    target->setFocus();
    QTest::keyClick(target, Qt::Key_Return);
    settle();
}

void WindowTest::set_tag(const QString& tag) {
    app->tag_entry->clear();
    QTest::keyClicks(app->tag_entry, tag);
}

QString WindowTest::cell(int row, int column) const {
    return app->tree_model->index(row, column).data().toString();
}

int WindowTest::row_count() const {
    return app->tree_model->rowCount();
}

std::vector<QString> WindowTest::column(int c) const {
    std::vector<QString> out;
    for (int r = 0; r < row_count(); ++r) {
        out.push_back(cell(r, c));
    }
    return out;
}

std::vector<std::vector<QString>> WindowTest::table() const {
    std::vector<std::vector<QString>> out;
    for (int r = 0; r < row_count(); ++r) {
        std::vector<QString> cells;
        for (int c = 0; c < app->tree_model->columnCount(); ++c) {
            cells.push_back(cell(r, c));
        }
        out.push_back(cells);
    }
    return out;
}

QStringList WindowTest::labels() const {
    return {app->total_area_lbl->text(), app->total_net_lbl->text(), app->total_gross_lbl->text()};
}

void WindowTest::settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

void WindowTest::click_row(int row, Qt::KeyboardModifiers mods) {
    QRect r = app->tree->visualRect(app->tree_model->index(row, 1));
    QTest::mouseClick(app->tree->viewport(), Qt::LeftButton, mods, r.center());
    settle();
}

}  // namespace sarvik::test
