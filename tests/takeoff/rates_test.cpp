/*
 * Tests how a job's rates are read from JSON text, looked up, refused with an error, and written
 * back. The path under test runs from read_rates_text, which gives either an error or an object
 * holding the rates, through rates() for the lookups, to rates_text, which turns that object into
 * text again. Rates built in code enter the same path through JobRates::of. Expected numbers are
 * exact decimals made from text, so no comparison passes through a double. The tests share only
 * the dec helper and one sample text, and can run in any order.
 */
#include "takeoff/rates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/json.h"

namespace sarvik {
namespace {

// Text that does not parse becomes not-a-number instead of stopping the test, so a mistyped
// literal here does not pass for a real figure such as 0.
ExactDecimal dec(const char* text) {
    return ExactDecimal::parse(text).value_or(ExactDecimal::not_a_number());
}

// The adjacent raw strings join into one JSON text. The lookup test relies on what is absent as
// well: gauge 24 has no price and Elbow has no labour entry.
constexpr const char* kShopRates =
    R"({"currency": "USD", "material_per_kg": {"default": 3.10, "by_gauge": {"16": 2.95, "18": 3.00}}, )"
    R"("labour": {"shop_rate": 68.0, "field_rate": 92, "by_type": {"Straight Duct": {"fab_per_piece": 0.25, )"
    R"("fab_per_m2": 0.12, "install_per_piece": 0.40, "install_per_m2": 0.08}}}, )"
    R"("accessories": {"by_type": {"Straight Duct": {"per_piece": 0, "per_m2": 0.85, "per_m": 4.50}}}, )"
    R"("insulation": {"by_tag": {"AHU-01": {"kind": "liner", "per_m2": 14.50}}}, )"
    R"("markup": {"overhead_pct": 12, "profit_pct": 8, "tax_pct": 7}})";

TEST(Rates, ReadsEveryMemberAndLooksRatesUp) {
    auto read = read_rates_text(kShopRates);
    ASSERT_TRUE(read.ok()) << read.error();
    const Rates& r = read->rates();
    EXPECT_EQ(r.currency, "USD");
    // The text has 3.00 and the expectation 3: prices compare by value, not by their written
    // digits.
    EXPECT_EQ(r.material_price("18"), dec("3"));
    EXPECT_EQ(r.material_price("16"), dec("2.95"));
    EXPECT_EQ(r.material_price("24"), dec("3.1"));  // no price of its own: the default
    EXPECT_EQ(r.shop_rate, dec("68"));
    EXPECT_EQ(r.field_rate, dec("92"));
    // The lookup gives a pointer, so the ASSERT must come first: it ends the test before the next
    // line would dereference null.
    ASSERT_NE(r.labour("Straight Duct"), nullptr);
    EXPECT_EQ(r.labour("Straight Duct")->install_per_m2, dec("0.08"));
    // Unlike a gauge, which falls back to the default price, a type without labour rates has no
    // fallback and gives null.
    EXPECT_EQ(r.labour("Elbow"), nullptr);
    ASSERT_NE(r.accessories("Straight Duct"), nullptr);
    EXPECT_EQ(r.accessories("Straight Duct")->per_m, dec("4.5"));
    ASSERT_NE(r.insulation("AHU-01"), nullptr);
    EXPECT_EQ(r.insulation("AHU-01")->kind, "liner");
    EXPECT_EQ(r.insulation("AHU-01")->per_m2, dec("14.5"));
    EXPECT_EQ(r.tax_pct, dec("7"));

    // Every member is optional; missing numbers are 0.
    auto empty = read_rates_text("{}");
    ASSERT_TRUE(empty.ok()) << empty.error();
    EXPECT_EQ(empty->rates(), Rates{});
    EXPECT_EQ(empty->rates().material_price("18"), ExactDecimal());
}

TEST(Rates, ErrorsNameTheMemberByItsDottedPath) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Each case pairs a text with its whole error message. Infinity and NaN get past the JSON
    // parser and are refused by the number check, which is why their errors name a member. Keys
    // from the job, such as 18 or Straight Duct, stand in the path unquoted, spaces included.
    const std::vector<Case> cases = {
        {R"({"labour": {"shop_rate": -1}})", "rates: labour.shop_rate must be a number ≥ 0"},
        {R"({"labour": {"shop_rate": "68"}})", "rates: labour.shop_rate must be a number ≥ 0"},
        {R"({"labour": {"field_rate": Infinity}})", "rates: labour.field_rate must be a number ≥ 0"},
        {R"({"labour": {"field_rate": NaN}})", "rates: labour.field_rate must be a number ≥ 0"},
        {R"({"material_per_kg": {"by_gauge": {"18": -0.01}}})",
         "rates: material_per_kg.by_gauge.18 must be a number ≥ 0"},
        {R"({"material_per_kg": {"by_gauge": {"18": null}}})",
         "rates: material_per_kg.by_gauge.18 must be a number ≥ 0"},
        {R"({"material_per_kg": {"default": true}})", "rates: material_per_kg.default must be a number ≥ 0"},
        {R"({"material_per_kg": []})", "rates: material_per_kg must be an object"},
        {R"({"labour": {"by_type": {"Elbow": 3}}})", "rates: labour.by_type.Elbow must be an object"},
        {R"({"labour": {"by_type": {"Elbow": {"install_per_m2": -2}}}})",
         "rates: labour.by_type.Elbow.install_per_m2 must be a number ≥ 0"},
        {R"({"accessories": {"by_type": {"Straight Duct": {"per_m": -4.5}}}})",
         "rates: accessories.by_type.Straight Duct.per_m must be a number ≥ 0"},
        {R"({"insulation": {"by_tag": {"AHU-01": {"kind": "foam"}}}})",
         "rates: insulation.by_tag.AHU-01.kind must be \"wrap\" or \"liner\""},
        {R"({"insulation": {"by_tag": {"AHU-01": {"per_m2": -1e-9}}}})",
         "rates: insulation.by_tag.AHU-01.per_m2 must be a number ≥ 0"},
        {R"({"markup": {"tax_pct": -7}})", "rates: markup.tax_pct must be a number ≥ 0"},
        {R"({"currency": 840})", "rates: currency must be text"},
        {R"([1, 2])", "rates: the rates must be an object, not a list"},
    };
    for (const Case& c : cases) {
        auto read = read_rates_text(c.text);
        ASSERT_FALSE(read.ok()) << c.text;
        EXPECT_EQ(read.error(), c.error) << c.text;
    }
    auto not_json = read_rates_text("{\"labour\": ");
    ASSERT_FALSE(not_json.ok());
    // rfind with position 0 can match only at the start, so a result of 0 means the message begins
    // with this text; whatever follows is left open.
    EXPECT_EQ(not_json.error().rfind("the rates file is not valid JSON", 0), 0u) << not_json.error();
}

TEST(Rates, ReadRatesAreWrittenBackAsReadAndEditedOnesWithEveryMember) {
    // As read: member order, integer digits and unknown members kept.
    const std::string as_read =
        R"({"markup": {"tax_pct": 7}, "labour": {"shop_rate": 68.5, "note": "2027"}, )"
        R"("material_per_kg": {"default": 123456789012345678901234567890}})";
    auto read = read_rates_text(as_read);
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(rates_text(*read), as_read);
    // Thirty digits are more than a 64-bit integer or a double can hold exactly, so this fails if
    // the number is ever read through either.
    EXPECT_EQ(read->rates().material_default, dec("123456789012345678901234567890"));

    // Made in the program: every member, in one order, numbers in their shortest form.
    Rates r;
    r.currency = "EUR";
    r.material_default = dec("3.1");
    r.material_by_gauge = {{"18", dec("3")}};
    r.shop_rate = dec("68");
    // The four values are positional: fabrication per piece and per m², then installation per
    // piece and per m², as the expected text below shows.
    r.labour_by_type = {{"Elbow", LabourRates{dec("0.5"), dec("0.2"), dec("0.6"), dec("0.1")}}};
    r.accessories_by_type = {{"Elbow", AccessoryRates{dec("2.5"), ExactDecimal(), ExactDecimal()}}};
    r.insulation_by_tag = {{"AHU-01", InsulationRate{"liner", dec("14.5")}}};
    r.overhead_pct = dec("12.5");
    // These rates come from no text, so there is no earlier form to keep: members left unset, such
    // as field_rate, are written as 0.
    JobRates edited = JobRates::of(r);
    const std::string written = rates_text(edited);
    EXPECT_EQ(written,
              R"({"currency": "EUR", "material_per_kg": {"default": 3.1, "by_gauge": {"18": 3}}, )"
              R"("labour": {"shop_rate": 68, "field_rate": 0, "by_type": {"Elbow": {"fab_per_piece": 0.5, )"
              R"("fab_per_m2": 0.2, "install_per_piece": 0.6, "install_per_m2": 0.1}}}, )"
              R"("accessories": {"by_type": {"Elbow": {"per_piece": 2.5, "per_m2": 0, "per_m": 0}}}, )"
              R"("insulation": {"by_tag": {"AHU-01": {"kind": "liner", "per_m2": 14.5}}}, )"
              R"("markup": {"overhead_pct": 12.5, "profit_pct": 0, "tax_pct": 0}})");
    // Reading the written text must give equal rates, and writing those again the same text, so
    // repeated saving changes nothing.
    auto again = read_rates_text(written);
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(again->rates(), r);
    EXPECT_EQ(rates_text(*again), written);
}

}  // namespace
}  // namespace sarvik
