/*
 * Checks how the texts typed into a form become a stored row record, and how a stored record turns
 * back into form texts. commit_form takes the duct type, the unit of entry, the unit tag and the
 * fields in form order. It gives either a record with its lengths in millimetres or an error text,
 * so ok() is checked before the record is read. record_form_fields goes the other way and writes
 * the lengths in the unit of entry. The last test joins both directions and asks for an equal
 * record.
 */
#include "takeoff/commit.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace sarvik {
namespace {

// Builds the value list a record should hold, in the order given. A case must list its fields as
// the form does, because the order is compared along with the numbers.
Vals expected(std::initializer_list<std::pair<const char*, double>> items) {
    Vals out;
    for (const auto& [field, value] : items) {
        out.push_back(Dimension{field, value, false});
    }
    return out;
}

TEST(Commit, InchInputIsStoredAsMillimetresAtTwentyFivePerInch) {
    // An inch counts as exactly 25 mm here: 20 × 25 = 500, 12 × 25 = 300 and 48 × 25 = 1200. With
    // 25.4 the width would come out as 508.
    Result<RowRecord> r =
        commit_form("Straight Duct", "Inch", "AHU-01", {{"Width", "20"}, {"Height", "12"}, {"Length", "48"}});
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->type, "Straight Duct");
    EXPECT_EQ(r->vals, expected({{"Width", 500}, {"Height", 300}, {"Length", 1200}}));
    // The unit of entry is kept beside the millimetre values; without it a reload could not tell
    // that 500 was typed as 20.
    EXPECT_EQ(r->input_unit, "Inch");
    EXPECT_EQ(r->tag, "AHU-01");
    EXPECT_TRUE(r->extra().empty());
    EXPECT_TRUE(r->member_order().empty());

    // In mm the same 20 and 48 stay as typed, and 12.5 shows that a fraction of a millimetre is
    // kept.
    Result<RowRecord> mm =
        commit_form("Straight Duct", "mm", "AHU-01", {{"Width", "20"}, {"Height", "12.5"}, {"Length", "48"}});
    ASSERT_TRUE(mm.ok()) << mm.error();
    EXPECT_EQ(mm->vals, expected({{"Width", 20}, {"Height", 12.5}, {"Length", 48}}));
    EXPECT_EQ(mm->input_unit, "mm");
}

TEST(Commit, AngleAndVanesAreNeverConverted) {
    // The factor 25 goes to Width, Height and Radius (6 × 25 = 150). Applied to the other two it
    // would store 45 degrees as 1125 and 2 vanes as 50.
    Result<RowRecord> r = commit_form(
        "Elbow", "Inch", "AHU-01",
        {{"Width", "20"}, {"Height", "12"}, {"Radius", "6"}, {"Angle", "45"}, {"Vanes (Qty)", "2"}});
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(
        r->vals,
        expected({{"Width", 500}, {"Height", 300}, {"Radius", 150}, {"Angle", 45}, {"Vanes (Qty)", 2}}));
}

TEST(Commit, TheNewTypesConvertEveryLengthAndKeepTheAngle) {
    struct Case {
        const char* type;
        std::vector<FormField> typed;
        Vals stored;
    };
    // The branch sizes of a Tee are lengths too: 16, 10 and 24 inches become 400, 250 and 600 mm.
    // The default angle is 90 in degrees and skips the factor, which would make it 2250.
    const std::vector<Case> cases = {
        {"Square to Round",
         {{"Width", "20"}, {"Height", "16"}, {"Diameter", "12"}, {"Length", "24"}},
         expected({{"Width", 500}, {"Height", 400}, {"Diameter", 300}, {"Length", 600}})},
        {"Round Elbow",
         {{"Diameter", "12"}, {"Radius", "6"}, {"Angle", "45"}},
         expected({{"Diameter", 300}, {"Radius", 150}, {"Angle", 45}})},
        // An empty angle is a 90° elbow, as for the rectangular one.
        {"Round Elbow",
         {{"Diameter", "12"}, {"Radius", "6"}, {"Angle", ""}},
         expected({{"Diameter", 300}, {"Radius", 150}, {"Angle", 90}})},
        {"Round Reducer",
         {{"D1", "20"}, {"D2", "12"}, {"Length", "16"}},
         expected({{"D1", 500}, {"D2", 300}, {"Length", 400}})},
        {"Tee",
         {{"Width", "20"}, {"Height", "12"}, {"Length", "48"}, {"W2", "16"}, {"H2", "10"}, {"L2", "24"}},
         expected(
             {{"Width", 500}, {"Height", 300}, {"Length", 1200}, {"W2", 400}, {"H2", 250}, {"L2", 600}})},
    };
    for (const Case& c : cases) {
        Result<RowRecord> r = commit_form(c.type, "Inch", "AHU-01", c.typed);
        // A refused commit has no values to compare, so it ends the test here, while a wrong value
        // below is reported and the loop goes on.
        ASSERT_TRUE(r.ok()) << c.type << ": " << r.error();
        EXPECT_EQ(r->vals, c.stored) << c.type;
    }
}

TEST(Commit, ATeeWhoseBranchDoesNotFitItsSideIsRefused) {
    // Width and L2 stay fixed because the fit is judged on the other four: W2 against Length and
    // H2 against Height. Mind the argument order, length before height.
    auto commit_tee = [](const char* unit, const char* length, const char* height, const char* w2,
                         const char* h2) {
        return commit_form("Tee", unit, "AHU-01",
                           {{"Width", "500"},
                            {"Height", height},
                            {"Length", length},
                            {"W2", w2},
                            {"H2", h2},
                            {"L2", "300"}});
    };
    // Equal sizes fit.
    EXPECT_TRUE(commit_tee("mm", "400", "300", "400", "300").ok());
    // A blank W2 and H2 count as 0, which fits any side.
    EXPECT_TRUE(commit_tee("mm", "400", "300", "", "").ok());
    // Half a millimetre over is enough for a refusal; there is no tolerance.
    Result<RowRecord> wide = commit_tee("mm", "400", "300", "400.5", "300");
    ASSERT_FALSE(wide.ok());
    EXPECT_EQ(
        wide.error(),
        "The branch does not fit the side of the main run it is cut from: W2 (400.5) is more than Length "
        "(400). W2 may be at most Length.");
    // In the unit as typed; an empty Height is 0.
    Result<RowRecord> high = commit_tee("Inch", "16", " ", "12", "2");
    ASSERT_FALSE(high.ok());
    // W2 12 fits Length 16, so the height is what fails. H2 is quoted as the typed 2, not as 50
    // mm, while the blank Height has no text to quote and shows as its default.
    EXPECT_EQ(high.error(),
              "The branch does not fit the side of the main run it is cut from: H2 (2) is more than Height "
              "(0.0). H2 may be at most Height.");
}

TEST(Commit, EmptyFieldsTakeTheirDefaults) {
    // Spaces and a no-break space (U+00A0) count as empty too. Angle falls back to 90, the other
    // four fields to 0.
    Result<RowRecord> r = commit_form(
        "Elbow", "Inch", "AHU-01",
        {{"Width", ""}, {"Height", "  "}, {"Radius", "\u00A0"}, {"Angle", ""}, {"Vanes (Qty)", ""}});
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->vals,
              expected({{"Width", 0}, {"Height", 0}, {"Radius", 0}, {"Angle", 90}, {"Vanes (Qty)", 0}}));
}

TEST(Commit, ReadsEveryNumberTextAndKeepsFormOrder) {
    // Nine fields let one commit cover nine spellings: outer spaces with an underscore between
    // digits, no digit before or after the point, Arabic-Indic 300, fullwidth 400, an exponent,
    // both signs, and inf.
    Result<RowRecord> r = commit_form("Split Bend", "mm", "AHU-01",
                                      {{"W1", " 1_000 "},
                                       {"H1", ".5"},
                                       {"L1", "5."},
                                       {"W2", "\u0663\u0660\u0660"},
                                       {"H2", "\uFF14\uFF10\uFF10"},
                                       {"L2", "3e2"},
                                       {"W3", "-0"},
                                       {"H3", "+4"},
                                       {"L3", "inf"}});
    ASSERT_TRUE(r.ok()) << r.error();
    // Doubles -0 and 0 compare equal, so this list does not tell which sign was stored for W3.
    EXPECT_EQ(r->vals, expected({{"W1", 1000},
                                 {"H1", 0.5},
                                 {"L1", 5},
                                 {"W2", 300},
                                 {"H2", 400},
                                 {"L2", 300},
                                 {"W3", 0},
                                 {"H3", 4},
                                 {"L3", std::numeric_limits<double>::infinity()}}));
}

TEST(Commit, UnitTagIsTrimmedAndBlankMeansGeneral) {
    // Turns a refused commit into a text, so a failing case shows its reason and the tag is read
    // from a real record.
    auto tag_of = [](const char* text) {
        Result<RowRecord> r = commit_form("End Cap", "mm", text, {{"Width", "1"}, {"Height", "1"}});
        return r.ok() ? r->tag->str() : "error: " + r.error();
    };
    EXPECT_EQ(tag_of("   "), "General");
    EXPECT_EQ(tag_of(""), "General");
    // No-break and ideographic spaces are trimmed like a tab, which leaves nothing and so gives
    // General.
    EXPECT_EQ(tag_of("\t\u00A0\u3000"), "General");
    EXPECT_EQ(tag_of("  AHU-02 \t"), "AHU-02");
    // Trimming works on the two ends; the space inside the tag stays.
    EXPECT_EQ(tag_of("AHU 02"), "AHU 02");
}

TEST(Commit, TextThatIsNotANumberRefusesTheWholeCommit) {
    // A comma is no decimal point, an exponent needs digits after the e, and " . " trimmed is
    // still a point without a digit. One bad Height refuses the commit although Width and Length
    // are good.
    for (const char* bad : {".", "-", "1,5", "1e", "abc", "1.2.3", " . "}) {
        Result<RowRecord> r = commit_form("Straight Duct", "mm", "AHU-01",
                                          {{"Width", "500"}, {"Height", bad}, {"Length", "1200"}});
        ASSERT_FALSE(r.ok()) << bad;
        EXPECT_EQ(r.error(), "Please make sure all inputs are numbers.") << bad;
    }
    // The angle is read like any other field.
    Result<RowRecord> r = commit_form("Elbow", "mm", "AHU-01", {{"Angle", "."}});
    ASSERT_FALSE(r.ok());
    // The message is compared with the constant here and with the literal text above, so new
    // wording has to be put in both places.
    EXPECT_EQ(r.error(), kNotNumbersMessage);
}

// A stored record and the texts the form should show for it. The stored lengths are in
// millimetres, the texts in the record's unit of entry.
struct ReloadCase {
    const char* type;
    std::optional<std::string> unit;
    std::vector<std::pair<const char*, double>> stored;
    std::vector<std::pair<std::string, std::string>> texts;
};

TEST(ReloadIntoForm, StoredMillimetresGoBackInTheUnitOfEntry) {
    // Inch lengths are divided by 25: 457.5 / 25 = 18.3 and 10 / 25 = 0.4. Whole numbers carry
    // ".0", and very small or large ones take an exponent of at least two digits.
    const std::vector<ReloadCase> cases = {
        {"Straight Duct",
         "Inch",
         {{"Width", 500}, {"Height", 300}, {"Length", 1200}},
         {{"Width", "20.0"}, {"Height", "12.0"}, {"Length", "48.0"}}},
        // Angle and vanes come back as stored; a fractional inch is not rounded.
        {"Elbow",
         "Inch",
         {{"Width", 457.5}, {"Height", 10}, {"Radius", 150}, {"Angle", 45}, {"Vanes (Qty)", 2}},
         {{"Width", "18.3"},
          {"Height", "0.4"},
          {"Radius", "6.0"},
          {"Angle", "45.0"},
          {"Vanes (Qty)", "2.0"}}},
        {"Offset",
         "mm",
         {{"Width", 400.25}, {"Height", 200}, {"L1", 1e-5}, {"L2", 1e16}},
         {{"Width", "400.25"}, {"Height", "200.0"}, {"L1", "1e-05"}, {"L2", "1e+16"}}},
        // Without a unit of entry the values are millimetres; stored order is kept, whatever it is.
        {"Round Duct",
         std::nullopt,
         {{"Length", 1000}, {"Diameter", 300}},
         {{"Length", "1000.0"}, {"Diameter", "300.0"}}},
    };
    for (const ReloadCase& c : cases) {
        RowRecord r;
        r.type = c.type;
        r.input_unit = c.unit;
        for (const auto& [field, value] : c.stored) {
            r.vals.push_back(Dimension{field, value, false});
        }
        // Copied into plain string pairs so that the result compares directly with c.texts, order
        // included.
        std::vector<std::pair<std::string, std::string>> got;
        for (const FormField& f : record_form_fields(r)) {
            got.emplace_back(f.field, f.text);
        }
        EXPECT_EQ(got, c.texts) << c.type;
    }
}

TEST(ReloadIntoForm, CommittingTheReloadedTextsStoresTheSameRecord) {
    for (const char* unit : {"mm", "Inch"}) {
        // 18.3 inches are stored as 457.5 mm and must come back as the text 18.3. A drift in the
        // last digit would alter a row when it is opened and saved again.
        Result<RowRecord> first = commit_form("Elbow", unit, "AHU-01",
                                              {{"Width", "18.3"},
                                               {"Height", "12.125"},
                                               {"Radius", "0.1"},
                                               {"Angle", "33.3"},
                                               {"Vanes (Qty)", "3"}});
        ASSERT_TRUE(first.ok()) << first.error();
        Result<RowRecord> again = commit_form("Elbow", unit, "AHU-01", record_form_fields(*first));
        ASSERT_TRUE(again.ok()) << again.error();
        // Compares the whole record, so type, unit and tag must survive the round trip as well as
        // the values.
        EXPECT_EQ(*again, *first) << unit;
    }
}

}  // namespace
}  // namespace sarvik
