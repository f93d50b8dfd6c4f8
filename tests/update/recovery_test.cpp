#include "update/recovery.h"

#include <gtest/gtest.h>

#include <thread>

#include "support/temp_dir.h"

namespace sarvik::update {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

TEST(RecoveryFiles, HaveNamesOfTheirOwnAndTheNewestComesFirst) {
    for (const char* name :
         {"update-recovery.sarvik", "update-recovery-2.sarvik", "update-recovery-10.sarvik"}) {
        EXPECT_TRUE(is_recovery_file_name(name)) << name;
    }
    for (const char* name :
         {"update-recovery-1.sarvik", "update-recovery-02.sarvik", "update-recovery-.sarvik",
          "update-recovery-x.sarvik", "update-recovery.sarvik.bak", "job.sarvik", "Update-Recovery.sarvik",
          "update-recovery-2.txt"}) {
        EXPECT_FALSE(is_recovery_file_name(name)) << name;
    }
    TempDir dir;
    EXPECT_EQ(free_recovery_name(dir.path()), "update-recovery.sarvik");
    test::write_file(dir / "update-recovery.sarvik", "first");
    EXPECT_EQ(free_recovery_name(dir.path()), "update-recovery-2.sarvik");
    // A link with the name, even one pointing nowhere, is taken as well (where links can be made).
    std::error_code no_links;
    fs::create_symlink(dir / "gone", dir / "update-recovery-2.sarvik", no_links);
    if (!no_links) {
        EXPECT_EQ(free_recovery_name(dir.path()), "update-recovery-3.sarvik");
        fs::remove(dir / "update-recovery-2.sarvik");
    }

    test::write_file(dir / "update-recovery-3.sarvik", "second");
    fs::last_write_time(dir / "update-recovery.sarvik",
                        fs::file_time_type::clock::now() - std::chrono::hours(1));
    test::write_file(dir / "job.sarvik", "not one");
    const auto found = recovery_files(dir.path());
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].filename(), "update-recovery-3.sarvik");
    EXPECT_EQ(found[1].filename(), "update-recovery.sarvik");
}

// The folder as an install cut short leaves it, in each of its stages.
class Interrupted : public testing::Test {
protected:
    Interrupted() {
        test::write_file(dir / "Sarvik.exe", "old exe");
        test::write_file(dir / "_internal/lib.dat", "old lib");
        test::write_file(dir / "update.zip", "archive");
        test::write_file(dir / "update.bat", "script");
        test::write_file(dir / "temp_update/Sarvik.exe", "new exe");
        test::write_file(dir / "temp_update/_internal/lib.dat", "new lib");
    }
    Result<InterruptedInstall> check() {
        return check_interrupted_install(dir.path(), "Sarvik.exe", std::chrono::seconds(0));
    }
    TempDir dir;
};

TEST_F(Interrupted, NoFolderSetAsideIsNoInstall) {
    const auto r = check();
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->state, update::Interrupted::None);
    EXPECT_TRUE(fs::exists(dir / "temp_update/Sarvik.exe"));
}

TEST_F(Interrupted, AFolderSetAsideJustNowBelongsToARunningScript) {
    test::write_file(dir / "update_old/Sarvik.exe", "old exe");
    const auto r = check_interrupted_install(dir.path(), "Sarvik.exe", std::chrono::seconds(120));
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->state, update::Interrupted::Running);
    EXPECT_TRUE(fs::exists(dir / "update_old/Sarvik.exe"));
}

TEST_F(Interrupted, OnlyCopiesMadeAreRemovedAndTheOldProgramStays) {
    test::write_file(dir / "update_old/Sarvik.exe", "old exe");
    const auto r = check();
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->state, update::Interrupted::Undone);
    EXPECT_FALSE(fs::exists(dir / "update_old"));
    EXPECT_EQ(test::read_file(dir / "Sarvik.exe"), "old exe");
    EXPECT_EQ(test::read_file(dir / "_internal/lib.dat"), "old lib");
}

// The POSIX script moves the old items aside rather than copying them: one set aside and gone from its
// place is never taken for a copy, so it is not removed.
TEST_F(Interrupted, AnItemMovedAsideIsNoCopy) {
    fs::create_directories(dir / "update_old");
    fs::rename(dir / "Sarvik.exe", dir / "update_old/Sarvik.exe");
    const auto r = check();
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->state, update::Interrupted::Resume);
    EXPECT_EQ(test::read_file(dir / "update_old/Sarvik.exe"), "old exe");
}

TEST_F(Interrupted, ANewProgramInPlaceLosesOnlyTheLeftovers) {
    fs::rename(dir / "_internal", dir / "update_old_internal");
    fs::create_directories(dir / "update_old");
    fs::rename(dir / "update_old_internal", dir / "update_old/_internal");
    fs::rename(dir / "temp_update/_internal", dir / "_internal");
    fs::rename(dir / "temp_update/Sarvik.exe", dir / "Sarvik.exe");
    test::write_file(dir / "update-recovery.sarvik", "{}");
    const auto r = check();
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->state, update::Interrupted::Finished);
    EXPECT_EQ(test::read_file(dir / "Sarvik.exe"), "new exe");
    EXPECT_EQ(test::read_file(dir / "_internal/lib.dat"), "new lib");
    for (const char* gone : {"update_old", "temp_update", "update.zip", "update.bat"}) {
        EXPECT_FALSE(fs::exists(dir / gone)) << gone;
    }
    EXPECT_TRUE(fs::exists(dir / "update-recovery.sarvik"));
}

TEST_F(Interrupted, HalfDoneIsLeftForTheScriptWithEveryItem) {
    test::write_file(dir / "update_old/Sarvik.exe", "old exe");
    fs::rename(dir / "_internal", dir / "update_old/_internal");
    fs::rename(dir / "temp_update/_internal", dir / "_internal");
    test::write_file(dir / "temp_update/sarvik-cli.exe", "new cli");
    const auto r = check();
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(r->state, update::Interrupted::Resume);
    EXPECT_EQ(r->plan.exe_name, "Sarvik.exe");
    EXPECT_EQ(r->plan.items, (std::vector<std::string>{"Sarvik.exe", "_internal", "sarvik-cli.exe"}));
    EXPECT_EQ(r->plan.folders, (std::vector<std::string>{"_internal"}));
    // Nothing is touched: the script does the rest.
    EXPECT_EQ(test::read_file(dir / "update_old/_internal/lib.dat"), "old lib");
    EXPECT_EQ(test::read_file(dir / "_internal/lib.dat"), "new lib");
    EXPECT_EQ(test::read_file(dir / "temp_update/Sarvik.exe"), "new exe");
#ifndef _WIN32
    const auto resumed = resume_interrupted_install(dir.path(), "Sarvik.exe");
    ASSERT_TRUE(resumed) << resumed.error();
    EXPECT_FALSE(*resumed);
    EXPECT_FALSE(fs::exists(dir / "update.sh"));
#endif
}

}  // namespace
}  // namespace sarvik::update
