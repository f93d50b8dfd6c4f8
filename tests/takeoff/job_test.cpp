// The job priced once: its rows, groups, numbers and totals are those of the full rebuild, and the table
// written from it is the rebuild's table.
#include "takeoff/job.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "records.h"

namespace sarvik {
namespace {

// Shared by the PricedJob tests and const, so no test can change the gauges another one prices
// with. Those tests build a small store, price it through the priced() helper or the library calls
// directly, and compare the result with build_results_table, with a second full pricing, or with
// figures worked out by hand.
const GaugeSchedule kSchedule = default_gauge_schedule();

// Takes the wastage as the text a user types, so unreadable text can be priced too. The job is
// moved out of the result, since the result is a local that ends here.
PricedJob priced(const RowStore& store, const char* wastage = "15", const char* pressure = "Low Pressure") {
    auto job = PricedJob::price(store, kSchedule, pressure, Wastage::read(wastage));
    EXPECT_TRUE(job.ok()) << job.error();
    return std::move(job.value());
}

// The tags are interleaved, so table order differs from store order: id_1 and id_3 form group A,
// id_2 and id_6 form group B. The infinite width, the unknown type and the missing tag put
// non-finite sums and the fallback group into each test that uses this store.
RowStore mixed_job() {
    const double inf = std::numeric_limits<double>::infinity();
    return store_of({rec("Straight Duct", {{"Width", 500}, {"Height", 300}, {"Length", 1200}}, "A"),
                     rec("Round Duct", {{"Diameter", 300}, {"Length", 1000}}, "B"),
                     rec("Elbow", {{"Width", 400}, {"Height", 250}, {"Radius", 150}, {"Angle", 45}}, "A"),
                     rec("End Cap", {{"Width", inf}, {"Height", 200}}, "C"),
                     rec("Mystery", {{"W9", 12}}, std::nullopt),
                     rec("Offset", {{"Width", 600}, {"Height", 300}, {"L1", 400}, {"L2", 0.0005}}, "B")});
}

TEST(PricedJob, WritesTheRebuildsTableWithItsTotals) {
    const RowStore store = mixed_job();
    for (const char* unit : {"mm", "Inch"}) {
        // Covers a plain number, one padded with spaces, an empty field and a word. A word is not
        // refused: it is priced with the 15 percent fallback, as the last test in this file shows
        // for "x".
        for (const char* wastage : {"15", " 12.5 ", "", "ten"}) {
            SCOPED_TRACE(std::string(unit) + " / " + wastage);
            auto expected = build_results_table(store, kSchedule, "Low Pressure", unit, wastage);
            ASSERT_TRUE(expected.ok());
            PricedJob job = priced(store, wastage);
            ResultsTable table;
            write_results_table(table, job, Unit::named(unit));
            EXPECT_EQ(table.rows, expected->rows);
            EXPECT_EQ(table.dims_heading, expected->dims_heading);
            // Priced and written in one pass, over a table that held other rows.
            ResultsTable reused =
                *build_results_table(store_of({rec("End Cap", {{"Width", 1}, {"Height", 2}})}), kSchedule,
                                     "Low Pressure", "mm", "15");
            auto at_once = price_results_table(reused, store, kSchedule, "Low Pressure",
                                               Wastage::read(wastage), Unit::named(unit));
            ASSERT_TRUE(at_once.ok());
            EXPECT_EQ(reused.rows, expected->rows);
            EXPECT_EQ(reused.dims_heading, expected->dims_heading);
            // Totals are compared as summary texts. A not-a-number never equals itself as a
            // double, but its text does.
            EXPECT_EQ(summary_texts(reused.totals), summary_texts(count_totals(expected->rows)));
            EXPECT_EQ(at_once->row_count(), expected->rows.size());
            Totals counted = count_totals(expected->rows);
            // The totals as counted from the figures, not from written rows, are the same.
            PricedJob fresh = priced(store, wastage);
            // The braced list needs one element type, so the first pointer is cast to const to
            // match the second.
            for (const Totals* t : {static_cast<const Totals*>(&table.totals), &fresh.shown_totals()}) {
                EXPECT_EQ(summary_texts(*t), summary_texts(counted));
            }
        }
    }
}

// A row written alone is the row of the whole table, header, grouped item or appended item; a job priced
// again in another factor from the last one has the figures and sums of a full pricing in it.
TEST(PricedJob, ARowWrittenAloneAndAJobRepricedInAnotherFactorAreTheFullOnes) {
    const RowStore store = mixed_job();
    RowStore grown = store;
    // The mixed job holds six items, so the appended one gets number 7 and becomes the last row,
    // after the General group.
    grown.put("id_9", rec("Elbow", {{"Width", 400}, {"Height", 250}, {"Radius", 150}, {"Angle", 45}}, "A"));
    for (const char* unit : {"mm", "Inch"}) {
        PricedJob job = priced(store);
        job.append(grown.entries().back(), 7);
        ResultsTable table;
        write_results_table(table, job, Unit::named(unit));
        ASSERT_EQ(table.rows.size(), job.row_count());
        // The buffer starts as the appended item's row and is then written as row 0, a group
        // header. Cells left over from the item would make that first comparison fail.
        TableRow row = table.rows.back();  // written over, as the window's row is
        for (std::size_t r = 0; r < job.row_count(); ++r) {
            write_table_row(row, job, r, Unit::named(unit));
            EXPECT_EQ(row, table.rows[r]) << unit << " row " << r;
        }
    }
    // From a job whose shown totals were counted (their area and net are carried over) and from one whose
    // were not.
    const PricedJob counted = priced(store, "15");
    (void)counted.shown_totals();
    // The loop below never asks this job for its shown totals, so it stays the uncounted case for
    // all five factors.
    const PricedJob uncounted = priced(store, "15");
    for (const char* wastage : {"0", " 12.5 ", "", "ten", "1e300"}) {
        for (const PricedJob* before : {&counted, &uncounted}) {
            SCOPED_TRACE(std::string(wastage) + (before == &counted ? ", counted" : ", uncounted"));
            const PricedJob full = priced(store, wastage);
            const PricedJob again = PricedJob::with_wastage(*before, Wastage::read(wastage));
            // The text is kept exactly as typed, spaces included, although the percentage is read
            // from it.
            EXPECT_EQ(again.wastage().text, wastage);
            ASSERT_EQ(again.item_count(), full.item_count());
            for (std::size_t i = 0; i < full.item_count(); ++i) {
                const ItemFigures& a = again.figures(i);
                const ItemFigures& f = full.figures(i);
                EXPECT_EQ(a.gauge->gauge, f.gauge->gauge);
                // Bit for bit, infinities and not-a-numbers alike.
                for (auto [x, y] : {std::pair{a.area, f.area}, {a.net, f.net}, {a.gross, f.gross}}) {
                    // Plain equality covers finite values and infinities; the second half is
                    // needed because two not-a-numbers compare unequal.
                    EXPECT_TRUE(x == y || (std::isnan(x) && std::isnan(y))) << i << ": " << x << " " << y;
                }
            }
            for (std::size_t g = 0; g < full.groups().size(); ++g) {
                const Totals& a = again.groups()[g].sums;
                const Totals& f = full.groups()[g].sums;
                // Only gross depends on the factor, so it is compared as a raw double; the texts
                // below cover the sums as a user sees them.
                EXPECT_TRUE(a.gross == f.gross || (std::isnan(a.gross) && std::isnan(f.gross))) << g;
                EXPECT_EQ(summary_texts(a), summary_texts(f));
            }
            const Totals& a = again.shown_totals();
            const Totals& f = full.shown_totals();
            for (auto [x, y] : {std::pair{a.area, f.area}, {a.net, f.net}, {a.gross, f.gross}}) {
                EXPECT_TRUE(x == y || (std::isnan(x) && std::isnan(y))) << x << " " << y;
            }
        }
    }
}

// Row numbers count headers, item indexes do not. Row 5 follows the headers of A and B and three
// items, so it is item index 3, shown as number 4, and holds id_6.
TEST(PricedJob, MapsEveryTableRowToItsGroupOrItem) {
    const RowStore store = mixed_job();
    PricedJob job = priced(store);
    // Groups in first-appearance order: A (items 1-2), B (3-4), C (5), General (6).
    struct Case {
        std::size_t row;
        bool header;
        std::size_t index;   // the group's, or the item's
        std::size_t number;  // the item's "#"
        const char* id;
    };
    const std::vector<Case> cases = {
        {0, true, 0, 0, ""},      {1, false, 0, 1, "id_1"}, {2, false, 1, 2, "id_3"},
        {3, true, 1, 0, ""},      {4, false, 2, 3, "id_2"}, {5, false, 3, 4, "id_6"},
        {6, true, 2, 0, ""},      {7, false, 4, 5, "id_4"}, {8, true, 3, 0, ""},
        {9, false, 5, 6, "id_5"},
    };
    ASSERT_EQ(job.row_count(), cases.size());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        auto at = job.row(c.row);
        ASSERT_TRUE(at);
        EXPECT_EQ(at->header, c.header);
        EXPECT_EQ(at->index, c.index);
        // On a header row the index names a group, so using it with number() or entry() would read
        // an unrelated item.
        if (!c.header) {
            EXPECT_EQ(job.number(at->index), c.number);
            EXPECT_EQ(job.entry(at->index).first, c.id);
        }
    }
    // Rows run from 0 to 9, so asking for row 10 gives an empty result.
    EXPECT_FALSE(job.row(cases.size()));
    EXPECT_EQ(job.groups()[1].records.tag, "B");
    // A group's first is an item index, not a table row: A takes items 0 and 1, so B begins at 2,
    // although its header is row 3.
    EXPECT_EQ(job.groups()[1].first, 2u);
    EXPECT_EQ(job.groups()[3].records.tag, "General");
}

TEST(PricedJob, GroupSumsAreTheUnroundedSumsOfTheirItems) {
    const RowStore store = store_of({rec("End Cap", {{"Width", 333.3}, {"Height", 1}}),
                                     rec("End Cap", {{"Width", 333.3}, {"Height", 1}}),
                                     rec("End Cap", {{"Width", 333.3}, {"Height", 1}})});
    PricedJob job = priced(store, "0");
    // Each area is 0.0003333 m², shown as 0.000; the group's sum is taken before rounding.
    EXPECT_DOUBLE_EQ(job.groups()[0].sums.area, 3 * 333.3 / 1'000'000);
    // Exact equality holds only while the sum is taken in item order, because floating-point
    // addition depends on the order.
    EXPECT_EQ(job.groups()[0].sums.net, job.figures(0).net + job.figures(1).net + job.figures(2).net);
    EXPECT_EQ(job.shown_totals().area, 0.0);  // the shown cells are 0.000 each
}

TEST(PricedJob, AnAppendedItemIsNumberedAsShownAndCounted) {
    RowStore store = store_of({rec("Straight Duct", {{"Width", 500}, {"Height", 300}, {"Length", 1200}}, "A"),
                               rec("Round Duct", {{"Diameter", 300}, {"Length", 1000}}, "B")});
    PricedJob job = priced(store);
    // Appending uses a copy so that store keeps its two records and can be priced again below as
    // the baseline.
    RowStore grown = store;
    grown.put("id_7", rec("End Cap", {{"Width", 1000}, {"Height", 1000}}, "A"));
    // The number comes from the caller and is not derived from the item count: this is the third
    // item, yet it shows 5.
    job.append(grown.entries().back(), 5);
    // Two headers, two grouped items and the appended one make five rows. The appended item gets
    // no header, even though its tag A already has a group.
    ASSERT_EQ(job.row_count(), 5u);
    auto at = job.row(4);
    ASSERT_TRUE(at);
    EXPECT_FALSE(at->header);
    EXPECT_EQ(job.number(at->index), 5u);
    EXPECT_EQ(job.entry(at->index).first, "id_7");
    // The end cap of 1 m² counts in the totals, not in its tag's group.
    EXPECT_NEAR(job.shown_totals().area - priced(store).shown_totals().area, 1.0, 1e-9);
    EXPECT_EQ(job.groups()[0].sums.area, priced(store).groups()[0].sums.area);
}

TEST(PricedJob, FailsWhenTheScheduleCannotPriceTheClassAndNotForAnEmptyJob) {
    auto failed = PricedJob::price(mixed_job(), kSchedule, "Extreme Pressure", Wastage::read("15"));
    ASSERT_FALSE(failed.ok());
    // The message must quote the class name, so the user can tell which setting was refused.
    EXPECT_NE(failed.error().find("\"Extreme Pressure\""), std::string::npos) << failed.error();
    // The table priced into stays as it was.
    ResultsTable table = *build_results_table(mixed_job(), kSchedule, "Low Pressure", "mm", "15");
    const ResultsTable before = table;
    EXPECT_FALSE(price_results_table(table, mixed_job(), kSchedule, "Extreme Pressure", Wastage::read("15"),
                                     Unit::named("mm"))
                     .ok());
    EXPECT_EQ(table.rows, before.rows);
    // With no items there is nothing to look up, so even an unknown class succeeds. The gauges
    // pointer is then null, and callers must check it before use.
    RowStore none;
    auto empty = PricedJob::price(none, kSchedule, "Extreme Pressure", Wastage::read("15"));
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ(empty->row_count(), 0u);
    EXPECT_EQ(empty->gauges(), nullptr);
}

// An inch counts as 25 mm here, not 25.4, so a width of 2000 mm shows as 80.0.
TEST(JobSettingsTypes, TheUnitCarriesItsFactorAndTheWastageItsText) {
    EXPECT_EQ(Unit::named("Inch").factor, 25);
    EXPECT_EQ(Unit::named("mm").factor, 1);
    // An unknown unit name falls back to mm instead of failing.
    EXPECT_EQ(Unit::named("cm").name, "mm");
    Wastage w = Wastage::read(" 12.5 ");
    EXPECT_EQ(w.text, " 12.5 ");
    EXPECT_EQ(w.factor.percent, 12.5);
    EXPECT_EQ(Wastage::read("x").factor.read, WastageFactor::Read::NotANumber);
    // The percentage alone cannot tell a typed 15 from the fallback; the read state checked above
    // can.
    EXPECT_EQ(Wastage::read("x").factor.percent, 15);
}

}  // namespace
}  // namespace sarvik
