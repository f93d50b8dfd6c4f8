/*
 * Checks price_bid and the cells and texts made from its result. One test compares a small job
 * with figures worked by hand, one covers a job without items and one without rates, and the last
 * adds up 200 generated jobs. The hand-worked job pins prices, rate lookup and rounding; the
 * generated ones check that the parts add up, not that the right rate was used. Amounts are
 * ExactDecimal values or their text, so comparisons need no tolerance.
 */
#include "takeoff/bid.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace sarvik {
namespace {

// A text that does not parse is reported with EXPECT, which lets the test go on, so a not-a-number
// value is returned in place of reading an empty result.
ExactDecimal dec(const std::string& text) {
    auto d = ExactDecimal::parse(text);
    EXPECT_TRUE(d.has_value()) << text;
    return d.value_or(ExactDecimal::not_a_number());
}

Rates hand_rates() {
    Rates r;
    r.currency = "USD";
    r.material_default = dec("3.10");
    // Gauge 18 alone has its own price, so the items of gauge 20 and 24 in the hand-worked job
    // take the default of 3.10.
    r.material_by_gauge = {{"18", dec("3.00")}};
    r.shop_rate = dec("68");
    r.field_rate = dec("92");
    // The four numbers are hours: fabrication per piece and per m², then installation per piece
    // and per m². One straight duct of 5.4 m² thus takes 0.25 + 0.12 × 5.4 = 0.898 h to fabricate.
    r.labour_by_type = {{"Straight Duct", {dec("0.25"), dec("0.12"), dec("0.40"), dec("0.08")}},
                        {"Elbow", {dec("0.5"), dec("0.2"), dec("0.6"), dec("0.1")}}};
    // The order is per piece, per m² and per metre of length; a straight duct has no charge per
    // piece and an elbow has nothing else.
    r.accessories_by_type = {{"Straight Duct", {dec("0"), dec("0.85"), dec("4.50")}},
                             {"Elbow", {dec("2.5"), dec("0"), dec("0")}}};
    // AHU-02 has no entry, so its insulation must come out as 0.00 with an empty kind.
    r.insulation_by_tag = {{"AHU-01", {"liner", dec("14.50")}}};
    // These are percentages, not fractions. Profit is taken on the subtotal plus overhead, 706.17
    // + 84.74 = 790.91, while tax is taken on material, accessories and insulation and leaves
    // labour out.
    r.overhead_pct = dec("12");
    r.profit_pct = dec("8");
    r.tax_pct = dec("7");
    return r;
}

TEST(Bid, HandWorkedJob) {
    // Worked by hand, each product of the figures as shown rounded half away from zero once:
    // 1 AHU-01 Straight Duct, gauge 18, 5.400 m², 43.63 kg, 1.5 m:
    //   material 43.63 × 3.00 = 130.89; fabrication 0.25 + 0.12 × 5.4 = 0.898 → 0.90 h × 68 = 61.20;
    //   installation 0.40 + 0.08 × 5.4 = 0.832 → 0.83 h × 92 = 76.36; accessories 0.85 × 5.4 + 4.5 × 1.5
    //   = 11.34
    // 2 AHU-01 Elbow, gauge 20 (the default price), 2.125 m², 17.15 kg:
    //   material 17.15 × 3.10 = 53.165 → 53.17 (half to even would give 53.16);
    //   fabrication 0.5 + 0.2 × 2.125 = 0.925 → 0.93 h × 68 = 63.24; installation 0.8125 → 0.81 h × 92
    //   = 74.52; accessories 2.50 per piece, no length
    // 3 AHU-02 Straight Duct, gauge 24, 1.920 m², 10.83 kg, 1.2 m:
    //   material 33.573 → 33.57; fabrication 0.4804 → 0.48 h × 68 = 32.64; installation 0.5536 → 0.55 h × 92
    //   = 50.60; accessories 1.632 + 5.4 = 7.032 → 7.03
    // AHU-01: 60.78 kg, 184.06, 1.83 h, 124.44, 1.64 h, 150.88, 13.84, liner 7.525 m² × 14.50 = 109.1125 →
    //   109.11, subtotal 582.33. AHU-02: 10.83 kg, 33.57, 0.48 h, 32.64, 0.55 h, 50.60, 7.03, 0, 123.84.
    // Job: 71.61 kg, 217.63, 2.31 h, 157.08, 2.19 h, 201.48, 20.87, 109.11, subtotal 706.17;
    //   overhead 706.17 × 12 % = 84.7404 → 84.74; profit 790.91 × 8 % = 63.2728 → 63.27;
    //   tax (217.63 + 20.87 + 109.11) × 7 % = 24.3327 → 24.33; total 878.51.
    std::vector<BidItem> items = {
        {"AHU-01", "Straight Duct", "18", dec("5.400"), dec("43.63"), dec("1.5")},
        {"AHU-01", "Elbow", "20", dec("2.125"), dec("17.15"), std::nullopt},
        {"AHU-02", "Straight Duct", "24", dec("1.920"), dec("10.83"), dec("1.2")},
    };
    const Bid bid = price_bid(items, hand_rates());

    // The expected values are kept as text so that the number of places shown is compared too, as
    // in 0.90.
    struct ItemRow {
        const char* material;
        const char* fab_h;
        const char* fab;
        const char* inst_h;
        const char* inst;
        const char* acc;
    };
    const std::vector<ItemRow> expected_items = {
        {"130.89", "0.90", "61.20", "0.83", "76.36", "11.34"},
        {"53.17", "0.93", "63.24", "0.81", "74.52", "2.50"},
        {"33.57", "0.48", "32.64", "0.55", "50.60", "7.03"},
    };
    // ASSERT stops the test on a wrong count, because the loop below would otherwise index past
    // the end of costs.
    ASSERT_EQ(bid.costs.size(), expected_items.size());
    for (std::size_t i = 0; i < expected_items.size(); ++i) {
        const ItemCost& c = bid.costs[i];
        const ItemRow& e = expected_items[i];
        EXPECT_EQ(money_text(c.material), e.material) << i;
        // Hours are rounded before they are priced: 0.90 × 68 = 61.20, whereas the unrounded 0.898
        // × 68 = 61.064 would give 61.06.
        EXPECT_EQ(c.fabrication_hours.fixed(2), e.fab_h) << i;
        EXPECT_EQ(money_text(c.fabrication), e.fab) << i;
        EXPECT_EQ(c.installation_hours.fixed(2), e.inst_h) << i;
        EXPECT_EQ(money_text(c.installation), e.inst) << i;
        EXPECT_EQ(money_text(c.accessories), e.acc) << i;
    }

    // The columns are the tag, weight, material, fabrication hours and cost, installation hours
    // and cost, accessories, insulation, subtotal, overhead, profit, tax and total. The last four
    // are blank for a group because markups apply to the job as a whole.
    const std::vector<std::vector<std::string>> expected_cells = {
        {"AHU-01", "60.78", "184.06", "1.83", "124.44", "1.64", "150.88", "13.84", "109.11", "582.33", "", "",
         "", ""},
        {"AHU-02", "10.83", "33.57", "0.48", "32.64", "0.55", "50.60", "7.03", "0.00", "123.84", "", "", "",
         ""},
        {"Job", "71.61", "217.63", "2.31", "157.08", "2.19", "201.48", "20.87", "109.11", "706.17", "84.74",
         "63.27", "24.33", "878.51"},
    };
    EXPECT_EQ(bid_cells(bid), expected_cells);
    ASSERT_EQ(bid.groups.size(), 2u);
    EXPECT_EQ(bid.groups[0].insulation_kind, "liner");
    EXPECT_EQ(bid.groups[1].insulation_kind, "");

    // Rates lose their trailing zeros here, 3.10 becoming 3.1, while amounts keep two places. An
    // arrow appears where rounding changes the value, so 63.24 has none. The elbow has no length
    // and a rate of 0 per metre, and its accessories line shows no such term.
    EXPECT_EQ(item_cost_lines(items[1], hand_rates()),
              (std::vector<std::string>{
                  "Material: 17.15 kg × 3.1 /kg (gauge 20) = 53.165 → 53.17",
                  "Fabrication: 0.5 h + 0.2 h/m² × 2.125 m² = 0.925 h → 0.93 h; 0.93 h × 68 /h = 63.24",
                  "Installation: 0.6 h + 0.1 h/m² × 2.125 m² = 0.8125 h → 0.81 h; 0.81 h × 92 /h = 74.52",
                  "Accessories: 2.5 + 0 /m² × 2.125 m² = 2.50",
              }));
    // Index 0 is the AHU-01 group, in the order of bid.groups.
    const std::vector<std::string> group = group_cost_lines(bid, 0, hand_rates());
    ASSERT_EQ(group.size(), 6u);
    // The insulated area is the sum over the group's items, 5.400 + 2.125 = 7.525 m², and the
    // product is rounded after that.
    EXPECT_EQ(group[4], "Insulation (liner): 7.525 m² × 14.5 /m² = 109.1125 → 109.11");
    EXPECT_EQ(group[5], "Subtotal: 184.06 + 124.44 + 150.88 + 13.84 + 109.11 = 582.33");

    // Whole lines with their padding and line break are searched for, so a shift of the amount
    // column fails the test while other lines may change.
    const std::string text = bid_text(bid, "Riverside");
    EXPECT_NE(text.find("Bid: Riverside (USD)\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  Insulation (liner)                          109.11\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  Overhead (12 %)                              84.74\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  Total                                       878.51\n"), std::string::npos) << text;
}

TEST(Bid, AJobWithoutItemsOrRatesCostsNothing) {
    const Bid none = price_bid(std::vector<BidItem>{}, hand_rates());
    EXPECT_TRUE(none.groups.empty());
    // Without items there are no group lines, but the job line is still there, with zeros and not
    // blanks in all 13 number columns.
    EXPECT_EQ(bid_cells(none), (std::vector<std::vector<std::string>>{{"Job", "0.00", "0.00", "0.00", "0.00",
                                                                       "0.00", "0.00", "0.00", "0.00", "0.00",
                                                                       "0.00", "0.00", "0.00", "0.00"}}));
    // Default rates price everything at zero, yet the weight of 21.40 kg must still be counted,
    // since it comes from the item and not from a rate.
    const Bid free =
        price_bid({{"AHU-01", "Round Duct", "24", dec("3.299"), dec("21.40"), dec("3")}}, Rates{});
    EXPECT_EQ(money_text(free.total), "0.00");
    EXPECT_EQ(money_text(free.job.material_kg), "21.40");
}

// Random items in grouped order and random rates with up to four places: the job is the sum of its
// groups, a group the sum of its items' rounded lines, and the cells say the same.
TEST(Bid, JobIsTheSumOfItsGroupsForGeneratedJobsAndRates) {
    // The fixed seed repeats the same jobs on each run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937 gen(27);
    auto number = [&](int most, int places) {
        std::uniform_int_distribution<int> whole(0, most);
        std::uniform_int_distribution<int> part(0, 9999);
        std::string frac = std::to_string(part(gen));
        // Padding keeps leading zeros in the fraction: a part of 37 becomes 0037, which cut to
        // three places gives .003. The calls below ask for two to four places, so a digit always
        // follows the point.
        frac = std::string(4 - frac.size(), '0') + frac;
        return dec(std::to_string(whole(gen)) + "." + frac.substr(0, static_cast<std::size_t>(places)));
    };
    const std::vector<std::string> types = {"Straight Duct", "Elbow", "Round Duct", "End Cap"};
    const std::vector<std::string> gauges = {"18", "20", "22", "24", "26"};
    for (int round = 0; round < 200; ++round) {
        Rates r;
        r.material_default = number(9, 4);
        // Gauges 18, 22 and 26 have no price of their own, so the generated items exercise both
        // the gauge price and the default.
        r.material_by_gauge = {{"20", number(9, 3)}, {"24", number(9, 2)}};
        r.shop_rate = number(150, 2);
        r.field_rate = number(150, 2);
        // Round Duct and End Cap are left out here and in the accessories, so types without rates
        // occur as well.
        r.labour_by_type = {{"Straight Duct", {number(2, 3), number(1, 4), number(2, 3), number(1, 4)}},
                            {"Elbow", {number(2, 3), number(1, 4), number(2, 3), number(1, 4)}}};
        r.accessories_by_type = {{"Straight Duct", {number(5, 2), number(3, 3), number(9, 2)}}};
        // One tag is insulated; T1 exists when at least two groups are drawn.
        r.insulation_by_tag = {{"T1", {"wrap", number(30, 2)}}};
        r.overhead_pct = number(30, 2);
        r.profit_pct = number(20, 2);
        r.tax_pct = number(15, 3);

        std::vector<BidItem> items;
        // Zero groups is a possible draw, and the sums must then hold for an empty job too.
        const int groups = std::uniform_int_distribution<int>(0, 4)(gen);
        for (int g = 0; g < groups; ++g) {
            const int n = std::uniform_int_distribution<int>(1, 6)(gen);
            for (int k = 0; k < n; ++k) {
                const std::string& type = types[gen() % types.size()];
                // The two duct types get a length; elbows and end caps leave it empty.
                std::optional<ExactDecimal> length;
                if (type == "Straight Duct" || type == "Round Duct") {
                    length = number(6, 4);
                }
                items.push_back({"T" + std::to_string(g), type, gauges[gen() % gauges.size()], number(40, 3),
                                 number(400, 2), length});
            }
        }
        const Bid bid = price_bid(items, r);
        BidFigures sum;
        for (const BidGroup& g : bid.groups) {
            BidFigures of_items;
            // The group holds indexes, and the same index serves for bid.items and bid.costs.
            for (std::size_t i : g.items) {
                const ItemCost& c = bid.costs[i];
                for (const ExactDecimal* v : {&c.material, &c.fabrication, &c.installation, &c.accessories}) {
                    // A value equal to its own rounding has no more than two places, so the group
                    // sums below add amounts that are already rounded.
                    EXPECT_EQ(v->rounded(2), *v);
                }
                of_items.material_kg += bid.items[i].gross;
                of_items.material += c.material;
                of_items.fabrication_hours += c.fabrication_hours;
                of_items.fabrication += c.fabrication;
                of_items.installation_hours += c.installation_hours;
                of_items.installation += c.installation;
                of_items.accessories += c.accessories;
            }
            // Insulation is priced per group and has no item lines to add up, so it is copied from
            // the group and not checked independently here.
            of_items.insulation = g.figures.insulation;
            // Weight and hours are left out, as the subtotal adds money alone.
            of_items.subtotal = of_items.material + of_items.fabrication + of_items.installation +
                                of_items.accessories + of_items.insulation;
            EXPECT_EQ(of_items, g.figures) << g.tag;
            sum.material_kg += g.figures.material_kg;
            sum.material += g.figures.material;
            sum.fabrication_hours += g.figures.fabrication_hours;
            sum.fabrication += g.figures.fabrication;
            sum.installation_hours += g.figures.installation_hours;
            sum.installation += g.figures.installation;
            sum.accessories += g.figures.accessories;
            sum.insulation += g.figures.insulation;
            sum.subtotal += g.figures.subtotal;
        }
        EXPECT_EQ(sum, bid.job);
        // The total is compared without rounding the right-hand side, so the markups must already
        // be rounded amounts for the printed figures to add up.
        EXPECT_EQ(bid.total, bid.job.subtotal + bid.overhead + bid.profit + bid.tax);
        // The cells are the figures as shown, and the job's line adds up from the groups' lines.
        const auto cells = bid_cells(bid);
        // One line per group plus the job's line; the loops below index the cells by group and
        // rely on this.
        ASSERT_EQ(cells.size(), bid.groups.size() + 1);
        // Column 0 is the tag and columns 10 to 13 are blank in group lines, so 1 to 9 are the
        // ones that can be added.
        for (std::size_t col = 1; col <= 9; ++col) {
            ExactDecimal of_lines;
            for (std::size_t g = 0; g < bid.groups.size(); ++g) {
                // The text is parsed back, so a figure that lost places when printed would show up
                // as a difference. Weights are drawn with two places and fit the cells exactly.
                of_lines += dec(cells[g][col]);
            }
            EXPECT_EQ(of_lines, dec(cells.back()[col])) << col;
        }
        // Total in column 13 against subtotal, overhead, profit and tax in columns 9 to 12, again
        // taken from the printed text.
        EXPECT_EQ(dec(cells.back()[13]), dec(cells.back()[9]) + dec(cells.back()[10]) +
                                             dec(cells.back()[11]) + dec(cells.back()[12]));
    }
}

}  // namespace
}  // namespace sarvik
