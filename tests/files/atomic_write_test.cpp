// The atomic replacement under a save that is killed part way: the target holds the old or the new bytes
// and no temporary that was being written is left.
#include "files/atomic_write.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <new>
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

// Pieces made one after the other while the file is written; `fail_at` throws std::bad_alloc when that
// piece is asked for, as running out of memory while a large job's text is made would.
class CountedPieces final : public BytePieces {
public:
    CountedPieces(int pieces, int fail_at) : left_(pieces), fail_at_(fail_at) {}
    std::string_view next() override {
        if (made_ == fail_at_) {
            throw std::bad_alloc();
        }
        if (left_-- == 0) {
            return {};
        }
        piece_ = std::to_string(made_++) + std::string(70'000, 'p') + ";";
        return piece_;
    }
    std::string expected() const {
        std::string all;
        for (int i = 0; i < made_; ++i) {
            all += std::to_string(i) + std::string(70'000, 'p') + ";";
        }
        return all;
    }

private:
    int left_;
    int fail_at_;
    int made_ = 0;
    std::string piece_;
};

TEST(AtomicWrite, PiecesAreWrittenInOrderAndAFailureWhileMakingThemLeavesTheOldFile) {
    test::TempDir dir;
    const fs::path target = dir / "job.sarvik";
    CountedPieces pieces(20, -1);
    ASSERT_TRUE(write_file_atomic(target, pieces).ok());
    EXPECT_EQ(test::read_file(target), pieces.expected());
    const std::string before = test::read_file(target);

    CountedPieces failing(20, 7);
    EXPECT_THROW((void)write_file_atomic(target, failing), std::bad_alloc);
    EXPECT_EQ(test::read_file(target), before);
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"job.sarvik"});  // no temporary left

    CountedPieces none(0, -1);
    ASSERT_TRUE(write_file_atomic(target, none).ok());
    EXPECT_EQ(test::read_file(target), "");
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

// Makes an AF_UNIX socket node at `path`; the descriptor is closed, the node stays.
bool make_socket_node(const fs::path& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    bool made = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    if (fd >= 0) {
        ::close(fd);
    }
    return made;
}

// A target that is not a regular file keeps its node, and the write makes nothing beside it; a link
// leads to what it names, which is then judged the same way.
TEST(AtomicWrite, OnlyARegularFileIsReplaced) {
    struct Case {
        const char* name;
        std::function<bool(const fs::path& dir)> make;  // makes dir / "out"; false: cannot here
        fs::file_type kept;                             // what dir / "out" is after the refused write
    };
    const std::vector<Case> cases = {
        {"FIFO", [](const fs::path& d) { return ::mkfifo((d / "out").c_str(), 0644) == 0; },
         fs::file_type::fifo},
        {"socket", [](const fs::path& d) { return make_socket_node(d / "out"); }, fs::file_type::socket},
        // The null device's own numbers, as a node of this folder (root only): /dev/null itself is not
        // put at risk by a fault of the write under test.
        {"character device",
         [](const fs::path& d) { return ::mknod((d / "out").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0; },
         fs::file_type::character},
        {"link to a FIFO",
         [](const fs::path& d) {
             return ::mkfifo((d / "fifo").c_str(), 0644) == 0 && ::symlink("fifo", (d / "out").c_str()) == 0;
         },
         fs::file_type::symlink},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        if (!c.make(dir.path())) {
            std::printf("skipped: cannot make a %s here\n", c.name);
            continue;
        }
        const std::vector<std::string> before = entries(dir.path());
        auto written = write_file_atomic(dir / "out", "bytes");
        ASSERT_FALSE(written.ok()) << c.name;
        EXPECT_EQ(written.error(), (dir / "out").string() + " is not a regular file") << c.name;
        EXPECT_EQ(fs::symlink_status(dir / "out").type(), c.kept) << c.name;
        EXPECT_EQ(entries(dir.path()), before) << c.name;
    }
}

// A link to a regular file, or to one not made yet, is written through: the file it names gets the bytes
// and the link stays, as any program writing to the link would leave it. A loop of links is refused.
TEST(AtomicWrite, LinksLeadToTheFileTheyName) {
    test::TempDir dir;
    test::write_file(dir / "real.csv", "old");
    fs::create_symlink("real.csv", dir / "link.csv");
    fs::create_symlink("link.csv", dir / "link to link.csv");
    ASSERT_TRUE(write_file_atomic(dir / "link to link.csv", "new").ok());
    EXPECT_EQ(test::read_file(dir / "real.csv"), "new");
    EXPECT_TRUE(fs::is_symlink(dir / "link.csv"));
    EXPECT_TRUE(fs::is_symlink(dir / "link to link.csv"));

    fs::create_symlink("not yet.csv", dir / "dangling.csv");
    ASSERT_TRUE(write_file_atomic(dir / "dangling.csv", "made").ok());
    EXPECT_EQ(test::read_file(dir / "not yet.csv"), "made");
    EXPECT_TRUE(fs::is_symlink(dir / "dangling.csv"));

    fs::create_symlink("loop b", dir / "loop a");
    fs::create_symlink("loop a", dir / "loop b");
    auto loop = write_file_atomic(dir / "loop a", "bytes");
    ASSERT_FALSE(loop.ok());
    EXPECT_EQ(loop.error(),
              "cannot write " + (dir / "loop a").string() + ": Too many levels of symbolic links");
    EXPECT_TRUE(fs::is_symlink(dir / "loop a"));
    EXPECT_TRUE(fs::is_symlink(dir / "loop b"));
    EXPECT_EQ(entries(dir.path()).size(), 7u);
}

}  // namespace
}  // namespace sarvik
