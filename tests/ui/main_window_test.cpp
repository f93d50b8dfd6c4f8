// The main window as a user meets it: the start-up state, the dimension form per duct type and unit, the
// validators, the commit with Enter, and the rebuilds that pressure, unit and factor changes cause.
#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "support/temp_dir.h"
#include "ui/gauge_data.h"
#include "ui/resource_dir.h"
#include "ui/results_model.h"
#include "ui/theme.h"
#include "ui_fixture.h"

namespace sarvik::test {
namespace {

using MainWindow = WindowTest;

// Gives one string per field, in the order of app.entries, as label text, form row and column.
// Each field takes two layout rows, its label above its entry, so an entry in layout row 3 has its
// label in row 2 and comes out as form row 1, as in "Angle (mm)@1,0".
QStringList form_labels(SarvikApp& app) {
    QStringList out;
    for (const auto& [field, entry] : app.entries) {
        int index = app.entries_layout->indexOf(entry);
        int row, col, rs, cs;
        app.entries_layout->getItemPosition(index, &row, &col, &rs, &cs);
        // Relies on a QLabel lying directly above every entry. A form that puts another kind of
        // widget there needs this helper changed with it.
        auto* label = qobject_cast<QLabel*>(app.entries_layout->itemAtPosition(row - 1, col)->widget());
        out << QString("%1@%2,%3").arg(label->text()).arg(row / 2).arg(col);
    }
    return out;
}

TEST_F(MainWindow, StartsWithTheStraightDuctFormAndStartUpTexts) {
    open();
    EXPECT_EQ(app->windowTitle(), "HVAC Sarvik Calculator - SMACNA Standard");
    EXPECT_EQ(form_labels(*app), (QStringList{"Width (mm)@0,0", "Height (mm)@0,1", "Length (mm)@0,2"}));
    // The start-up texts say "Total Net Weight" and "Total Gross Weight", while the texts written
    // after a commit say "Total Net" and "Total Gross". Both wordings are pinned on purpose by
    // separate tests.
    EXPECT_EQ(labels(), (QStringList{"Total Area: 0.000 m²", "Total Net Weight: 0.00 kg",
                                     "Total Gross Weight: 0.00 kg"}));
    EXPECT_FALSE(app->duplicate_btn->isEnabled());
    EXPECT_EQ(app->ver_label->text(), "Version: 1.0.6");
    // When no picture could be shown, the label holds the reason as text, so printing it explains
    // a failure here.
    EXPECT_FALSE(app->image_label->pixmap().isNull()) << app->image_label->text().toStdString();
    EXPECT_EQ(app->image_label->pixmap().size(), QSize(250, 150));
    EXPECT_EQ(app->wastage_entry->text(), "15");
    EXPECT_EQ(app->tag_entry->text(), "AHU-01");
    EXPECT_TRUE(app->windowIcon().availableSizes().contains(QSize(256, 256)));
    EXPECT_EQ(row_count(), 0);
    QStringList headings;
    for (int c = 0; c < 8; ++c) {
        headings << app->tree_model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    }
    EXPECT_EQ(headings, (QStringList{"#", "Type", "Dimensions (mm)", "Area (m²)", "Gauge", "Thk (mm)",
                                     "Net Weight (kg)", "Gross Weight (kg)"}));
    EXPECT_EQ(app->tree->columnWidth(0), 40);
    EXPECT_EQ(app->tree->columnWidth(7), 135);
}

TEST_F(MainWindow, FormFollowsTheDuctTypeThreeFieldsToARow) {
    open();
    pick(app->type_combo, "Elbow");
    EXPECT_EQ(form_labels(*app), (QStringList{"Width (mm)@0,0", "Height (mm)@0,1", "Radius (mm)@0,2",
                                              "Angle (mm)@1,0", "Vanes (Qty) (mm)@1,1"}));
    pick(app->type_combo, "Split Bend");
    EXPECT_EQ(form_labels(*app).size(), 9);
    // Nine fields at three to a row put the last one, index 8, at row 2, column 2.
    EXPECT_TRUE(form_labels(*app).back().endsWith("@2,2"));
    pick(app->type_combo, "End Cap");
    EXPECT_EQ(form_labels(*app), (QStringList{"Width (mm)@0,0", "Height (mm)@0,1"}));
    // Picking the type already shown empties the form.
    QTest::keyClicks(field("Width"), "500");
    pick(app->type_combo, "End Cap");
    EXPECT_EQ(field("Width")->text(), "");
}

// The area is the perimeter times the length: 2 x (0.5 + 0.3) x 1.2 = 1.920 m². The gross weight
// adds the start-up factor of 15 %: 10.83 x 1.15 = 12.45 kg. One commit makes two table rows,
// because the group's header takes row 0 and the item sits in row 1.
TEST_F(MainWindow, EnterCommitsTheFormIntoTheGroupedTable) {
    open();
    commit({"500", "300", "1200"});
    ASSERT_EQ(row_count(), 2);
    EXPECT_EQ(column(1), (std::vector<QString>{"Unit: AHU-01", "Straight Duct"}));
    EXPECT_EQ(cell(1, 2), "W=500.0 | H=300.0 | L=1200.0");
    EXPECT_EQ(cell(1, 3), "1.920");
    EXPECT_EQ(cell(1, 4), "24");
    EXPECT_EQ(cell(1, 5), "0.7");
    EXPECT_EQ(cell(1, 6), "10.83");
    EXPECT_EQ(cell(1, 7), "12.45");
    EXPECT_EQ(cell(0, 2), "SUBTOTALS >>");
    EXPECT_EQ(labels(),
              (QStringList{"Total Area: 1.920 m²", "Total Net: 10.83 kg", "Total Gross: 12.45 kg"}));
    // Group header rows carry their own colours.
    EXPECT_EQ(app->tree_model->index(0, 1).data(Qt::BackgroundRole).value<QBrush>().color(),
              QColor("#2c3e50"));
    EXPECT_EQ(app->tree_model->index(0, 1).data(Qt::ForegroundRole).value<QBrush>().color(),
              QColor(Qt::yellow));
}

// The steps build on each other: the second item is priced under High Pressure, and the factor
// checks read the first item's row after the switch to inches.
TEST_F(MainWindow, PressureUnitAndFactorRecomputeEverything) {
    open();
    commit({"500", "300", "1200"});
    pick(app->pressure_combo, "High Pressure");
    // The first item's gauge is 24 under both classes, so this line alone can't show that the
    // class took effect; the 900 mm item below does, with 22.
    EXPECT_EQ(cell(1, 4), "24");
    commit({"900", "300", "1000"});  // 900 lies in High Pressure's 763..915 row
    EXPECT_EQ(cell(2, 4), "22");

    pick(app->unit_combo, "Inch");
    // Stored sizes are divided by 25, not 25.4: 500 / 25 = 20.0 and 1200 / 25 = 48.0. The area
    // stays at 1.920 m², since the unit changes only how dimensions are shown.
    EXPECT_EQ(cell(1, 2), "W=20.0 | H=12.0 | L=48.0");
    EXPECT_EQ(app->tree_model->heading(2), "Dimensions (Inch)");
    EXPECT_EQ(form_labels(*app).front(), "Width (Inch)@0,0");
    EXPECT_EQ(cell(1, 3), "1.920");

    int resets = 0;
    // Counting resets shows not only that a change rebuilds the table but that it does so exactly
    // once for one edit.
    QObject::connect(app->tree_model, &QAbstractItemModel::modelReset, [&resets] { ++resets; });
    // Selecting everything lets a single Backspace remove "15" as one edit. Deleting digit by
    // digit would pass through "1" and cause a second rebuild, which would break the count of 1.
    app->wastage_entry->selectAll();
    QTest::keyClick(app->wastage_entry, Qt::Key_Backspace);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(cell(1, 7), "12.45");  // empty factor: 15 %
    QTest::keyClicks(app->wastage_entry, "0");
    EXPECT_EQ(resets, 2);
    // A typed 0 is a real factor, unlike an empty field: nothing is added, so gross equals net.
    EXPECT_EQ(cell(1, 7), cell(1, 6));
    QTest::keyClicks(app->wastage_entry, "x");  // refused: no change, no rebuild
    EXPECT_EQ(app->wastage_entry->text(), "0");
    EXPECT_EQ(resets, 2);
}

TEST_F(MainWindow, InchInputIsStoredAsMillimetresAt25PerInch) {
    open();
    pick(app->unit_combo, "Inch");
    commit({"20", "12", "48"});
    const RowRecord& r = app->row_data_storage.entries().front().second;
    // Stops the test here if the count is wrong, because the indexing below does no bounds check
    // of its own.
    ASSERT_EQ(r.vals.size(), 3u);
    // 20 x 25 = 500 is exact in a double, so plain equality is enough. With 25.4 the stored value
    // would be 508.
    EXPECT_EQ(r.vals[0].value, 500.0);
    EXPECT_EQ(r.vals[2].value, 1200.0);
    EXPECT_EQ(r.input_unit, "Inch");
    EXPECT_EQ(cell(1, 2), "W=20.0 | H=12.0 | L=48.0");
    pick(app->unit_combo, "mm");
    EXPECT_EQ(cell(1, 2), "W=500.0 | H=300.0 | L=1200.0");
    EXPECT_EQ(cell(1, 3), "1.920");
}

struct Keystrokes {
    const char* field;
    const char* typed;
    const char* result;
    bool pasted;  // inserted at once, as a paste does, rather than key by key
};

// The validator judges the text that would result from each change. Typed keys are judged one at a
// time: a refused key is dropped and the rest go on, so "1.2.3" loses its second dot and ends as
// "1.23", and "1e5" ends as "15". An Angle stops at 90, so "91" keeps only its "9" and "90.5" only
// "90.".
TEST_F(MainWindow, ValidatorsRefuseKeystrokesThatMakeNoNumber) {
    open();
    // An Elbow has both a Width and an Angle field, so one form serves all the cases.
    pick(app->type_combo, "Elbow");
    const Keystrokes cases[] = {
        {"Angle", "91", "9", false},   {"Angle", "90.", "90.", false},    {"Angle", "90.5", "90.", false},
        {"Angle", "-", "", false},     {"Angle", ".", ".", false},        {"Width", "-5", "5", false},
        {"Width", "1,5", "15", false}, {"Width", "1.2.3", "1.23", false}, {"Width", ".5", ".5", false},
        {"Width", "1e5", "15", false}, {"Width", "inf", "inf", true},     {"Angle", "inf", "", true},
        {"Width", "nan", "", true},    {"Width", "-0", "-0", true},       {"Width", "1_000", "1_000", true},
        {"Width", "٣٠", "٣٠", true},
    };
    for (const Keystrokes& k : cases) {
        QLineEdit* e = field(k.field);
        // Each case must start from an empty field, since leftover text would become part of what
        // the validator judges.
        e->clear();
        if (k.pasted) {
            // insert() has the whole text validated in one go and takes all of it or nothing. That
            // is how "-0" gets into Width although a "-" typed on its own is refused there.
            e->insert(QString::fromUtf8(k.typed));
        } else {
            QTest::keyClicks(e, QString::fromUtf8(k.typed));
        }
        EXPECT_EQ(e->text(), QString::fromUtf8(k.result)) << k.field << " typed " << k.typed;
    }
}

// A lone dot passes the validator, since it may be the start of ".5", so the commit has to catch
// it. Nothing is stored: not even a group header appears.
TEST_F(MainWindow, LoneDotRefusesTheCommitWithAMessage) {
    open();
    commit({".", "300", "1200"});
    EXPECT_EQ(row_count(), 0);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].title, "Error");
    EXPECT_EQ(dialogs.boxes[0].text, "Please make sure all inputs are numbers.");
}

// Items are numbered in the order shown, not the order committed: the third commit joins the first
// group and becomes number 2, which pushes the second commit to number 3. Header rows have no
// number, and a tag of blanks only falls into "General".
TEST_F(MainWindow, GroupsFollowTheFirstAppearanceOfTheirTag) {
    open();
    set_tag("AHU-02");
    commit({"500", "300", "1200"});
    set_tag("AHU-01");
    commit({"400", "300", "1000"});
    set_tag("AHU-02");
    commit({"300", "300", "1000"});
    set_tag("   ");
    commit({"200", "200", "1000"});
    EXPECT_EQ(column(1),
              (std::vector<QString>{"Unit: AHU-02", "Straight Duct", "Straight Duct", "Unit: AHU-01",
                                    "Straight Duct", "Unit: General", "Straight Duct"}));
    EXPECT_EQ(column(0), (std::vector<QString>{"", "1", "2", "", "3", "", "4"}));
}

TEST_F(MainWindow, AnEmptiedTagShowsItsHintOnlyWithoutFocus) {
    open();
    app->tag_entry->clear();
    app->tag_entry->setFocus();
    EXPECT_TRUE(app->tag_entry->placeholderText().isEmpty());
    // Moving the focus to another widget is what brings the hint back. It is placeholder text
    // only, so the tag itself stays empty.
    app->project_name->setFocus();
    EXPECT_EQ(app->tag_entry->placeholderText(), "AHU-01");
    EXPECT_EQ(app->tag_entry->text(), "");
}

// Covers two different failures: the Straight Duct picture does not exist, while the Elbow file
// exists but can't be decoded. Each has its own label text and its own line on standard output.
TEST_F(MainWindow, MissingAndDamagedPicturesFallBack) {
    TempDir dir;
    std::filesystem::create_directories(dir / "images");
    write_file(dir / "images" / "Elbow.png", "not a picture");
    // Has to come before open(), because the window loads its icon and the first type's picture
    // while starting.
    set_resource_dir_for_tests(QString::fromStdString(dir.path().string()));
    // Capturing starts before open() since the message about the missing picture is printed during
    // start-up, and it ends only after the Elbow has been picked.
    testing::internal::CaptureStdout();
    open();
    EXPECT_EQ(app->image_label->text(), "Not Found:\nStraight Duct");
    pick(app->type_combo, "Elbow");
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Image not found at: " + (dir / "images" / "Straight Duct.png").string() + "\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Error loading image: "), std::string::npos) << out;
    EXPECT_EQ(app->image_label->text(), "Error loading image");
    // No logo.ico there either: the default icon, and nothing said about it.
    EXPECT_TRUE(app->windowIcon().availableSizes().isEmpty());
    EXPECT_TRUE(dialogs.boxes.empty());
}

// The four fittings after "Round Duct": each form has its fields, an empty Angle is 90, the rows show
// the type's own figures, and a tee whose branch does not fit its side is refused with the reason.
TEST_F(MainWindow, TheFourFittingsAreEnteredInTheForm) {
    open();
    struct Case {
        QString type;
        QStringList labels;
        std::vector<QString> typed;
        std::vector<QString> row;  // Type, Dimensions, Area, Gauge, Thk, Net
    };
    // Some areas can be checked by hand. Round Elbow: the centre-line radius is 150 + 300 / 2 =
    // 300, so π x 0.3 x (π / 2 x 0.3) = 0.444. Round Reducer: the slant is √(0.4² + 0.1²) = 0.412,
    // so π x (0.25 + 0.15) x 0.412 = 0.518. Tee: main run 1.92 plus branch 2 x (0.4 + 0.25) x 0.6
    // = 0.78, less the 0.4 x 0.25 = 0.10 opening, gives 2.600.
    const std::vector<Case> cases = {
        {"Square to Round",
         {"Width (mm)@0,0", "Height (mm)@0,1", "Diameter (mm)@0,2", "Length (mm)@1,0"},
         {"500", "400", "300", "600"},
         {"Square to Round", "W=500.0 | H=400.0 | Diameter=300.0 | L=600.0", "0.835", "24", "0.7", "4.71"}},
        {"Round Elbow",
         {"Diameter (mm)@0,0", "Radius (mm)@0,1", "Angle (mm)@0,2"},
         {"300", "150", ""},
         {"Round Elbow", "Diameter=300.0 | R=150.0 | Angle=90.0", "0.444", "26", "0.5", "1.96"}},
        {"Round Reducer",
         {"D1 (mm)@0,0", "D2 (mm)@0,1", "Length (mm)@0,2"},
         {"500", "300", "400"},
         {"Round Reducer", "D1=500.0 | D2=300.0 | L=400.0", "0.518", "24", "0.7", "2.92"}},
        {"Tee",
         {"Width (mm)@0,0", "Height (mm)@0,1", "Length (mm)@0,2", "W2 (mm)@1,0", "H2 (mm)@1,1",
          "L2 (mm)@1,2"},
         {"500", "300", "1200", "400", "250", "600"},
         {"Tee", "W=500.0 | H=300.0 | L=1200.0 | W2=400.0 | H2=250.0 | L2=600.0", "2.600", "24", "0.7",
          "14.66"}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.type.toStdString());
        pick(app->type_combo, c.type);
        EXPECT_EQ(form_labels(*app), c.labels);
        EXPECT_EQ(app->image_label->accessibleName(), c.type + " picture");
        EXPECT_FALSE(app->image_label->pixmap().isNull());
        commit(c.typed);
        const int row = static_cast<int>(i) + 1;  // under the one group's header
        ASSERT_EQ(row_count(), row + 1);
        std::vector<QString> shown;
        // Columns 1 to 6 match the six strings in Case::row; the item number and the gross weight
        // are left out.
        for (int col = 1; col <= 6; ++col) {
            shown.push_back(cell(row, col));
        }
        EXPECT_EQ(shown, c.row);
    }
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_TRUE(app->unknown_types_lbl->isHidden());

    // The form still shows the Tee from the last case. W2 is only half a millimetre over the
    // Length of 400, and the table stays at five rows: one header and four items.
    commit({"500", "300", "400", "400.5", "300", "600"});
    EXPECT_EQ(row_count(), 5);
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].title, "Error");
    EXPECT_EQ(dialogs.boxes[0].text,
              "The branch does not fit the side of the main run it is cut from: W2 (400.5) is more than "
              "Length (400). W2 may be at most Length.");
    // Clears the recorded error so that the check for no dialogs below speaks only of the next
    // commit.
    dialogs.reset();
    commit({"500", "300", "400", "400", "300", "600"});  // as large as its side: it fits
    EXPECT_EQ(row_count(), 6);
    EXPECT_TRUE(dialogs.boxes.empty());
}

// Items of a type this version does not know load, priced at 0; the window says which, over the table
// and on the rows themselves, until they are gone.
TEST_F(MainWindow, RowsOfAnUnknownTypeAreShownAsPricedAtZero) {
    TempDir dir;
    write_file(dir / "later.sarvik",
               R"({"rows": {"a": {"type": "End Cap", "vals": {"Width": 500, "Height": 300}}, )"
               R"("b": {"type": "Flex Duct", "vals": {"Diameter": 200, "Length": 3000}, "tag": "AHU-02"}, )"
               R"("c": {"type": "Chimney", "vals": {"Width": 400}}}})");
    open();
    ASSERT_TRUE(app->load_project_from_path(QString::fromStdString((dir / "later.sarvik").string()), false));
    settle();
    EXPECT_FALSE(app->unknown_types_lbl->isHidden());
    EXPECT_EQ(app->unknown_types_lbl->text(),
              "2 items are of a type this version does not know and are "
              "priced at 0: #2 \"Chimney\" and #3 \"Flex Duct\"");
    // Rows: the "General" group (End Cap, Chimney), then "AHU-02" (Flex Duct).
    ASSERT_EQ(row_count(), 5);
    EXPECT_EQ(column(1),
              (std::vector<QString>{"Unit: General", "End Cap", "Chimney", "Unit: AHU-02", "Flex Duct"}));
    auto colour = [this](int row) {
        return app->tree_model->index(row, 1).data(Qt::ForegroundRole).value<QBrush>().color();
    };
    EXPECT_EQ(colour(1), QColor(Qt::white));
    EXPECT_EQ(colour(2), QColor(kUnknownTypeColour));
    EXPECT_EQ(colour(4), QColor(kUnknownTypeColour));
    EXPECT_EQ(cell(4, 3), "0.000");
    // The tip opens with the cell's own value, then the notice, then the item's description.
    QString tip = app->tree_model->index(4, 3).data(Qt::ToolTipRole).toString();
    EXPECT_TRUE(
        tip.startsWith("0.000\n\n\"Flex Duct\" is a type this version does not know: this item is "
                       "priced at 0.\n\nItem 3: Flex Duct"))
        << tip.toStdString();
    EXPECT_FALSE(app->tree_model->index(1, 3).data(Qt::ToolTipRole).toString().contains("does not know"));

    // Deleting one renames the rest; deleting the last hides the notice.
    click_row(2);
    app->delete_btn->click();
    settle();
    EXPECT_EQ(app->unknown_types_lbl->text(),
              "1 item is of a type this version does not know and is priced at 0: #2 \"Flex Duct\"");
    // The answer is put in place before the click, ready for the question that clearing the table
    // asks.
    dialogs.answers = {true};
    app->clear_table_btn->click();
    settle();
    EXPECT_TRUE(app->unknown_types_lbl->isHidden());
}

// Damages the loaded gauge schedule in memory to make pricing fail, first on a change of class and
// then on a commit. In both cases the table and the stored items must stay as they were.
TEST_F(MainWindow, ASchedulePricingFailureKeepsTheTableAndSaysSo) {
    open();
    commit({"500", "300", "1200"});
    std::vector<QString> before = column(7);
    // Erased only after the first commit has been priced under Low Pressure, whose entry at index
    // 0 is still there.
    GAUGE_DATA.as_object().erase(GAUGE_DATA.as_object().begin() + 1);  // drop "Medium Pressure"
    pick(app->pressure_combo, "Medium Pressure");
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_EQ(dialogs.boxes[0].title, "Error");
    EXPECT_EQ(dialogs.boxes[0].text,
              "Failed to update the table: the gauge schedule has no \"Medium Pressure\" class");
    EXPECT_EQ(column(7), before);
    EXPECT_EQ(app->pressure_combo->currentText(), "Low Pressure");  // the class the table is priced in
    // A commit that cannot be priced is not kept either.
    GAUGE_DATA.as_object().erase(GAUGE_DATA.as_object().begin());  // and "Low Pressure"
    dialogs.reset();
    commit({"400", "300", "1000"});
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    // Checks the storage as well as the table, since an item kept there unpriced would turn up at
    // a later rebuild.
    EXPECT_EQ(app->row_data_storage.size(), 1u);
    EXPECT_EQ(column(7), before);
}

}  // namespace
}  // namespace sarvik::test

namespace sarvik::test {
namespace {

TEST_F(MainWindow, FollowsTheSystemWhenItsModeChanges) {
    open();
    // The variable is set before the event because the window picks up the new mode while handling
    // it. sendEvent() delivers at once and does not take ownership, so the event can live on the
    // stack.
    auto switch_to = [this](const char* mode) {
        qputenv("SARVIK_THEME", mode);
        QEvent change(QEvent::ThemeChange);
        QCoreApplication::sendEvent(app.get(), &change);
        settle();
    };
    switch_to("light");
    EXPECT_FALSE(dark_mode_active());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor("#ebebeb"));
    // The summary frame has its own fixed colour, which a change of mode must leave alone while
    // the palette follows.
    EXPECT_TRUE(app->summary_frame->styleSheet().contains("#2c3e50"));  // fixed colours stay
    switch_to("dark");
    EXPECT_TRUE(dark_mode_active());
    EXPECT_EQ(QApplication::palette().color(QPalette::Window), QColor("#242424"));
}

}  // namespace
}  // namespace sarvik::test
