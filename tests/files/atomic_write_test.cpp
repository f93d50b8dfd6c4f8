// The atomic replacement under a save that is killed part way: the target holds the old or the new bytes
// and no temporary that was being written is left.
#include "files/atomic_write.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_dir.h"

namespace sarvik {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> entries(const fs::path& dir) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) {
        names.push_back(e.path().filename().string());
    }
    return names;
}

TEST(AtomicWrite, AKilledSaveLeavesTheOldOrTheNewFileAndNoPartialTemporary) {
    test::TempDir dir;
    const fs::path target = dir / "job.sarvik";
    const std::string old_bytes(1 << 20, 'o');
    const std::string new_bytes(4 << 20, 'n');
    ASSERT_TRUE(write_file_atomic(target, old_bytes).ok());
    std::mt19937 rng(12);
    for (int run = 0; run < 25; ++run) {
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (;;) {
                (void)write_file_atomic(target, run % 2 ? new_bytes : old_bytes);
            }
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200 + rng() % 20000));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        std::string now = test::read_file(target);
        EXPECT_TRUE(now == old_bytes || now == new_bytes) << "run " << run << ": " << now.size() << " bytes";
        // While the bytes are written the temporary has no name. Only in the instant between naming a
        // complete, flushed copy and renaming it over the target can a kill leave that copy behind.
        for (const std::string& name : entries(dir.path())) {
            if (name != "job.sarvik") {
                std::string left = test::read_file(dir / name);
                EXPECT_TRUE(left == old_bytes || left == new_bytes)
                    << "run " << run << ": an incomplete temporary " << name << " of " << left.size()
                    << " bytes";
                fs::remove(dir / name);
            }
        }
    }
}

TEST(AtomicWrite, ASaveRemovesOnlyStaleCopiesOfItsOwnTarget) {
    test::TempDir dir;
    const auto hour_ago = fs::file_time_type::clock::now() - std::chrono::hours(1);
    struct Entry {
        const char* name;
        bool old;
        bool removed;
    };
    const std::vector<Entry> made = {
        {".job.sarvik.tmp-abcd1234", true, true},    {".job.sarvik.tmp-zzzz9999", false, false},
        {".job.sarvik.tmp-abc", true, false},        {".job.sarvik.tmp-ABCD1234", true, false},
        {".other.sarvik.tmp-abcd1234", true, false}, {"job.sarvik.tmp-abcd1234", true, false},
    };
    for (const Entry& e : made) {
        test::write_file(dir / e.name, "x");
        if (e.old) {
            fs::last_write_time(dir / e.name, hour_ago);
        }
    }
    ASSERT_TRUE(write_file_atomic(dir / "job.sarvik", "new").ok());
    for (const Entry& e : made) {
        EXPECT_EQ(fs::exists(dir / e.name), !e.removed) << e.name;
    }
    EXPECT_EQ(test::read_file(dir / "job.sarvik"), "new");
}

}  // namespace
}  // namespace sarvik
