// The commands on the open job without a window: each prices the job once and tells the views, a
// command the schedule cannot price leaves the job as it was, and the history takes every change back.
#include "takeoff/job_session.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "records.h"

namespace sarvik {
namespace {

// A session with views that keep what they were told.
struct Shown {
    std::vector<TableRow> rows;
    Totals totals;
    int tables = 0;
    int changes = 0;
    int restores = 0;
};

class Session : public testing::Test {
protected:
    void SetUp() override {
        JobViews views;
        views.show_table = [this](ResultsTable table, const std::shared_ptr<PricedJob>&) {
            shown.rows = std::move(table.rows);
            shown.totals = table.totals;
            ++shown.tables;
        };
        views.append_row = [this](TableRow row, const Totals& totals) {
            shown.rows.push_back(std::move(row));
            shown.totals = totals;
        };
        views.clear_table = [this] {
            shown.rows.clear();
            shown.totals = {};
        };
        views.restored = [this] { ++shown.restores; };
        views.changed = [this] { ++shown.changes; };
        session.set_views(std::move(views));
        session.start_history_here();
    }
    std::vector<std::string> ids() const {
        std::vector<std::string> out;
        for (const auto& e : session.store()) {
            out.push_back(e.first.str());
        }
        return out;
    }
    std::vector<std::string> column(std::size_t c) const {
        std::vector<std::string> out;
        for (const TableRow& r : shown.rows) {
            out.push_back(r.cells[c]);
        }
        return out;
    }
    void commit(RowRecord r, std::optional<std::string> into = std::nullopt) {
        auto done = session.commit(std::move(r), into);
        ASSERT_TRUE(done.ok()) << done.error();
    }

    GaugeSchedule schedule = default_gauge_schedule();
    JobSession session{schedule};
    Shown shown;
};

RowRecord cap(double w, const char* tag = "A") {
    return rec("End Cap", {{"Width", w}, {"Height", 1000}}, tag);
}

TEST_F(Session, StartsWithThePricedEmptyJob) {
    ASSERT_NE(session.priced(), nullptr);
    EXPECT_EQ(session.priced()->row_count(), 0u);
    EXPECT_EQ(session.settings(), (JobSettings{"", "Low Pressure", "mm", "15"}));
    EXPECT_FALSE(session.history().can_undo());
}

// Each command from the same two-item job: what the table shows and what the store holds after it.
TEST_F(Session, EachCommandPricesOnceAndShowsItsTable) {
    struct Case {
        const char* name;
        std::function<void(JobSession&)> command;
        std::vector<std::string> numbers;  // the "#" column
        std::vector<std::string> areas;    // the area column
        std::string total_area;
        int tables;  // tables shown by the command
    };
    const std::vector<Case> cases = {
        {"commit adds",
         [](JobSession& s) { ASSERT_TRUE(s.commit(cap(3000, "B"), std::nullopt).ok()); },
         {"", "1", "2", "", "3"},
         {"3.000", "1.000", "2.000", "3.000", "3.000"},
         "6.000",
         1},
        {"commit into an id replaces in place",
         [](JobSession& s) { ASSERT_TRUE(s.commit(cap(4000), s.store().entries()[0].first.str()).ok()); },
         {"", "1", "2"},
         {"6.000", "4.000", "2.000"},
         "6.000",
         1},
        {"add puts several records last, grouped, as one step",
         [](JobSession& s) {
             ASSERT_TRUE(s.add({cap(3000, "B"), cap(500)}).ok());
         },
         {"", "1", "2", "3", "", "4"},
         {"3.500", "1.000", "2.000", "0.500", "3.000", "3.000"},
         "6.500",
         1},
        {"erase",
         [](JobSession& s) { ASSERT_TRUE(s.erase({s.store().entries()[1].first.str()}).ok()); },
         {"", "1"},
         {"1.000", "1.000"},
         "1.000",
         1},
        {"duplicate appends a provisional row",
         [](JobSession& s) { ASSERT_TRUE(s.duplicate(s.store().entries()[0].first.str())); },
         {"", "1", "2", "4"},
         {"3.000", "1.000", "2.000", "1.000"},
         "4.000",
         0},
        {"clear", [](JobSession& s) { s.clear(); }, {}, {}, "0.000", 0},
        {"a factor and a rebuild",
         [](JobSession& s) {
             s.set_wastage("0");
             ASSERT_TRUE(s.rebuild().ok());
         },
         {"", "1", "2"},
         {"3.000", "1.000", "2.000"},
         "3.000",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session.clear();
        commit(cap(1000));
        commit(cap(2000));
        int tables = shown.tables;
        std::size_t steps = session.history().undo_steps();
        c.command(session);
        EXPECT_EQ(column(0), c.numbers);
        EXPECT_EQ(column(3), c.areas);
        EXPECT_EQ(summary_texts(shown.totals)[0], "Total Area: " + c.total_area + " m²");
        EXPECT_EQ(shown.tables - tables, c.tables);
        EXPECT_EQ(session.history().undo_steps(), steps + 1);
        // The priced job is the table's: the explanations and the report read the same figures.
        EXPECT_EQ(session.priced()->row_count(), shown.rows.size());
        EXPECT_EQ(summary_texts(session.priced()->shown_totals()), summary_texts(shown.totals));
    }
}

// For a view that shows the priced job, the session writes no table; a rebuild after a change of the
// factor alone works out the gross weights from the job priced last, and every other change (a record,
// the class, the schedule's rows edited in place, an append) prices the job in full: after each command the
// job shown is the one a fresh pricing gives.
TEST(SessionForAPricedView, EveryCommandShowsTheJobAFreshPricingGives) {
    GaugeSchedule schedule = default_gauge_schedule();
    JobSession session{schedule};
    std::shared_ptr<PricedJob> shown;
    int tables = 0;
    JobViews views;
    views.show_priced = [&](const std::shared_ptr<PricedJob>& priced) { shown = priced; };
    views.show_table = [&](ResultsTable, const std::shared_ptr<PricedJob>&) { ++tables; };
    views.append_row = [](TableRow, const Totals&) {};
    session.set_views(std::move(views));
    session.start_history_here();
    auto rebuild = [&] { ASSERT_TRUE(session.rebuild().ok()); };
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"commit", [&] { ASSERT_TRUE(session.commit(cap(1000), std::nullopt).ok()); }},
        {"commit another tag", [&] { ASSERT_TRUE(session.commit(cap(2500, "B"), std::nullopt).ok()); }},
        {"factor",
         [&] {
             session.set_wastage("7.5");
             rebuild();
         }},
        {"factor again",
         [&] {
             session.set_wastage("");
             rebuild();
         }},
        {"schedule rows edited in place",
         [&] {
             Value& low = *session.schedule().find("Low Pressure");
             for (Value& row : low.as_array()) {
                 row.as_array()[4] = Value(20.5);  // every sheet weight
             }
             rebuild();
         }},
        {"class",
         [&] {
             session.set_pressure("High Pressure");
             rebuild();
         }},
        {"duplicate, then the factor",
         [&] {
             ASSERT_TRUE(session.duplicate(session.store().entries()[0].first.str()));
             session.set_wastage("30");
             rebuild();
         }},
        {"undo", [&] { ASSERT_TRUE(session.undo().has_value()); }},
    };
    for (const auto& [name, step] : steps) {
        SCOPED_TRACE(name);
        step();
        ASSERT_NE(shown, nullptr);
        ASSERT_EQ(shown, session.priced());
        const JobSettings& s = session.settings();
        auto fresh = build_results_table(session.store(), schedule, s.pressure, s.unit, s.wastage);
        ASSERT_TRUE(fresh.ok());
        ResultsTable table;
        write_results_table(table, *shown, Unit::named(s.unit));
        EXPECT_EQ(table.rows, fresh->rows);
        EXPECT_EQ(summary_texts(shown->shown_totals()), summary_texts(fresh->totals));
    }
    EXPECT_EQ(tables, 0);
}

TEST_F(Session, ACommandTheScheduleCannotPriceLeavesTheJobAsItWas) {
    commit(cap(1000));
    session.set_pressure("Extreme Pressure");
    const std::vector<std::string> before = ids();
    const int tables = shown.tables;
    const std::size_t steps = session.history().undo_steps();
    for (const auto& command : std::vector<std::function<Result<void>()>>{
             [&] { return session.commit(cap(2000), std::nullopt); },
             [&] { return session.commit(cap(2000), before[0]); },
             [&] {
                 return session.add({cap(2000), cap(3000)});
             },
             [&] { return session.rebuild(); },
         }) {
        auto done = command();
        ASSERT_FALSE(done.ok());
        EXPECT_NE(done.error().find("\"Extreme Pressure\""), std::string::npos) << done.error();
        EXPECT_EQ(ids(), before);
        EXPECT_EQ(session.store().find(before[0])->vals[0].value, 1000);
    }
    EXPECT_EQ(shown.tables, tables);
    EXPECT_EQ(session.history().undo_steps(), steps);
    EXPECT_FALSE(session.duplicate("id_none"));
}

TEST_F(Session, UndoAndRedoWalkEveryStepAndFactorEditsMakeOne) {
    commit(cap(1000));
    commit(cap(2000));
    for (const char* text : {"1", "12", "12.5"}) {  // one keystroke each
        session.set_wastage(text);
        ASSERT_TRUE(session.rebuild().ok());
    }
    ASSERT_EQ(session.history().undo_steps(), 3u);
    struct Step {
        bool undo;
        std::size_t items;
        const char* wastage;
    };
    for (const Step& s : {Step{true, 2, "15"}, Step{true, 1, "15"}, Step{true, 0, "15"}, Step{false, 1, "15"},
                          Step{false, 2, "15"}, Step{false, 2, "12.5"}}) {
        auto done = s.undo ? session.undo() : session.redo();
        ASSERT_TRUE(done.has_value());
        EXPECT_TRUE(done->ok());
        EXPECT_EQ(session.store().size(), s.items);
        EXPECT_EQ(session.settings().wastage, s.wastage);
        EXPECT_EQ(shown.rows.size(), s.items == 0 ? 0 : s.items + 1);
    }
    EXPECT_EQ(shown.restores, 6);
    EXPECT_FALSE(session.redo().has_value());
    // A change after an undo drops what could be redone.
    ASSERT_TRUE(session.undo().has_value());
    commit(cap(500));
    EXPECT_FALSE(session.history().can_redo());
}

TEST_F(Session, ATypedProjectNameIsNoStepAndStaysThroughAnUndo) {
    commit(cap(1000));
    session.type_project_name("Tower B");
    EXPECT_EQ(session.history().undo_steps(), 1u);
    commit(cap(2000));
    ASSERT_TRUE(session.undo().has_value());
    EXPECT_EQ(session.settings().project_name, "Tower B");
    // A name the program sets (a load) is a setting of the next step, which an undo takes back.
    session.set_project_name("Loaded");
    commit(cap(3000));
    ASSERT_TRUE(session.undo().has_value());
    EXPECT_EQ(session.settings().project_name, "Tower B");
}

TEST_F(Session, ALoadIsPricedBeforeAnythingChangesAndCanBeTheBottomOfTheHistory) {
    commit(cap(1000));
    RowStore file = store_of({cap(2000, "F"), cap(3000, "F")});
    auto refused = session.price_load(file, default_gauge_schedule(), {"Job", "No Such Class", "Inch", "10"});
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(session.store().size(), 1u);

    auto load = session.price_load(file, default_gauge_schedule(), {"Job", "Medium Pressure", "Inch", "10"});
    ASSERT_TRUE(load.ok()) << load.error();
    EXPECT_EQ(session.store().size(), 1u);  // nothing changes until it is applied
    session.apply(std::move(*load));
    EXPECT_EQ(session.settings(), (JobSettings{"Job", "Medium Pressure", "Inch", "10"}));
    EXPECT_EQ(column(1), (std::vector<std::string>{"Unit: F", "End Cap", "End Cap"}));
    EXPECT_EQ(shown.rows[1].cells[2], "W=80.0 | H=40.0");  // shown in inches
    // The load is an undo step; started here, it is the bottom.
    EXPECT_TRUE(session.history().can_undo());
    session.start_history_here();
    EXPECT_FALSE(session.undo().has_value());
    EXPECT_EQ(session.store().size(), 2u);
}

TEST_F(Session, RatesAreAStepOfTheirOwnAndTravelWithALoad) {
    int rates_told = 0;
    JobViews views;
    views.rates_changed = [&rates_told] { ++rates_told; };
    session.set_views(std::move(views));
    commit(cap(1000));
    EXPECT_EQ(session.rates(), nullptr);

    Rates shop;
    shop.shop_rate = ExactDecimal(68);
    session.set_rates(JobRates::of(shop));
    ASSERT_NE(session.rates(), nullptr);
    EXPECT_EQ(session.rates()->rates().shop_rate, ExactDecimal(68));
    EXPECT_EQ(rates_told, 1);
    Rates dearer = shop;
    dearer.shop_rate = ExactDecimal(75);
    session.set_rates(JobRates::of(dearer));
    EXPECT_EQ(session.history().undo_steps(), 3u);  // the commit and each change of the rates

    ASSERT_TRUE(session.undo().value().ok());
    EXPECT_EQ(session.rates()->rates().shop_rate, ExactDecimal(68));
    ASSERT_TRUE(session.undo().value().ok());
    EXPECT_EQ(session.rates(), nullptr);
    EXPECT_EQ(session.store().size(), 1u);  // the records stay: only the rates were taken back
    EXPECT_EQ(rates_told, 4);
    ASSERT_TRUE(session.redo().value().ok());
    EXPECT_EQ(session.rates()->rates().shop_rate, ExactDecimal(68));

    // Setting the same rates again is no step: what can be redone stays.
    session.set_rates(JobRates::of(shop));
    EXPECT_TRUE(session.history().can_redo());
    EXPECT_EQ(session.history().undo_steps(), 2u);

    // A load brings its own rates, or none.
    auto load = session.price_load(store_of({cap(2000)}), default_gauge_schedule(), session.settings(),
                                   JobRates::of(dearer));
    ASSERT_TRUE(load.ok()) << load.error();
    session.apply(std::move(*load));
    EXPECT_EQ(session.rates()->rates().shop_rate, ExactDecimal(75));
    auto bare = session.price_load(store_of({cap(2000)}), default_gauge_schedule(), session.settings());
    ASSERT_TRUE(bare.ok()) << bare.error();
    session.apply(std::move(*bare));
    EXPECT_EQ(session.rates(), nullptr);
    ASSERT_TRUE(session.undo().value().ok());
    EXPECT_EQ(session.rates()->rates().shop_rate, ExactDecimal(75));
}

// A session whose view prices elsewhere: it keeps every pricing handed to it and gives the results back
// when the test says, in any order.
class SessionPricedElsewhere : public testing::Test {
protected:
    void SetUp() override {
        JobViews views;
        views.show_priced = [this](const std::shared_ptr<PricedJob>& priced) {
            shown = priced;
            ++tables;
        };
        views.append_row = [](TableRow, const Totals&) {};
        views.restored = [this] { ++restores; };
        views.price_elsewhere = [this](const PricingWork& work) {
            if (!elsewhere) {
                return false;
            }
            handed.push_back(work);
            return true;
        };
        session.set_views(std::move(views));
        session.start_history_here();
    }
    // Runs the pricing handed over `i`-th and gives its result back; whether it was shown.
    bool give_back(std::size_t i) {
        auto priced = handed.at(i).run();
        EXPECT_TRUE(priced.ok());
        return session.priced_elsewhere(handed[i].generation, std::move(*priced));
    }
    // The table shown is the fresh pricing of the job as it stands.
    void expect_shows_the_job() {
        ASSERT_NE(shown, nullptr);
        ASSERT_EQ(shown, session.priced());
        const JobSettings& s = session.settings();
        auto fresh = build_results_table(session.store(), schedule, s.pressure, s.unit, s.wastage);
        ASSERT_TRUE(fresh.ok());
        ResultsTable table;
        write_results_table(table, *shown, Unit::named(s.unit));
        EXPECT_EQ(table.rows, fresh->rows);
    }

    GaugeSchedule schedule = default_gauge_schedule();
    JobSession session{schedule};
    std::shared_ptr<PricedJob> shown;
    int tables = 0;
    int restores = 0;
    bool elsewhere = false;
    std::vector<PricingWork> handed;
};

TEST_F(SessionPricedElsewhere, AChangeIsRecordedAtOnceAndItsTableShownWhenItsPricingComesBack) {
    ASSERT_TRUE(session.commit(cap(1000), std::nullopt).ok());  // priced here
    elsewhere = true;
    std::shared_ptr<PricedJob> before = shown;
    ASSERT_TRUE(session.commit(cap(2000, "B"), std::nullopt).ok());
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].store, session.store().shared());
    EXPECT_EQ(handed[0].previous, nullptr);  // the store changed: the whole job is priced
    EXPECT_TRUE(session.pricing_pending());
    EXPECT_EQ(session.store().size(), 2u);
    EXPECT_EQ(shown, before);  // the table shows the job as it was meanwhile
    EXPECT_TRUE(session.history().can_undo());
    // Duplicate Row adds to the table shown, which is not the job's meanwhile.
    EXPECT_FALSE(session.duplicate(session.store().entries()[0].first.str()).has_value());
    EXPECT_EQ(session.store().size(), 2u);

    EXPECT_TRUE(give_back(0));
    EXPECT_FALSE(session.pricing_pending());
    expect_shows_the_job();
    EXPECT_EQ(shown->item_count(), 2u);
    // Its undo: the restored job is priced elsewhere as well.
    ASSERT_TRUE(session.undo().has_value());
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_TRUE(give_back(1));
    expect_shows_the_job();
    EXPECT_EQ(shown->item_count(), 1u);
    // Only the factor changed: the job priced last is handed over, for its gross weights only.
    session.set_wastage("30");
    ASSERT_TRUE(session.rebuild().ok());
    ASSERT_EQ(handed.size(), 3u);
    EXPECT_EQ(handed[2].previous, session.priced());
    EXPECT_TRUE(give_back(2));
    expect_shows_the_job();
}

TEST_F(SessionPricedElsewhere, ThePricingOfAJobChangedSinceIsNeverShown) {
    elsewhere = true;
    ASSERT_TRUE(session.commit(cap(1000), std::nullopt).ok());
    ASSERT_TRUE(session.commit(cap(2000, "B"), std::nullopt).ok());
    session.set_pressure("High Pressure");
    ASSERT_TRUE(session.rebuild().ok());
    ASSERT_EQ(handed.size(), 3u);
    const int tables_before = tables;
    // Overtaken results, in any order, show nothing.
    EXPECT_FALSE(give_back(1));
    EXPECT_FALSE(give_back(0));
    EXPECT_EQ(tables, tables_before);
    EXPECT_TRUE(session.pricing_pending());
    EXPECT_TRUE(give_back(2));
    expect_shows_the_job();
    EXPECT_EQ(shown->item_count(), 2u);
    EXPECT_EQ(shown->pressure(), "High Pressure");
    // Once shown, the same result again shows nothing.
    EXPECT_FALSE(give_back(2));

    // A table shown here (Clear Table) stands for a pricing still to come back.
    ASSERT_TRUE(session.commit(cap(3000), std::nullopt).ok());
    ASSERT_EQ(handed.size(), 4u);
    session.clear();
    EXPECT_FALSE(session.pricing_pending());
    EXPECT_FALSE(give_back(3));
    EXPECT_TRUE(session.store().empty());
}

TEST_F(SessionPricedElsewhere, DroppingThePricingPutsTheJobAndItsHistoryBackAsTheTableShowsThem) {
    ASSERT_TRUE(session.commit(cap(1000), std::nullopt).ok());
    ASSERT_TRUE(session.commit(cap(2000, "B"), std::nullopt).ok());
    ASSERT_TRUE(session.undo().has_value());  // one step to redo
    const JobState as_shown = session.state();
    std::shared_ptr<PricedJob> table = shown;
    const std::size_t undo_steps = session.history().undo_steps();
    elsewhere = true;

    struct Case {
        const char* name;
        std::function<void()> changes;
    };
    const std::vector<Case> cases = {
        {"a commit", [&] { ASSERT_TRUE(session.commit(cap(4000), std::nullopt).ok()); }},
        {"a redo", [&] { ASSERT_TRUE(session.redo().has_value()); }},
        {"an undo", [&] { ASSERT_TRUE(session.undo().has_value()); }},
        {"a class, then a commit and a factor",
         [&] {
             session.set_pressure("Medium Pressure");
             ASSERT_TRUE(session.rebuild().ok());
             ASSERT_TRUE(session.commit(cap(5000), std::nullopt).ok());
             session.set_wastage("40");
             ASSERT_TRUE(session.rebuild().ok());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        handed.clear();
        const int restores_before = restores;
        c.changes();
        ASSERT_FALSE(handed.empty());
        ASSERT_TRUE(session.pricing_pending());
        session.type_project_name("Block C");  // typed meanwhile: no step, and it stays
        session.drop_pricing();
        EXPECT_FALSE(session.pricing_pending());
        EXPECT_GT(restores, restores_before);
        JobState now = session.state();
        EXPECT_EQ(now.store, as_shown.store);
        EXPECT_EQ(*now.schedule, *as_shown.schedule);
        EXPECT_EQ(now.pressure, as_shown.pressure);
        EXPECT_EQ(now.wastage, as_shown.wastage);
        EXPECT_EQ(now.project_name, "Block C");
        EXPECT_EQ(session.priced(), table);
        EXPECT_EQ(shown, table);
        EXPECT_EQ(session.history().undo_steps(), undo_steps);
        EXPECT_TRUE(session.history().can_redo());
        for (std::size_t i = 0; i < handed.size(); ++i) {
            EXPECT_FALSE(give_back(i));
        }
        session.type_project_name("");
    }
    // The history works on from there: the redo brings the second commit back.
    elsewhere = false;
    ASSERT_TRUE(session.redo().has_value());
    EXPECT_EQ(session.store().size(), 2u);
    expect_shows_the_job();
}

TEST_F(SessionPricedElsewhere, AClassTheScheduleCannotPriceFailsAtOnceAndNothingIsHandedOver) {
    ASSERT_TRUE(session.commit(cap(1000), std::nullopt).ok());
    elsewhere = true;
    session.set_pressure("Extreme Pressure");
    EXPECT_FALSE(session.rebuild().ok());
    EXPECT_FALSE(session.commit(cap(2000), std::nullopt).ok());
    EXPECT_EQ(session.store().size(), 1u);
    EXPECT_TRUE(handed.empty());
    EXPECT_FALSE(session.pricing_pending());
}

TEST(PricingWork, ReportsTheRowsPricedAndStopsWhenAsked) {
    GaugeSchedule schedule = default_gauge_schedule();
    RowStore store;
    for (int i = 0; i < 10000; ++i) {
        store.put("id_" + std::to_string(i), cap(500 + i % 700, i % 3 == 0 ? "A" : "B"));  // two groups
    }
    PricingWork work{1,
                     std::make_shared<const RowStore>(std::move(store)),
                     std::make_shared<const GaugeSchedule>(schedule),
                     "Low Pressure",
                     "15",
                     nullptr};
    struct Watched final : Progress {
        std::vector<double> fractions;
        std::size_t stop_at = SIZE_MAX;
        void report(std::uint64_t done, std::uint64_t total) override {
            fractions.push_back(static_cast<double>(done) / static_cast<double>(total));
        }
        bool stop_requested() const override { return fractions.size() >= stop_at; }
    };
    Watched watched;
    auto priced = work.run(&watched);
    ASSERT_TRUE(priced.ok());
    auto plain = work.run();
    ASSERT_TRUE(plain.ok());
    EXPECT_EQ(priced->all_figures().size(), 10000u);
    EXPECT_EQ(summary_texts(priced->shown_totals()), summary_texts(plain->shown_totals()));
    ASSERT_GE(watched.fractions.size(), 3u);
    EXPECT_EQ(watched.fractions.front(), 0.0);
    for (std::size_t i = 1; i < watched.fractions.size(); ++i) {
        EXPECT_GT(watched.fractions[i], watched.fractions[i - 1]);
    }
    EXPECT_LT(watched.fractions.back(), 1.0);
    Watched stopping;
    stopping.stop_at = 2;
    EXPECT_THROW((void)work.run(&stopping), WorkStopped);
    EXPECT_EQ(stopping.fractions.size(), 2u);
}

}  // namespace
}  // namespace sarvik
