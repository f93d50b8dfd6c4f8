/*
 * Tests undo and redo over snapshots of a whole job: records, schedule, name, pressure class, unit
 * and factor. A JobState is taken before and after an edit and both go to record(); undo() and
 * redo() take the current state and return the one to restore, or nothing at the end of the
 * history. The caller must put the returned state back into the job. Snapshots share unchanged
 * records and schedules, and SharedRowStore copies its records before a change when another holder
 * still has them.
 */
#include "takeoff/job_history.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records.h"

namespace sarvik {
namespace {

// The Width is the first value, so later checks read it as vals[0].
RowRecord cap(double width) {
    return rec("End Cap", {{"Width", width}, {"Height", 100}});
}

// A small job the tests change step by step.
struct Job {
    RowStore store;
    GaugeSchedule schedule = default_gauge_schedule();
    std::string name = "Job";
    std::string pressure = "Low Pressure";
    std::string unit = "mm";
    std::string wastage = "15";
    JobState last;

    // Passing the previous snapshot lets unchanged parts be shared with it instead of copied.
    JobState snap(const JobState* previous = nullptr) const {
        return snapshot_job(store, schedule, name, pressure, unit, wastage, previous);
    }
    // Assigns copies of the store and the schedule, not the pointers, so later edits of the job do
    // not reach the snapshot.
    void restore(const JobState& s) {
        store = *s.store;
        schedule = *s.schedule;
        name = s.project_name;
        pressure = s.pressure;
        unit = s.unit;
        wastage = s.wastage;
    }
};

TEST(JobHistory, UndoAndRedoRestoreEveryPartExactly) {
    Job job;
    JobHistory history;
    std::vector<JobState> seen{job.snap()};
    auto change = [&](auto edit, JobHistory::Change kind = JobHistory::Change::Other) {
        // Taken as a copy, since push_back below may move the elements of seen and leave a
        // reference dangling.
        JobState before = seen.back();
        edit();
        seen.push_back(job.snap(&before));
        history.record(before, seen.back(), kind);
    };
    change([&] { job.store.put("id_1", cap(100)); });
    change([&] { job.store.put("id_2", cap(200)); });
    change([&] { job.store.put("id_1", cap(150)); });  // replaced in place: the order matters
    // Changes the gauge text, the third value, in the first row of the first class.
    change([&] { job.schedule.as_object()[0].value.as_array()[0].as_array()[2] = Value("28"); });
    change([&] { job.pressure = "High Pressure"; });
    change([&] { job.unit = "Inch"; });
    change([&] { job.wastage = "10"; }, JobHistory::Change::Factor);
    // Two parts change inside one edit, so they are recorded as one step and come back together.
    change([&] {
        job.store.clear();
        job.name = "Loaded";
    });
    ASSERT_EQ(history.undo_steps(), seen.size() - 1);

    for (std::size_t i = seen.size() - 1; i > 0; --i) {
        // The current state is handed over so that a later redo can return to it.
        auto back = history.undo(job.snap());
        ASSERT_TRUE(back.has_value());
        job.restore(*back);
        // This snapshot is made without a previous one, so same_as has to hold for a separate copy
        // of the records.
        EXPECT_TRUE(job.snap().same_as(seen[i - 1])) << "undo to step " << i - 1;
        EXPECT_EQ(job.store, *seen[i - 1].store);
    }
    EXPECT_FALSE(history.can_undo());
    EXPECT_FALSE(history.undo(job.snap()).has_value());

    for (std::size_t i = 1; i < seen.size(); ++i) {
        auto next = history.redo(job.snap());
        ASSERT_TRUE(next.has_value());
        job.restore(*next);
        EXPECT_TRUE(job.snap().same_as(seen[i])) << "redo to step " << i;
    }
    EXPECT_FALSE(history.can_redo());
    EXPECT_EQ(job.store.size(), 0u);
    EXPECT_EQ(job.name, "Loaded");
}

TEST(JobHistory, ANewChangeDropsTheRedoStepsAndNoChangeRecordsNothing) {
    Job job;
    JobHistory history;
    JobState a = job.snap();
    job.store.put("id_1", cap(100));
    JobState b = job.snap(&a);
    history.record(a, b);
    history.record(b, job.snap(&b));  // a rebuild that changed nothing
    EXPECT_EQ(history.undo_steps(), 1u);

    auto back = history.undo(b);
    ASSERT_TRUE(back);
    EXPECT_TRUE(history.can_redo());
    job.restore(*back);
    // Starts from the restored state, so the next record() follows on from where the undo left the
    // job.
    JobState c = job.snap(&*back);
    job.wastage = "5";
    history.record(c, job.snap(&c));
    EXPECT_FALSE(history.can_redo());
    EXPECT_EQ(history.undo_steps(), 1u);
}

TEST(JobHistory, FactorKeystrokesMakeOneStepAndTheHistoryIsBounded) {
    Job job;
    JobHistory history(3);
    JobState start = job.snap();
    JobState last = start;
    for (const char* text : {"1", "12", "12.", "12.5"}) {
        job.wastage = text;
        JobState now = job.snap(&last);
        // Four Factor changes in a row, from 15 through 1, 12 and "12." to 12.5, are merged into
        // one step that keeps the first "before".
        history.record(last, now, JobHistory::Change::Factor);
        last = now;
    }
    EXPECT_EQ(history.undo_steps(), 1u);
    // The one step goes back to before the first keystroke; the records were never copied.
    auto back = history.undo(last);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->wastage, "15");
    EXPECT_EQ(back->store.get(), start.store.get());
    EXPECT_EQ(last.store.get(), start.store.get());

    JobState s = *back;
    // The job itself was not restored, so the first of these steps holds both the factor 12.5 and
    // id_1. Five steps are recorded and the limit of 3 drops the first two.
    for (int i = 1; i <= 5; ++i) {
        job.store.put("id_" + std::to_string(i), cap(100 * i));
        JobState now = job.snap(&s);
        history.record(s, now);
        s = now;
    }
    EXPECT_EQ(history.undo_steps(), 3u);  // the oldest two are gone
    int undone = 0;
    while (auto prev = history.undo(s)) {
        s = *prev;
        ++undone;
    }
    EXPECT_EQ(undone, 3);
    // The steps for id_5, id_4 and id_3 were undone; id_1 and id_2 can no longer be taken back.
    EXPECT_EQ(s.store->size(), 2u);
}

TEST(JobHistory, AVeryLargeJobKeepsFewerSteps) {
    // Records held are bounded: ten steps of a 300-record job exceed 1000 records; the newest stay.
    Job job;
    // Limits of 200 steps and 1000 records. Each step holds another store of 300 records, so three
    // steps make 900 and a fourth would make 1200.
    JobHistory history(200, 1000);
    for (int i = 0; i < 300; ++i) {
        job.store.put("id_" + std::to_string(i), cap(i));
    }
    JobState s = job.snap();
    for (int i = 0; i < 10; ++i) {
        // The id exists already, so the record is replaced and the store stays at 300.
        job.store.put("id_" + std::to_string(i), cap(1000 + i));
        JobState now = job.snap(&s);
        history.record(s, now);
        s = now;
    }
    EXPECT_EQ(history.undo_steps(), 3u);
    auto back = history.undo(s);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->store->find("id_9")->vals[0].value, 9);  // before the last change
    EXPECT_EQ(back->store->find("id_8")->vals[0].value, 1008);
}

TEST(SharedRowStore, SnapshotsShareTheStoreAndAChangeNeverReachesThem) {
    SharedRowStore store;
    store.put("id_1", cap(100));
    GaugeSchedule schedule = default_gauge_schedule();
    auto snap = [&](const JobState* previous) {
        return snapshot_job(store, schedule, "Job", "Low Pressure", "mm", "15", previous);
    };
    // The store is shared even without a previous snapshot, as the handle gives out its own
    // pointer. The plain schedule is shared through the previous one.
    JobState a = snap(nullptr);
    JobState b = snap(&a);
    EXPECT_EQ(a.store.get(), &store.get());  // shared, not copied
    EXPECT_EQ(b.store.get(), a.store.get());
    EXPECT_EQ(b.schedule.get(), a.schedule.get());

    store.put("id_1", cap(150));  // copied first: the snapshots keep what they saw
    store.put("id_2", cap(200));
    EXPECT_EQ(a.store->find("id_1")->vals[0].value, 100);
    EXPECT_EQ(a.store->size(), 1u);
    EXPECT_EQ(store.find("id_1")->vals[0].value, 150);
    EXPECT_EQ(store.size(), 2u);
    JobState c = snap(&b);
    EXPECT_NE(c.store.get(), a.store.get());
    EXPECT_FALSE(c.same_as(a));

    // A copy of the handle is a second holder too; a change that changes nothing copies nothing.
    SharedRowStore kept = store;
    EXPECT_EQ(store.erase(std::vector<std::string>{"id_9"}), 0u);
    EXPECT_FALSE(store.erase("id_9"));
    EXPECT_FALSE(store.add("id_1", cap(1)));
    EXPECT_EQ(&store.get(), &kept.get());
    // A real change while kept holds the same records, so kept still has its two afterwards.
    store.clear();
    EXPECT_TRUE(store.empty());
    EXPECT_EQ(kept.size(), 2u);

    // A store taken back from a snapshot, as an undo does, is changed only on a copy.
    SharedRowStore restored(a.store);
    restored.put("id_3", cap(300));
    EXPECT_EQ(a.store->size(), 1u);
    EXPECT_EQ(restored.size(), 2u);
    // The copy carries over the old records: id_1 is equal in both stores, and id_3 is in the
    // restored one alone.
    EXPECT_EQ(restored.entries().front().second, a.store->entries().front().second);
}

}  // namespace
}  // namespace sarvik
