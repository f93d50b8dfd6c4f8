// A main window on the offscreen platform with scripted dialogs and the built-in schedule, plus helpers
// that act on it the way a user does.
#pragma once

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "scripted_dialogs.h"
#include "ui/sarvik_app.h"

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace sarvik::test {

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void open(const QStringList& args = {"sarvik"});

    // Picks an item of a selector as the user does (its action runs).
    void pick(QComboBox* combo, const QString& text);
    QLineEdit* field(const std::string& name) const;
    // Types the values into the form's fields in order and presses Enter.
    void commit(const std::vector<QString>& values);
    void set_tag(const QString& tag);
    // Cell text of the results table.
    QString cell(int row, int column) const;
    int row_count() const;
    std::vector<QString> column(int c) const;
    QStringList labels() const;
    // Every cell of the results table, row by row.
    std::vector<std::vector<QString>> table() const;
    // Lets queued calls (the selection notice) run.
    void settle();
    void click_row(int row, Qt::KeyboardModifiers mods = Qt::NoModifier);

    ScriptedDialogs dialogs;
    std::unique_ptr<SarvikApp> app;
};

}  // namespace sarvik::test
