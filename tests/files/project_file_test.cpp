/*
 * Checks how a job (row records, gauge schedule, settings and optional rates) turns into project
 * JSON and back. Tests build a RowStore, write it with project_text or save_project_file, read it
 * with read_project_text or load_project_file, and compare stores, bytes or the table that
 * price_job makes from the loaded parts. The strictest measure is byte equality, so number form,
 * member order and unknown members have to survive a load. Several tests send the same text
 * through more than one path, from memory, from a file read in pieces and through the value tree,
 * and demand the same records or the same error text.
 */
#include "files/project_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "common/json.h"
#include "files/bounded_read.h"
#include "support/temp_dir.h"
#include "takeoff/commit.h"
#include "takeoff/records.h"

namespace sarvik {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;
using test::write_file;

// Taken from the path the compiler saw for this source, so the tests find their data from whatever
// folder they are run in, provided the source tree is still at that path at run time.
const fs::path kFixtures = fs::path(__FILE__).parent_path() / "fixtures";

// Sorted because directory_iterator gives entries in no specified order, while the caller compares
// against a fixed list. The one caller is compiled out on Windows, hence maybe_unused.
[[maybe_unused]] std::vector<std::string> folder_entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
        names.push_back(e.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

// Pins the layout as one literal: member order, a space after each comma and colon, and the way
// numbers are written. Inch entries are stored in millimetres at 25 to the inch, not 25.4: 20, 12
// and 48 become 500.0, 300.0 and 1200.0, while input_unit still says Inch.
TEST(ProjectText, WindowRecordsAreWrittenInTheFileLayout) {
    RowStore store;
    store.put(
        "id_5d1c2b3a-4e5f-4a6b-8c7d-9e0f1a2b3c4d",
        committed("Straight Duct", "Inch", "AHU-01", {{"Width", "20"}, {"Height", "12"}, {"Length", "48"}}));
    // Covers two special forms at once: a blank dimension is stored as 0.0, and a record whose tag
    // is reset is written with no "tag" member at all, rather than with an empty one.
    RowRecord duplicate = committed("End Cap", "mm", "x", {{"Width", ""}, {"Height", "0.5"}});
    duplicate.tag.reset();
    store.put("id_0", duplicate);
    // The four settings are given in the order project name, pressure class, unit, wastage. The
    // blank name and wastage must come out as empty strings and not as the defaults a load uses
    // for missing members.
    std::string text = project_text(store, default_gauge_schedule(), {"", "Low Pressure", "mm", ""});
    EXPECT_EQ(
        text,
        R"({"rows": {"id_5d1c2b3a-4e5f-4a6b-8c7d-9e0f1a2b3c4d": {"type": "Straight Duct", "vals": )"
        R"({"Width": 500.0, "Height": 300.0, "Length": 1200.0}, "input_unit": "Inch", "tag": "AHU-01"}, )"
        R"("id_0": {"type": "End Cap", "vals": {"Width": 0.0, "Height": 0.5}, "input_unit": "mm"}}, )"
        R"("schedule": {"Low Pressure": [[0, 457, "26", 0.5, 4.42], [458, 915, "24", 0.7, 5.64], )"
        R"([916, 1219, "22", 0.8, 6.86], [1220, 1372, "20", 1.0, 8.08], [1373, 3048, "18", 1.3, 10.52], )"
        R"([3049, 9999, "16", 1.6, 12.96]], "Medium Pressure": [[0, 199, "26", 0.5, 4.42], )"
        R"([200, 762, "24", 0.7, 5.64], [763, 1067, "22", 0.8, 6.86], [1068, 1219, "20", 1.0, 8.08], )"
        R"([1220, 3048, "18", 1.3, 10.52], [3049, 9999, "16", 1.6, 12.96]], "High Pressure": )"
        R"([[0, 199, "26", 0.5, 4.42], [200, 762, "24", 0.7, 5.64], [763, 915, "22", 0.8, 6.86], )"
        R"([916, 1067, "20", 1.0, 8.08], [1068, 3048, "18", 1.3, 10.52], [3049, 9999, "16", 1.6, 12.96]]}, )"
        R"("settings": {"project_name": "", "pressure": "Low Pressure", "unit": "mm", "wastage": ""}})");
}

// Equality is checked at three levels: the loaded parts equal the saved ones, the table priced
// from them equals one built from the original parts, and a second save gives the same bytes. The
// last level catches a loss of form, such as 500.0 turning into 500, that comparing numeric values
// alone could miss.
TEST(ProjectFile, SaveThenLoadRestoresTheJobAndSavesTheSameBytes) {
    RowStore store;
    store.put(
        make_row_id(),
        committed(
            "Elbow", "Inch", "AHU-02",
            {{"Width", "20"}, {"Height", "12"}, {"Radius", "6"}, {"Angle", "45"}, {"Vanes (Qty)", "2"}}));
    store.put(make_row_id(),
              committed("Round Duct", "mm", "Küche Ø-Süd 🏭", {{"Diameter", "1219"}, {"Length", "1000"}}));
    // A full copy of the elbow under a new id, differing from it just in the missing tag, so the
    // table has to tell the two apart by tag alone.
    RowRecord copy = store.entries()[0].second;
    copy.tag.reset();
    store.put(make_row_id(), copy);
    // The values are picked for how they print: 1e-7 and 1e20 need an exponent, 0.1 has no exact
    // binary form, and the blank L2 becomes 0.0.
    store.put(make_row_id(), committed("Split Bend", "mm", "AHU-02",
                                       {{"W1", "600"},
                                        {"H1", "400"},
                                        {"L1", "0.1"},
                                        {"W2", "1e-7"},
                                        {"H2", "1e20"},
                                        {"L2", ""},
                                        {"W3", "3"},
                                        {"H3", "4"},
                                        {"L3", "5"}}));
    // The default bounds are integers, written as 0 and 457. The replaced row holds 0.0 and 205.5,
    // so the file must show "0.0" and keep the two number forms apart.
    GaugeSchedule schedule = default_gauge_schedule();
    // A row changed in the schedule editor holds floating bounds.
    schedule.find("Medium Pressure")->as_array()[0] =
        Value(Value::Array{Value(0.0), Value(205.5), Value("26"), Value(0.55), Value(4.5)});
    // The spaces around 12.5 are deliberate: wastage is kept as the text that was typed, so they
    // must come back from the file, and the table must still be built from it.
    JobSettings settings{"Tower B – Level 3 «Ост»", "Medium Pressure", "Inch", " 12.5 "};

    TempDir dir;
    fs::path path = dir / "job.sarvik";
    ASSERT_TRUE(save_project_file(path, store, schedule, settings).ok());
    std::string saved = read_file(path);
    // The file is one line, with no line break even at its end. Together with the ASCII check
    // below, this means its bytes do not depend on a platform's line endings or encoding.
    EXPECT_EQ(saved.find_first_of("\n\r"), std::string::npos);
    for (unsigned char c : saved) {
        ASSERT_LT(c, 0x80) << "the file must be plain ASCII";
    }
    // In a raw string the backslashes are literal, so this looks for the escapes themselves. The
    // factory sign U+1F3ED lies beyond 16 bits and needs a surrogate pair: 0x1F3ED - 0x10000 =
    // 0xF3ED, whose upper ten bits give d83c and lower ten dfed.
    EXPECT_NE(saved.find(R"("K\u00fcche \u00d8-S\u00fcd \ud83c\udfed")"), std::string::npos);
    EXPECT_NE(saved.find(R"([0.0, 205.5, "26", 0.55, 4.5])"), std::string::npos);
    // Exponents carry a sign and at least two digits, as Python writes floats: 1e-7 becomes 1e-07
    // and 1e20 becomes 1e+20.
    EXPECT_NE(saved.find(R"("W2": 1e-07, "H2": 1e+20, "L2": 0.0)"), std::string::npos);

    auto loaded = load_project_file(path, default_gauge_schedule());
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(loaded->store, store);
    EXPECT_EQ(loaded->schedule, schedule);
    EXPECT_EQ(loaded->settings, settings);
    auto table = price_job(loaded->store, loaded->schedule, loaded->settings);
    ASSERT_TRUE(table.ok()) << table.error();
    // Built from the parts that were never on disk, with the class, unit and wastage passed one by
    // one. The comparison therefore also shows that price_job takes these three from the loaded
    // settings.
    auto expected_table = build_results_table(store, schedule, "Medium Pressure", "Inch", " 12.5 ");
    ASSERT_TRUE(expected_table.ok());
    EXPECT_EQ(table->rows, expected_table->rows);
    EXPECT_EQ(table->dims_heading, "Dimensions (Inch)");
    // The duplicate without a tag sits in "General", after the groups of the tags it follows.
    ASSERT_EQ(table->rows.size(), 7u);
    EXPECT_EQ(table->rows[0].cells[1], "Unit: AHU-02");
    EXPECT_EQ(table->rows[3].cells[1], "Unit: Küche Ø-Süd 🏭");
    EXPECT_EQ(table->rows[5].cells[1], "Unit: General");

    fs::path again = dir / "again.sarvik";
    ASSERT_TRUE(save_project_file(again, loaded->store, loaded->schedule, loaded->settings).ok());
    EXPECT_EQ(read_file(again), saved);
}

// Every type of the catalogue, the four fittings after the round duct included, entered as the form
// enters them, saves, loads and saves again to the same bytes.
TEST(ProjectFile, AJobOfEveryTypeSavesLoadsAndResavesByteForByte) {
    // Each list holds what is typed for one type, in the order of that type's fields in the
    // catalogue, with an empty string for a field left blank.
    const std::vector<std::pair<std::string_view, std::vector<std::string>>> typed = {
        {"Straight Duct", {"500", "300", "1200"}},
        {"Elbow", {"500", "300", "150", "", "2"}},
        {"Offset", {"400", "200", "300", "500"}},
        {"Reducer", {"500", "300", "1200"}},
        {"Split Bend", {"600", "400", "500", "400", "400", "300", "300", "400", "300"}},
        {"End Cap", {"500", "300"}},
        {"Round Duct", {"300", "1000"}},
        {"Square to Round", {"500", "400", "300", "600"}},
        {"Round Elbow", {"12", "6", ""}},
        {"Round Reducer", {"500", "300.5", "0"}},
        {"Tee", {"500", "300", "1200", "400", "300", "0.25"}},
    };
    // Makes the test fail when the catalogue gains a type that has no entry here, so a new type
    // cannot slip past the round trip.
    ASSERT_EQ(typed.size(), DUCT_TYPES.size());
    RowStore store;
    for (std::size_t i = 0; i < typed.size(); ++i) {
        const DuctType* type = find_duct_type(typed[i].first);
        ASSERT_NE(type, nullptr) << typed[i].first;
        std::vector<FormField> fields;
        // Field names come from the catalogue and values from the list above by the same index f,
        // so a list needs at least as many values as its type has fields.
        for (std::size_t f = 0; f < type->fields.size(); ++f) {
            fields.push_back({std::string(type->fields[f]), typed[i].second[f]});
        }
        // One type is entered in inches to bring unit conversion into the round trip. Alternating
        // the tags by index gives two groups in the priced table.
        store.put(make_row_id(), committed(type->name, typed[i].first == "Round Elbow" ? "Inch" : "mm",
                                           i % 2 == 0 ? "AHU-01" : "AHU-02", fields));
    }
    JobSettings settings{"All types", "High Pressure", "mm", "12"};
    TempDir dir;
    ASSERT_TRUE(save_project_file(dir / "all.sarvik", store, default_gauge_schedule(), settings).ok());
    std::string saved = read_file(dir / "all.sarvik");
    // 12 and 6 inches are stored as 300.0 and 150.0. The angle was left blank and is stored as
    // 90.0, unlike a blank width, which becomes 0.0. The angle is in degrees, so the inch factor
    // does not touch it.
    EXPECT_NE(
        saved.find(R"("type": "Round Elbow", "vals": {"Diameter": 300.0, "Radius": 150.0, "Angle": 90.0}, )"
                   R"("input_unit": "Inch")"),
        std::string::npos);
    EXPECT_NE(saved.find(R"("type": "Tee", "vals": {"Width": 500.0, "Height": 300.0, "Length": 1200.0, )"
                         R"("W2": 400.0, "H2": 300.0, "L2": 0.25})"),
              std::string::npos);
    auto loaded = load_project_file(dir / "all.sarvik", default_gauge_schedule());
    ASSERT_TRUE(loaded.ok()) << loaded.error();
    EXPECT_EQ(loaded->store, store);
    ASSERT_TRUE(
        save_project_file(dir / "again.sarvik", loaded->store, loaded->schedule, loaded->settings).ok());
    EXPECT_EQ(read_file(dir / "again.sarvik"), saved);
    // Every record is priced by its own entry: none is left at area 0.
    auto table = price_job(loaded->store, loaded->schedule, loaded->settings);
    ASSERT_TRUE(table.ok()) << table.error();
    // The rows include the group headings, whose cell 3 is the area subtotal of the group, so
    // these must be above zero as well.
    for (const TableRow& row : table->rows) {
        EXPECT_NE(row.cells[3], "0.000") << row.cells[1];
    }
}

// A file of an earlier version, which knows none of the four fittings, loads and saves unchanged.
TEST(ProjectFile, TheExampleJobOfTheSevenTypesResavesUnchanged) {
    // The fixtures sit in tests/files/fixtures, so three steps up is the root of the source tree,
    // where the examples folder lies.
    std::string original = read_file(kFixtures.parent_path().parent_path().parent_path() / "examples" /
                                     "riverside-clinic.sarvik");
    auto job = read_project_text(original, default_gauge_schedule());
    ASSERT_TRUE(job.ok()) << job.error();
    // Goes from text to job to text without touching the disk. A default that is filled in, a
    // reordered member or a changed number form would show as a difference.
    EXPECT_EQ(project_text(job->store, job->schedule, job->settings), original);
}

// The fixture departs from the program's own layout in several ways: reordered members, an unknown
// member, integers without a decimal point, negative zero and infinity. The byte comparison shows
// that all is kept, and the checks after it show where in the record each detail is remembered.
TEST(ProjectFile, AFileIsWrittenBackInTheFormItWasRead) {
    std::string original = read_file(kFixtures / "kept_as_read.sarvik");
    auto job = read_project_text(original, default_gauge_schedule());
    ASSERT_TRUE(job.ok()) << job.error();
    EXPECT_EQ(project_text(job->store, job->schedule, job->settings), original);

    const auto& entries = job->store.entries();
    ASSERT_EQ(entries.size(), 4u);
    const RowRecord& first = entries[0].second;
    EXPECT_EQ(entries[0].first, "id_3b4f9c1e-2d7a-4e88-9f10-5a6b7c8d9e01");
    // The order is remembered because it differs from the usual one. The elbow below has the usual
    // order and keeps an empty list, so an empty list means the standard order, not a record
    // without members.
    EXPECT_EQ(first.member_order(), (std::vector<std::string>{"tag", "type", "vals", "note", "input_unit"}));
    // The last field of Dimension tells the number form: true for an integer in the text, written
    // back as 500, and false for a number with a fraction part, written as 500.0. The vanes
    // checked below are 2.0 and so carry false.
    EXPECT_EQ(first.vals[0], (Dimension{"Width", 500.0, true}));
    ASSERT_EQ(first.extra().size(), 1u);
    EXPECT_EQ(first.extra()[0].value, Value("from the old sheet"));
    const RowRecord& elbow = entries[1].second;
    EXPECT_TRUE(elbow.member_order().empty());
    EXPECT_EQ(elbow.tag, "Århus-Øst 🏭");
    EXPECT_EQ(elbow.vals[3], (Dimension{"Angle", 45.0, true}));
    EXPECT_EQ(elbow.vals[4], (Dimension{"Vanes (Qty)", 2.0, false}));
    EXPECT_FALSE(entries[2].second.tag.has_value());
    // The sign bit is tested directly because -0.0 compares equal to 0.0, so a plain comparison
    // would not notice a lost sign.
    EXPECT_TRUE(std::signbit(entries[2].second.vals[1].value));
    EXPECT_TRUE(std::isinf(entries[3].second.vals[0].value));
    EXPECT_EQ(job->settings, (JobSettings{"Tower B – Level 3", "Low Pressure", "Inch", "12.5"}));

    // The table follows the loaded unit, wastage and the file's own schedule (whose "High Pressure"
    // class is broken but not in use).
    auto table = price_job(job->store, job->schedule, job->settings);
    ASSERT_TRUE(table.ok()) << table.error();
    const auto& rows = table->rows;
    ASSERT_EQ(rows.size(), 7u);
    // The heading row carries the subtotals of its group, which here is one duct. Its area is 2 x
    // (0.5 + 0.3) x 1.2 = 1.920, and the loaded wastage of 12.5 per cent turns 10.83 into 12.18.
    EXPECT_EQ(rows[0].cells, (std::array<std::string, 8>{"", "Unit: AHU-02", "SUBTOTALS >>", "1.920", "", "",
                                                         "10.83", "12.18"}));
    EXPECT_EQ(rows[1].cells, (std::array<std::string, 8>{"1", "Straight Duct", "W=20.0 | H=12.0 | L=48.0",
                                                         "1.920", "24", "0.7", "10.83", "12.18"}));
    // Showing inches divides lengths by 25, so 150 mm is R=6.0, but the angle and the number of
    // vanes are not lengths and stay 45.0 and 2.0.
    EXPECT_EQ(rows[3].cells[2], "W=16.0 | H=10.02 | R=6.0 | Angle=45.0 | Vanes=2.0");
    EXPECT_EQ(rows[4].cells[1], "Unit: General");
    // 48.76 inches is 1219 mm, the upper bound of the gauge 22 row in the default Low Pressure
    // table, and gauge 22 is expected here too. The negative zero length keeps its sign even in
    // the displayed text.
    EXPECT_EQ(rows[5].cells[2], "Ø 48.76 | L=-0.0");
    EXPECT_EQ(rows[5].cells[4], "22");
}

// The remembered order names note, vals and input_unit. The record has no input unit, so that name
// is skipped instead of written empty. Type and tag, which the order lacks, come next in their
// usual order, and the extra member "other" ends the object.
TEST(ProjectText, MembersTheRememberedOrderLacksFollowInWindowOrder) {
    RowRecord r;
    r.type = "End Cap";
    r.vals = {{"Width", 500, true}, {"Height", 0.25, false}};
    r.tag = "T";
    r.mutable_extra() = {{"note", Value("n")}, {"other", Value(Value::Array{})}};
    r.mutable_member_order() = {"note", "vals", "input_unit"};
    EXPECT_EQ(
        write_json(record_to_value(r)),
        R"({"note": "n", "vals": {"Width": 500, "Height": 0.25}, "type": "End Cap", "tag": "T", "other": []})");
}

// Tells three situations apart: an absent member takes its default, a member given as an empty
// string stays empty, and an unknown member such as "other" does no harm.
TEST(ProjectFile, MissingPartsTakeTheirDefaults) {
    // One row is removed so that this schedule differs from the built-in one. A load that fell
    // back to the built-in table instead of the schedule it was handed would then fail the
    // comparison.
    GaugeSchedule current = default_gauge_schedule();
    current.find("Low Pressure")->as_array().pop_back();
    struct Case {
        std::string_view text;
        JobSettings settings;
        bool keeps_current_schedule;
    };
    for (const Case& c : {
             Case{"{}", {"New Project", "Low Pressure", "mm", "10"}, true},
             Case{R"({"settings": {}})", {"New Project", "Low Pressure", "mm", "10"}, true},
             Case{R"({"settings": {"project_name": "", "wastage": ""}})",
                  {"", "Low Pressure", "mm", ""},
                  true},
             Case{R"({"settings": {"unit": "Inch", "pressure": "High Pressure", "other": 1}})",
                  {"New Project", "High Pressure", "Inch", "10"},
                  true},
             Case{R"({"rows": {}, "schedule": {"Low Pressure": []}})",
                  {"New Project", "Low Pressure", "mm", "10"},
                  false},
         }) {
        auto job = read_project_text(c.text, current);
        ASSERT_TRUE(job.ok()) << c.text << ": " << job.error();
        EXPECT_EQ(job->settings, c.settings) << c.text;
        EXPECT_TRUE(job->store.empty());
        auto table = price_job(job->store, job->schedule, job->settings);
        ASSERT_TRUE(table.ok()) << table.error();
        EXPECT_TRUE(table->rows.empty());
        EXPECT_TRUE(table->dims_heading.empty());
        // Tests both directions: without a "schedule" member the caller's schedule is kept, and
        // with one it is replaced as a whole. The last case gives an empty Low Pressure class,
        // which still loads and prices because there are no records to look up.
        EXPECT_EQ(job->schedule == current, c.keeps_current_schedule) << c.text;
    }
}

// A record with no more than the required members "type" and "vals", for cases where the fault
// lies elsewhere in the file.
constexpr std::string_view kEndCap = R"({"type": "End Cap", "vals": {"Width": 500.0, "Height": 300.0}})";

// Wraps a record as {"rows": {"id_a": record}rest}. The rest follows the closing brace of "rows"
// directly, so it has to start with a comma, as in ', "settings": {...}'.
std::string with_record(std::string_view record, std::string_view rest = "") {
    return R"({"rows": {"id_a": )" + std::string(record) + "}" + std::string(rest) + "}";
}

// Fixes the full wording of each refusal, including the row id, the field and the offending value
// in the form the file had it: -300.0 is quoted with its decimal point and -500 without. Where a
// record has two bad values, Height and Length, the first one is named.
TEST(ProjectFile, WhatCannotBeAProjectIsRefusedByName) {
    struct Case {
        // An owning string, since with_record returns a temporary that a view in this list would
        // outlive. The expected errors are literals, so a view is enough for them.
        std::string text;
        std::string_view error;
    };
    // The second row lacks its last value. Rows are counted from 1 in the message, so this one is
    // reported as row 2.
    const std::string four_values =
        R"(, "schedule": {"Low Pressure": [[0, 457, "26", 0.5, 4.42], [458, 915, "24", 0.7]]})";
    for (
        const Case& c : {
            // Offsets count bytes from 0. The wrapper puts 18 bytes before the record, and 38 more
            // lead up to the value of "Width", so Infe80 is refused at 56. NaN is read whole from
            // 56 to 58, and the stray point after it is refused at 59. In the tee with nothing but
            // H2, the absent Height counts as 0, so even 0.5 is too large.
            Case{"[]",
                 R"(the file holds a list, not a project (an object of "rows", "schedule" and "settings"))"},
            Case{"null",
                 R"(the file holds null, not a project (an object of "rows", "schedule" and "settings"))"},
            Case{R"({"rows": []})", R"("rows" is a list, not an object of records)"},
            Case{R"({"settings": "Low Pressure"})", R"("settings" is text, not an object)"},
            Case{R"({"settings": {"wastage": true}})", R"(the setting "wastage" is true or false, not text)"},
            // Values the dimension form refuses are refused at the load, by row and field.
            Case{with_record(R"({"type": "End Cap", "vals": {"Width": -500, "Height": 300}})"),
                 R"(row "id_a": "Width" in "vals" is -500, a negative value the dimension form refuses)"},
            Case{with_record(
                     R"({"type": "Straight Duct", "vals": {"Width": 500, "Height": -300.0, "Length": -1})"
                     R"(})"),
                 R"(row "id_a": "Height" in "vals" is -300.0, a negative value the dimension form refuses)"},
            Case{with_record(R"({"type": "End Cap", "vals": {"Width": -1e-300, "Height": 300}})"),
                 R"(row "id_a": "Width" in "vals" is -1e-300, a negative value the dimension form refuses)"},
            Case{
                with_record(R"({"type": "End Cap", "vals": {"Width": -Infinity, "Height": 300}})"),
                R"(row "id_a": "Width" in "vals" is -Infinity, a negative value the dimension form refuses)"},
            Case{with_record(R"({"type": "End Cap", "vals": {"Width": 500, "Height": NaN}})"),
                 R"(row "id_a": "Height" in "vals" is NaN, not a number the dimension form accepts)"},
            Case{with_record(R"j({"type": "Elbow", "vals": {"Width": 500, "Height": 300, "Radius": 150, )j"
                             R"j("Angle": 720, "Vanes (Qty)": 0}})j"),
                 R"(row "id_a": "Angle" in "vals" is 720, outside the 0 to 90 degrees an angle can have)"},
            Case{with_record(R"({"type": "Elbow", "vals": {"Angle": 90.5}})"),
                 R"(row "id_a": "Angle" in "vals" is 90.5, outside the 0 to 90 degrees an angle can have)"},
            Case{
                with_record(R"({"type": "Elbow", "vals": {"Angle": Infinity}})"),
                R"(row "id_a": "Angle" in "vals" is Infinity, outside the 0 to 90 degrees an angle can have)"},
            Case{
                with_record(R"j({"type": "Elbow", "vals": {"Vanes (Qty)": -2}})j"),
                R"j(row "id_a": "Vanes (Qty)" in "vals" is -2, a negative value the dimension form refuses)j"},
            // So is a tee whose branch is larger than the side of the run it is cut from.
            Case{with_record(R"({"type": "Tee", "vals": {"Width": 500, "Height": 300, "Length": 500, )"
                             R"("W2": 600, "H2": 300, "L2": 200}})"),
                 R"(row "id_a": the branch does not fit the side of the main run it is cut from: W2 600 is )"
                 R"(more than Length 500)"},
            Case{with_record(R"({"type": "Tee", "vals": {"H2": 0.5}})"),
                 R"(row "id_a": the branch does not fit the side of the main run it is cut from: H2 0.5 is )"
                 R"(more than Height 0)"},
            Case{with_record(R"({"type": "End Cap", "vals": {"Width": Infe80, "Height": 300}})"),
                 "the file is not valid JSON at offset 56: a JSON value is expected here"},
            Case{with_record(R"({"type": "End Cap", "vals": {"Width": NaN.5, "Height": 300}})"),
                 "the file is not valid JSON at offset 59: a ',' or '}' is expected after the object member"},
            Case{R"({"settings": {"project_name": null}})",
                 R"(the setting "project_name" is null, not text)"},
            Case{R"({"schedule": [[0, 457, "26", 0.5, 4.42]]})",
                 R"("schedule" is a list, not a set of pressure classes)"},
            Case{with_record("[]"), R"(row "id_a" is a list, not a record)"},
            Case{with_record(R"({"vals": {}})"), R"(row "id_a" has no "type")"},
            Case{with_record(R"({"type": "End Cap"})"), R"(row "id_a" has no "vals")"},
            Case{with_record(R"({"type": 7, "vals": {}})"), R"(row "id_a": "type" is a number, not text)"},
            Case{with_record(R"({"type": "End Cap", "vals": "500 x 300"})"),
                 R"(row "id_a": "vals" is text, not an object of numbers)"},
            Case{with_record(R"({"type": "End Cap", "vals": [500, 300]})"),
                 R"(row "id_a": "vals" is a list, not an object of numbers)"},
            Case{with_record(R"({"type": "End Cap", "vals": {"Width": "500", "Height": 300}})"),
                 R"(row "id_a": "Width" in "vals" is text, not a number)"},
            Case{with_record(R"({"type": "End Cap", "vals": {"Width": 500, "Height": null}})"),
                 R"(row "id_a": "Height" in "vals" is null, not a number)"},
            Case{with_record(R"({"type": "End Cap", "vals": {}, "tag": null})"),
                 R"(row "id_a": "tag" is null, not text)"},
            Case{with_record(R"({"type": "End Cap", "vals": {}, "input_unit": 25})"),
                 R"(row "id_a": "input_unit" is a number, not text)"},
            Case{with_record(kEndCap, R"(, "schedule": {"Medium Pressure": []})"),
                 R"(the gauge schedule has no "Low Pressure" class)"},
            Case{
                with_record(kEndCap, R"(, "settings": {"pressure": "Ultra"})"),
                R"(the setting "pressure" is "Ultra", not "Low Pressure", "Medium Pressure" or "High Pressure")"},
            Case{
                R"({"settings": {"pressure": "Ultra"}})",
                R"(the setting "pressure" is "Ultra", not "Low Pressure", "Medium Pressure" or "High Pressure")"},
            Case{R"({"settings": {"unit": "cm"}})", R"(the setting "unit" is "cm", not "mm" or "Inch")"},
            Case{with_record(kEndCap, four_values), R"("Low Pressure" row 2 has 4 values instead of 5)"},
            Case{with_record(kEndCap, R"(, "schedule": {"Low Pressure": [["0", 457, "26", 0.5, 4.42]]})"),
                 R"j("Low Pressure" row 1: "From (mm)" is text, not a number)j"},
        }) {
        auto job = read_project_text(c.text, default_gauge_schedule());
        ASSERT_FALSE(job.ok()) << c.text;
        EXPECT_EQ(job.error(), c.error) << c.text;
    }
}

// Everything the form could have entered loads and is written back as it was read, integers digit for
// digit; numbers whose text a careless conversion misreads load as Python reads them.
TEST(ProjectFile, ValuesTheFormCouldEnterLoadAndAreWrittenBackAsRead) {
    struct Case {
        std::string vals;
        std::string written;  // the "vals" object as the resave writes it
    };
    // 9007199254740993 is 2^53 + 1, which a double cannot hold, and the 30-digit number exceeds 64
    // bits, so both need their digits kept. 100e307 is 1e309, above the double range, and becomes
    // Infinity. 2.4e-324 is less than half the smallest positive double, about 4.94e-324, and
    // becomes 0.0. Angles of 0 and 90 are the limits and both count as inside.
    for (const Case& c : {
             Case{R"({"Width": 0, "Height": -0.0})", R"({"Width": 0, "Height": -0.0})"},
             Case{R"({"Width": Infinity, "Height": 1e308})", R"({"Width": Infinity, "Height": 1e+308})"},
             Case{R"({"Width": 9007199254740993, "Height": 9223372036854775807})",
                  R"({"Width": 9007199254740993, "Height": 9223372036854775807})"},
             Case{R"({"Width": 123456789012345678901234567890, "Height": 1})",
                  R"({"Width": 123456789012345678901234567890, "Height": 1})"},
             Case{R"({"Width": 1.0000000000000000001e-340, "Height": 300})",
                  R"({"Width": 0.0, "Height": 300})"},
             Case{R"({"Width": 100e307, "Height": 2.4e-324})", R"({"Width": Infinity, "Height": 0.0})"},
             Case{R"j({"Width": 500, "Height": 300, "Radius": 0, "Angle": 90, "Vanes (Qty)": 0})j",
                  R"j({"Width": 500, "Height": 300, "Radius": 0, "Angle": 90, "Vanes (Qty)": 0})j"},
             Case{R"({"Angle": 0.0})", R"({"Angle": 0.0})"},
             Case{R"({"Angle": -0.0})", R"({"Angle": -0.0})"},
         }) {
        const std::string text = with_record(
            R"({"type": "Elbow", "vals": )" + c.vals + "}",
            R"(, "settings": {"project_name": "P", "pressure": "Low Pressure", "unit": "mm", "wastage": "10"})");
        auto job = read_project_text(text, default_gauge_schedule());
        ASSERT_TRUE(job.ok()) << c.vals << ": " << job.error();
        std::string saved = project_text(job->store, job->schedule, job->settings);
        // Searches for the object after "vals", closing brace included, so an added or dropped
        // field would fail as well as a changed digit.
        EXPECT_NE(saved.find(R"("vals": )" + c.written), std::string::npos)
            << c.vals << " saved as " << saved;
        auto again = read_project_text(saved, default_gauge_schedule());
        ASSERT_TRUE(again.ok()) << again.error();
        EXPECT_EQ(again->store, job->store) << c.vals;
        EXPECT_EQ(project_text(again->store, again->schedule, again->settings), saved);
    }
    // The exact digits also reach the table's dimension text.
    auto big = read_project_text(with_record(R"({"type": "End Cap", "vals": {"Width": 9007199254740993}})"),
                                 default_gauge_schedule());
    ASSERT_TRUE(big.ok()) << big.error();
    EXPECT_EQ(raw_dimension_text(big->store.entries()[0].second), "9007199254740993");
}

// The setting is held as text, so a JSON number must be turned into one. Integers keep their
// digits at any length, 15.0 keeps its fraction, and Python's float form switches to an exponent
// below 0.0001 and from 1e16 upwards.
TEST(ProjectFile, ANumericWastageShowsAsPythonWritesTheNumber) {
    struct Case {
        std::string_view json;
        std::string_view shown;
    };
    for (const Case& c : {
             Case{"15", "15"},
             Case{"12.5", "12.5"},
             Case{"15.0", "15.0"},
             Case{"0.00001", "1e-05"},
             Case{"-3", "-3"},
             Case{"1e16", "1e+16"},
             Case{"123456789012345678901234567890", "123456789012345678901234567890"},
         }) {
        auto job = read_project_text(R"({"settings": {"wastage": )" + std::string(c.json) + "}}",
                                     default_gauge_schedule());
        ASSERT_TRUE(job.ok()) << c.json << ": " << job.error();
        EXPECT_EQ(job->settings.wastage, c.shown) << c.json;
    }
}

// 0x7f is within ASCII and JSON allows it unescaped, so neither the check for bytes below 0x80 nor
// a parser would notice it left raw. Tag and project name are both tested because they are written
// from different parts of the job.
TEST(ProjectFile, TheDeleteCharacterIsWrittenAsAnEscape) {
    RowStore store;
    RowRecord r;
    r.type = "End Cap";
    r.vals = {{"Width", 500, true}};
    r.tag = "AHU\x7f";
    store.put("id_a", r);
    std::string text = project_text(store, default_gauge_schedule(), {"Job\x7f", "Low Pressure", "mm", "10"});
    EXPECT_NE(text.find(R"("tag": "AHU\u007f")"), std::string::npos);
    EXPECT_NE(text.find(R"("project_name": "Job\u007f")"), std::string::npos);
    EXPECT_EQ(text.find('\x7f'), std::string::npos);
}

TEST(ProjectFile, ScheduleFaultsOutsideTheTableBuildStillLoad) {
    // The same kind of fault is used twice: it loads when there are no records and is refused at
    // the end of this test, where one end cap makes the class in use matter.
    const std::string four_values =
        R"(, "schedule": {"Low Pressure": [[0, 457, "26", 0.5, 4.42], [458, 915, "24", 0.7]]})";
    for (const std::string& text : {
             // No records: the class in use is never read.
             std::string(R"({"rows": {}, "schedule": {"Medium Pressure": []}})"),
             std::string(R"({"schedule": {"Low Pressure": [[0, 457, "26", 0.5]]}})"),
             // A fault in a class that is not in use.
             with_record(kEndCap, R"(, "schedule": {"Low Pressure": [[0, 9999, "26", 0.5, 4.42]], )"
                                  R"("High Pressure": [[0, 457, "26", 0.5]], "Medium Pressure": 3})"),
         }) {
        auto job = read_project_text(text, default_gauge_schedule());
        EXPECT_TRUE(job.ok()) << text << ": " << (job.ok() ? "" : job.error());
    }
    auto failing = read_project_text(with_record(kEndCap, four_values), default_gauge_schedule());
    EXPECT_FALSE(failing.ok());
}

// FIFOs and devices are POSIX objects.
#ifndef _WIN32
TEST(ProjectFile, UnreadableFilesAreRefusedWithTheReason) {
    struct Case {
        fs::path path;
        std::string error;
    };
    TempDir dir;
    // With no writer on the other end, a plain blocking open for reading would hang here, so this
    // case fails by stalling the test run if the kind of file is not checked in time.
    ASSERT_EQ(::mkfifo((dir / "job.sarvik").c_str(), 0600), 0);
    // Sparse: one byte beyond the limit costs no disk.
    write_file(dir / "huge.sarvik", "{}");
    // The limit itself is still allowed, so one byte more is the smallest size that must be
    // refused. The bytes added are a hole in the file and are not read for this message.
    fs::resize_file(dir / "huge.sarvik", kMaxProjectFileBytes + 1);
    for (const Case& c : {
             Case{kFixtures / "empty.sarvik", "the file is empty: it holds no JSON value"},
             Case{kFixtures / "byte_order_mark.sarvik",
                  "the file starts with a byte-order mark (EF BB BF at offset 0); UTF-8 without one is "
                  "expected"},
             Case{kFixtures / "latin1_tag.sarvik",
                  "the file is not UTF-8 text: invalid byte 0xe9 at offset 92"},
             Case{kFixtures / "not_json.sarvik",
                  "the file is not valid JSON at offset 0: a JSON value is expected here"},
             Case{dir / "missing.sarvik",
                  "cannot open " + (dir / "missing.sarvik").string() + ": No such file or directory"},
             Case{dir.path(), "cannot open " + dir.path().string() + ": it is a folder, not a project file"},
             // Neither blocks: a FIFO without a writer, a device without an end.
             Case{dir / "job.sarvik", "cannot open " + (dir / "job.sarvik").string() +
                                          ": it is a FIFO (named pipe), not a project file"},
             Case{"/dev/zero", "cannot open /dev/zero: it is a device, not a project file"},
             Case{dir / "huge.sarvik", (dir / "huge.sarvik").string() +
                                           " is too large to load: a project file holds at most 256 MiB"},
         }) {
        auto job = load_project_file(c.path, default_gauge_schedule());
        ASSERT_FALSE(job.ok()) << c.path;
        EXPECT_EQ(job.error(), c.error);
    }
}
#endif

// Shows that size alone changes nothing: the counts, the grouping and the size of the saved text
// have to match what the generator put in.
TEST(ProjectFile, LoadsALargeJob) {
    constexpr int kRecords = 200'000;
    // Each body closes its "vals" but leaves the record open and ends in a comma, so that the loop
    // can add the unit, the tag and the note and then close the record.
    static const std::array<std::string_view, 4> kBodies = {
        R"({"type": "Straight Duct", "vals": {"Width": 500.0, "Height": 300.0, "Length": 1200.0}, )",
        R"j({"type": "Elbow", "vals": {"Width": 400.0, "Height": 250.0, "Radius": 150.0, "Angle": 90.0, )j"
        R"j("Vanes (Qty)": 2.0}, )j",
        R"({"type": "Split Bend", "vals": {"W1": 600.0, "H1": 400.0, "L1": 500.0, "W2": 400.0, "H2": 400.0, )"
        R"("L2": 300.0, "W3": 300.0, "H3": 400.0, "L3": 300.0}, )",
        R"({"type": "Round Duct", "vals": {"Diameter": 1219.0, "Length": 1000.0}, )",
    };
    std::string text = R"({"rows": {)";
    text.reserve(52'000'000);
    // The four bodies and 37 tags have no common factor, so the pairings repeat after 148 records
    // and each tag group holds a mix of the four types. Fresh ids keep the records from replacing
    // one another.
    for (int i = 0; i < kRecords; ++i) {
        if (i != 0) {
            text += ", ";
        }
        text += "\"" + make_row_id() + "\": ";
        text += kBodies[i % kBodies.size()];
        text +=
            R"("input_unit": "mm", "tag": "AHU-)" + std::to_string(i % 37) +
            R"(", "note": "checked on site against drawing M-201 rev C, sheet 4 of 12, by the night shift"})";
    }
    text += R"(}, "settings": {"project_name": "Large", "pressure": "Low Pressure", "unit": "mm", )"
            R"("wastage": "15"}})";
    // Guards the test itself: if the bodies or the note were shortened, it would otherwise go on
    // passing with a file that is no longer large.
    ASSERT_GT(text.size(), 50'000'000u);
    TempDir dir;
    write_file(dir / "large.sarvik", text);

    auto job = load_project_file(dir / "large.sarvik", default_gauge_schedule());
    ASSERT_TRUE(job.ok()) << job.error();
    EXPECT_EQ(job->store.size(), static_cast<std::size_t>(kRecords));
    auto table = price_job(job->store, job->schedule, job->settings);
    ASSERT_TRUE(table.ok()) << table.error();
    // One heading per tag, 37 in all, joins the records. The number in the first cell runs on
    // across the groups and skips headings, so the last row shows 200000.
    EXPECT_EQ(table->rows.size(), static_cast<std::size_t>(kRecords + 37));
    EXPECT_EQ(table->rows[0].cells[1], "Unit: AHU-0");
    EXPECT_EQ(table->rows.back().cells[0], std::to_string(kRecords));
    // The text has no schedule, so a save adds the default one with its key and separators.
    // Anything else that grew or shrank, such as a dropped note or a changed number, would upset
    // the sum.
    EXPECT_EQ(
        project_text(job->store, job->schedule, job->settings).size(),
        text.size() + write_json(default_gauge_schedule()).size() + std::string(R"(, "schedule": )").size());
}

// A save is written in pieces straight from the records; its bytes are those of the whole job written as
// one value tree, for every kind of record and across many pieces.
TEST(ProjectFile, TheSaveInPiecesWritesWhatTheValueTreeWrites) {
    // Two records that no form could produce: one with its members reordered and a nested extra
    // member, and one of an unknown type with integers beyond what a double holds exactly. They
    // come from a load because that is how such details enter a record.
    const std::string mixed = R"({"rows": {"a": {"tag": "T1", "vals": {"Width": 500, "Height": 300, )"
                              R"("Length": 1200}, "type": "Straight Duct", "note": [1, {"x": null}], )"
                              R"("input_unit": "mm"}, "b": {"type": "Mystery", "vals": {"W9": 1.5e-07, )"
                              R"("H": -0.0, "Big": 123456789012345678901, "Odd": 9007199254740993}}}})";
    auto from_file = read_project_text(mixed, default_gauge_schedule());
    ASSERT_TRUE(from_file.ok()) << from_file.error();
    RowStore store = from_file->store;
    const std::vector<FormField> elbow = {
        {"Width", "20"}, {"Height", "12.5"}, {"Radius", ""}, {"Angle", "45"}, {"Vanes (Qty)", "2"}};
    const std::vector<FormField> round = {{"Diameter", "457.2"}, {"Length", "1e3"}};
    // The moduli 2, 3, 5 and 7 mix type, unit, tag and missing tag in many combinations. Every
    // fifth tag contains a non-ASCII letter, quotes and a backslash, so that escapes also fall at
    // varied places in the pieces.
    for (int i = 0; i < 4000; ++i) {
        RowRecord r = *commit_form(i % 2 ? "Elbow" : "Round Duct", i % 3 ? "mm" : "Inch",
                                   i % 5 ? "AHU-0" + std::to_string(i % 4) : "K\u00fcche \"S\"\\",
                                   i % 2 ? elbow : round);
        if (i % 7 == 0) {
            r.tag.reset();
        }
        // Set directly, past the form, to get floats with long digit strings: 3 * 0.1 is written
        // as 0.30000000000000004. Varying lengths also shift where the pieces end.
        r.vals[0].value = i * 0.1;
        store.put("id_" + std::to_string(i), std::move(r));
    }
    const JobSettings settings{"Caf\u00e9 \U0001F3ED", "High Pressure", "Inch", ""};
    // The reference is put together here by hand from record_to_value and write_json, so it does
    // not rely on the piecewise writer that it is compared with.
    Value::Object rows;
    for (const auto& [id, record] : store) {
        rows.push_back(Member{id.str(), record_to_value(record)});
    }
    const std::string expected = write_json(
        Value(Value::Object{{"rows", Value(std::move(rows))},
                            {"schedule", default_gauge_schedule()},
                            {"settings", Value(Value::Object{{"project_name", Value(settings.project_name)},
                                                             {"pressure", Value(settings.pressure)},
                                                             {"unit", Value(settings.unit)},
                                                             {"wastage", Value(settings.wastage)}})}}));
    // The output has to span more than two pieces, or the test would not cover the joins between
    // them.
    ASSERT_GT(expected.size(), 2 * ProjectPieces::kPieceBytes);
    TempDir dir;
    ASSERT_TRUE(save_project_file(dir / "job.sarvik", store, default_gauge_schedule(), settings).ok());
    EXPECT_EQ(read_file(dir / "job.sarvik"), expected);
    EXPECT_EQ(project_text(store, default_gauge_schedule(), settings), expected);
    // An empty store must still give a "rows" member with an empty object, followed by the
    // schedule.
    const std::string empty = project_text(RowStore{}, default_gauge_schedule(), settings);
    EXPECT_TRUE(
        empty.starts_with(R"({"rows": {}, "schedule": {"Low Pressure": [[0, 457, "26", 0.5, 4.42], )"))
        << empty;
}

// POSIX links and permission bits; the Windows cases are in tests/windows.
#ifndef _WIN32
TEST(ProjectFile, SavingReplacesTheFileItselfAndKeepsItsPermissions) {
    TempDir dir;
    fs::path real = dir / "real.sarvik";
    fs::path link = dir / "link.sarvik";
    write_file(real, "old");
    // Set explicitly, because the mode of a newly created file depends on the umask. 0640 gives
    // the group read access and others none, so both a widened and a narrowed mode would show.
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    // The target is relative and is resolved from the folder of the link, not from the working
    // directory.
    fs::create_symlink("real.sarvik", link);

    RowStore store;
    store.put("id_a", committed("End Cap", "mm", "AHU-01", {{"Width", "500"}, {"Height", "300"}}));
    JobSettings settings{"P", "Low Pressure", "mm", "15"};
    ASSERT_TRUE(save_project_file(link, store, default_gauge_schedule(), settings).ok());

    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read_file(real), project_text(store, default_gauge_schedule(), settings));
    struct stat st;
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    // The exact listing shows that a successful save leaves no additional file behind in the
    // folder.
    EXPECT_EQ(folder_entries(dir.path()), (std::vector<std::string>{"link.sarvik", "real.sarvik"}));

    // A missing folder is reported and not created, and the message names the folder rather than
    // the file.
    auto missing =
        save_project_file(dir / "no such folder" / "job.sarvik", store, default_gauge_schedule(), settings);
    ASSERT_FALSE(missing.ok());
    EXPECT_EQ(missing.error(),
              "cannot create a file in " + (dir / "no such folder").string() + ": No such file or directory");
}
#endif

TEST(ProjectFile, DefaultFileNameKeepsTheProjectNameAsTyped) {
    // The name is placed between a fixed prefix and the extension without trimming, so an empty
    // one leaves the space before the dot.
    EXPECT_EQ(default_project_file_name("Tower B"), "Sarvik Sheet Tower B.sarvik");
    EXPECT_EQ(default_project_file_name(""), "Sarvik Sheet .sarvik");
}

// The load reads the usual file straight into records and leaves anything unusual to the general reading
// through the value tree; whatever the file holds, the records must be those the general reading makes.
TEST(ProjectFile, TheDirectReadingGivesTheRecordsOfTheGeneralReading) {
    // Builds the reference store from the parsed value tree with record_from_value alone. If a
    // record is refused, an empty one is stored in its place, so the test goes on and reports the
    // difference as well.
    auto general = [](const std::string& text) {
        RowStore store;
        auto top = parse_json(text);
        EXPECT_TRUE(top.ok()) << text;
        if (const Value* rows = top.ok() ? top->find("rows") : nullptr) {
            for (const Member& m : rows->as_object()) {
                auto record = record_from_value(m.key, m.value);
                EXPECT_TRUE(record.ok()) << record.error();
                store.put(m.key, record.ok() ? *record : RowRecord{});
            }
        }
        return store;
    };
    // Members without the enclosing braces, so that cases can put others before or after them. It
    // mixes 500.0 and the integer 300 to have both number forms compared.
    const std::string end_cap = R"("type": "End Cap", "vals": {"Width": 500.0, "Height": 300})";
    // The early cases cover what may send a record off the direct path: reordered members, extra
    // members with nested values, and repeats of an id, of "type", of a field within "vals" and of
    // a key inside an extra member. The strings are raw, so the escapes reach the JSON reader
    // unprocessed.
    const std::vector<std::string> rows_cases = {
        R"({"a": {)" + end_cap + R"(, "input_unit": "Inch", "tag": "AHU-01"}, "b": {)" + end_cap + "}}",
        R"({"a": {"tag": "T", "vals": {"Height": 3, "Width": -0.0}, "type": "End Cap", "input_unit": "mm"}})",
        R"({"a": {)" + end_cap + R"(, "note": [1, {"x": null, "y": [true, "s", 2.5]}], "tag": "Ø"}})",
        R"({"a": {"note": {}, )" + end_cap + R"(, "more": [], "input_unit": "mm"}})",
        R"({"a": {)" + end_cap + R"(}, "a": {"type": "Offset", "vals": {"L1": 3}}})",
        R"({"a": {)" + end_cap + R"(, "type": "Reducer"}})",
        R"({"a": {"type": "End Cap", "vals": {"Width": 1, "Width": 2.5}}})",
        R"({"a": {)" + end_cap + R"(, "note": {"k": 1, "k": 2}}})",
        R"({"a": {"type": "End Cap", "vals": {"Width": 9007199254740993, "Height": 12345678901234567890123}}})",
        R"j({"a": {"type": "Elbow", "vals": {"Angle": 1e1, "Vanes (Qty)": 0, "W": 1E+2}}, "b": {"type": "X", "vals": {}}})j",
        // A tee whose branch is exactly the size of its side loads both ways.
        R"({"a": {"type": "Tee", "vals": {"Width": 500, "Height": 300, "Length": 400, "W2": 400, "H2": 300}}})",
        // The layout the program writes, read without events: escapes in a tag (a surrogate pair is left
        // to the events), numbers at the edges of the fast conversion, fields left out at the end, white
        // space of every kind, and records that leave that layout part way (the order of the last two
        // members, a field out of order, a type the catalogue lacks, no values).
        R"({"a": {"type": "Straight Duct", "vals": {"Width": 170.0, "Height": 390.0, "Length": 220.0}, )"
        R"("input_unit": "mm", "tag": "K\u00fchl \"A\" \\ \/ \n\t\u20AC"}, )"
        R"("b": {"type": "Round Duct", "vals": {"Diameter": 0.05, "Length": 12345678901234567.5}, "tag": "\ud83d\ude00"}, )"
        R"("c": {"type": "Straight Duct", "vals": {"Width": 0, "Height": -0, "Length": 1000000000000000000}}, )"
        R"("d": {"type": "Straight Duct", "vals": {"Width": 9007199254740993, "Height": 1234567890123456789}}, )"
        R"("e": {"type": "Round Duct", "vals": {"Diameter": -0.0, "Length": 0.30000000000000004441}}, )"
        R"("f": {"type": "Straight Duct", "vals": {"Width": 1}, "tag": "T"}, )"
        "\"g\"\n:\t{ \"type\" :\"End Cap\" ,\r\n\"vals\": { \"Width\" : 2.5 , \"Height\":3 } , "
        "\"input_unit\" : \"Inch\" }, "
        R"("h": {"type": "End Cap", "vals": {"Width": 1, "Height": 2}, "tag": "T", "input_unit": "mm"}, )"
        R"("i": {"type": "End Cap", "vals": {"Height": 2, "Width": 1}, "input_unit": "mm"}, )"
        R"("j": {"type": "Flex Duct", "vals": {"Width": 1}, "input_unit": "mm", "tag": "T"}, )"
        R"("k": {"type": "End Cap", "vals": {}, "input_unit": "mm", "tag": "\u0041"}, )"
        R"("a": {"type": "End Cap", "vals": {"Width": 7.0, "Height": 8.0}, "input_unit": "mm", "tag": "T"}})",
        // A member longer than the window a file is read through in pieces.
        R"({"a": {)" + end_cap + R"(, "note": ")" + std::string(3 * kJsonWindowBytes, 'n') + R"("}})",
    };
    TempDir dir;
    for (const std::string& rows : rows_cases) {
        // Each case is read in two settings. In the second, an inner object has its own "rows"
        // member, which must not be mistaken for the one at the top, and the settings come before
        // the records instead of after them.
        for (const std::string& text :
             {R"({"rows": )" + rows + "}",
              R"({"x": {"rows": 1}, "settings": {"pressure": "High Pressure"}, "rows": )" + rows + "}"}) {
            // The messages quote at most 200 characters because one case is longer than three read
            // windows.
            auto loaded = read_project_text(text, default_gauge_schedule());
            ASSERT_TRUE(loaded.ok()) << text.substr(0, 200) << ": " << loaded.error();
            RowStore want = general(text);
            EXPECT_EQ(loaded->store, want) << text.substr(0, 200);
            // The same text as a file, read in pieces.
            write_file(dir / "job.sarvik", text);
            auto from_file = load_project_file(dir / "job.sarvik", default_gauge_schedule());
            ASSERT_TRUE(from_file.ok()) << text.substr(0, 200) << ": " << from_file.error();
            EXPECT_EQ(from_file->store, want) << text.substr(0, 200);
            EXPECT_EQ(from_file->settings, loaded->settings);
        }
    }
    // "rows" given twice: the last one counts, as for any member.
    auto twice =
        read_project_text(R"({"rows": {"a": {)" + end_cap + R"(}}, "rows": {"b": {)" + end_cap + "}}}",
                          default_gauge_schedule());
    ASSERT_TRUE(twice.ok()) << twice.error();
    ASSERT_EQ(twice->store.size(), 1u);
    EXPECT_TRUE(twice->store.contains("b"));
}

// Records in the layout the program writes are read without events; what that reading refuses, the
// general reading refuses with the same text, from the text and from a file.
TEST(ProjectFile, TheDirectReadingRefusesAsTheGeneralReading) {
    // Ends inside "vals" with its brace still open, so a case can add a "Length" of its own or
    // close the object and go on with other members.
    const std::string straight = R"("type": "Straight Duct", "vals": {"Width": 170.0, "Height": 390.0)";
    // The faults are of two kinds: values that are valid JSON but not allowed in a record
    // (negative length, angle 400, a branch wider than the length, unit "cm", a numeric tag), and
    // text that is not valid JSON (01, 1., an unknown escape, a lone surrogate, a raw tab, a
    // missing brace at the end).
    const std::vector<std::string> cases = {
        R"({"a": {)" + straight + R"(, "Length": -1.5}, "input_unit": "mm", "tag": "T"}})",
        R"({"a": {"type": "Elbow", "vals": {"Width": 1, "Height": 2, "Radius": 3, "Angle": 400}}})",
        R"({"a": {"type": "Tee", "vals": {"Width": 500, "Height": 300, "Length": 400, "W2": 600, "H2": 300}}})",
        R"({"a": {)" + straight + R"(}, "input_unit": "cm"}})",
        R"({"a": {)" + straight + R"(}, "tag": 5}})",
        R"({"a": {)" + straight + R"(, "Length": 01}}})",
        R"({"a": {)" + straight + R"(, "Length": 1.}}})",
        R"({"a": {)" + straight + R"(}, "tag": "\x"}})",
        R"({"a": {)" + straight + R"(}, "tag": "\ud800"}})",
        "{\"a\": {" + straight + "}, \"tag\": \"tab\tin\"}}",
        R"({"a": {)" + straight + R"(}})",
    };
    TempDir dir;
    for (const std::string& rows : cases) {
        const std::string text = R"({"rows": )" + rows + "}";
        auto direct = read_project_text(text, default_gauge_schedule());
        // This entry point reads through the value tree, so it supplies the expected text. It is
        // asserted to fail first, which proves that the case really is faulty before the two
        // wordings are compared.
        auto general = read_project_text_general(text, default_gauge_schedule());
        ASSERT_FALSE(general.ok()) << text;
        ASSERT_FALSE(direct.ok()) << text;
        EXPECT_EQ(direct.error(), general.error()) << text;
        write_file(dir / "job.sarvik", text);
        auto from_file = load_project_file(dir / "job.sarvik", default_gauge_schedule());
        ASSERT_FALSE(from_file.ok()) << text;
        EXPECT_EQ(from_file.error(), general.error()) << text;
    }
}

TEST(ProjectFile, TheEstimateIsWrittenAfterTheSettingsExactlyAsItWasRead) {
    const std::string rows = R"({"a": {"type": "End Cap", "vals": {"Width": 500.0, "Height": 300}}})";
    const std::string settings =
        R"({"project_name": "P", "pressure": "Low Pressure", "unit": "mm", "wastage": "10"})";
    // Contains what is easily lost: an integer of 22 digits, members in an unusual order and "x",
    // which the rates do not need. All of it must come back as written.
    const std::string estimate =
        R"({"markup": {"tax_pct": 7}, "currency": "EUR", )"
        R"("labour": {"shop_rate": 68.5, "field_rate": 1234567890123456789012}, "x": [1]})";
    // The order a save uses: rows, schedule, settings, estimate. The other two inputs below have
    // no schedule and place the estimate elsewhere, and still must be saved as exactly this text,
    // with the default schedule filled in.
    const std::string in_order = R"({"rows": )" + rows + R"(, "schedule": )" +
                                 write_json(default_gauge_schedule()) + R"(, "settings": )" + settings +
                                 R"(, "estimate": )" + estimate + "}";
    TempDir dir;
    // The usual reading, the general one (a repeated member sends a file there) and a file read in pieces.
    for (const std::string& text :
         {in_order,
          R"({"estimate": )" + estimate + R"(, "rows": )" + rows + R"(, "settings": )" + settings + "}",
          R"({"rows": {}, "rows": )" + rows + R"(, "estimate": )" + estimate + R"(, "settings": )" +
              settings + "}"}) {
        auto job = read_project_text(text, default_gauge_schedule());
        ASSERT_TRUE(job.ok()) << job.error();
        ASSERT_TRUE(job->rates.has_value()) << text;
        EXPECT_EQ(job->rates->rates().currency, "EUR");
        EXPECT_EQ(job->rates->rates().shop_rate, *ExactDecimal::parse("68.5"));
        // The rates go to project_text as an optional last argument by pointer, which points into
        // the job, so the job has to outlive the call.
        const JobRates* rates = job->rates ? &*job->rates : nullptr;
        EXPECT_EQ(project_text(job->store, job->schedule, job->settings, rates), in_order) << text;
        write_file(dir / "job.sarvik", text);
        auto from_file = load_project_file(dir / "job.sarvik", default_gauge_schedule());
        ASSERT_TRUE(from_file.ok()) << from_file.error();
        EXPECT_EQ(from_file->rates, job->rates);
    }
    // Without rates the file is as it always was: no "estimate" member.
    auto without = read_project_text(R"({"rows": )" + rows + "}", default_gauge_schedule());
    ASSERT_TRUE(without.ok()) << without.error();
    EXPECT_FALSE(without->rates.has_value());
    EXPECT_EQ(project_text(without->store, without->schedule, without->settings).find("estimate"),
              std::string::npos);

    // A fault in the rates refuses the whole job, by the member's path.
    for (const std::string& text :
         {R"({"rows": )" + rows + R"(, "estimate": {"labour": {"shop_rate": -68}}})",
          R"({"estimate": {"labour": {"shop_rate": -68}}, "rows": )" + rows + "}"}) {
        auto bad = read_project_text(text, default_gauge_schedule());
        ASSERT_FALSE(bad.ok());
        EXPECT_EQ(bad.error(), "rates: labour.shop_rate must be a number ≥ 0");
    }
    auto not_object = read_project_text(R"({"estimate": "cheap"})", default_gauge_schedule());
    ASSERT_FALSE(not_object.ok());
    EXPECT_EQ(not_object.error(), "rates: the rates must be an object, not text");
}

}  // namespace
}  // namespace sarvik
