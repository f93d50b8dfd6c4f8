#include "update/unpack.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <set>

#include "support/temp_dir.h"
#include "support/zip_builder.h"

namespace sarvik::update {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::ZipBuilder;

// Unpacks in a working directory of its own, as the program does; "outside" is a folder beside the
// target that no entry may reach.
class Unpack : public testing::Test {
protected:
    Unpack() : cwd(work.path()) { fs::create_directory(outside); }

    std::set<std::string> names_in(const fs::path& dir) const {
        std::set<std::string> names;
        for (const auto& e : fs::recursive_directory_iterator(dir)) {
            names.insert(fs::relative(e.path(), dir).generic_string() + (e.is_directory() ? "/" : ""));
        }
        return names;
    }

    TempDir work;
    test::ScopedWorkingDir cwd;
    fs::path zip = work / "update.zip";
    fs::path outside = work / "outside";
};

TEST_F(Unpack, KeepsTheArchivesFoldersFilesAndModes) {
    ZipBuilder()
        .file("Sarvik.exe", "new program", 0755)
        .dir("_internal/")
        .file("_internal/lib/core.dat", "core")
        .dir("_internal/empty/")
        .file("./readme.txt", "read me")
        .file("docs//guide.txt", "guide")
        .write(zip);
    const auto r = safe_unpack(zip, "temp_update");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(names_in(work / "temp_update"),
              (std::set<std::string>{"Sarvik.exe", "_internal/", "_internal/lib/", "_internal/lib/core.dat",
                                     "_internal/empty/", "readme.txt", "docs/", "docs/guide.txt"}));
    EXPECT_EQ(test::read_file(work / "temp_update/Sarvik.exe"), "new program");
    EXPECT_EQ(test::read_file(work / "temp_update/_internal/lib/core.dat"), "core");
    EXPECT_NE(fs::status(work / "temp_update/Sarvik.exe").permissions() & fs::perms::owner_exec,
              fs::perms::none);
}

TEST_F(Unpack, RemovesAnEarlierFolderFirst) {
    test::write_file(work / "temp_update/_internal/stale.dat", "from an earlier attempt");
    ZipBuilder().file("Sarvik.exe", "new").write(zip);
    ASSERT_TRUE(safe_unpack(zip, work / "temp_update"));
    EXPECT_EQ(names_in(work / "temp_update"), (std::set<std::string>{"Sarvik.exe"}));
}

// A link named temp_update is removed as a link; what it pointed to is untouched.
TEST_F(Unpack, ReplacesALinkInPlaceOfTheFolder) {
    test::write_file(outside / "keep.txt", "keep");
    fs::create_directory_symlink(outside, work / "temp_update");
    ZipBuilder().file("Sarvik.exe", "new").write(zip);
    ASSERT_TRUE(safe_unpack(zip, "temp_update"));
    EXPECT_FALSE(fs::is_symlink(work / "temp_update"));
    EXPECT_EQ(names_in(outside), (std::set<std::string>{"keep.txt"}));
}

TEST_F(Unpack, RefusesWhatIsNotAGoodZip) {
    test::write_file(work / "temp_update/earlier.dat", "earlier");
    test::write_file(zip, "<html><body>Not Found</body></html>");
    auto r = safe_unpack(zip, "temp_update");
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("not a ZIP"), std::string::npos) << r.error();
    EXPECT_TRUE(fs::exists(work / "temp_update/earlier.dat"));

    test::write_file(zip, "PK\x03\x04 this is not really a ZIP archive");
    EXPECT_FALSE(safe_unpack(zip, "temp_update"));
    test::write_file(zip, "");
    EXPECT_FALSE(safe_unpack(zip, "temp_update"));
    EXPECT_FALSE(safe_unpack(work / "missing.zip", "temp_update"));

    // A changed byte in a stored file's data breaks its checksum.
    ZipBuilder().stored().file("a.txt", std::string(5000, 'a')).write(zip);
    std::string bytes = test::read_file(zip);
    const std::size_t at = bytes.find(std::string(100, 'a'));
    ASSERT_NE(at, std::string::npos);
    bytes[at + 50] = 'b';
    test::write_file(zip, bytes);
    EXPECT_FALSE(safe_unpack(zip, "temp_update"));
}

// The program unpacks into its own folder, which need not be the working directory.
TEST_F(Unpack, TheFolderMayLieOutsideTheWorkingDirectoryButMustBeAFolderOfItsOwn) {
    ZipBuilder().file("Sarvik.exe", "new").write(zip);
    TempDir elsewhere;
    const auto r = safe_unpack(zip, elsewhere / "temp_update");
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(test::read_file(elsewhere / "temp_update/Sarvik.exe"), "new");
    EXPECT_EQ(names_in(work.path()), (std::set<std::string>{"update.zip", "outside/"}));
    for (const fs::path& bad : {fs::path("."), fs::path(".."), fs::path("/"), fs::path("sub/..")}) {
        const auto refused = safe_unpack(zip, bad);
        ASSERT_FALSE(refused) << bad;
        EXPECT_NE(refused.error().find("not a folder of its own"), std::string::npos) << refused.error();
    }
    EXPECT_TRUE(fs::exists(zip));
}

// The names as the central directory stores them, also where libarchive would change them.
TEST_F(Unpack, StoredNamesAreTheRawOnes) {
    ZipBuilder().file("Sarvik.exe", "new").file("_internal\\lib.dat", "lib").dir("docs/").write(zip);
    const auto names = stored_entry_names(zip);
    ASSERT_TRUE(names) << names.error();
    EXPECT_EQ(*names, (std::vector<std::string>{"Sarvik.exe", "_internal\\lib.dat", "docs/"}));
    test::write_file(work / "short.zip", "PK\x05\x06");
    EXPECT_FALSE(stored_entry_names(work / "short.zip"));
}

// Sizes are limited as declared and as actually written; a file of zeros compresses far below its size.
TEST_F(Unpack, LimitsEachEntryAndTheTotal) {
    ZipBuilder()
        .file("Sarvik.exe", "new program")
        .file("_internal/a.dat", std::string(300'000, '\0'))
        .file("_internal/b.dat", std::string(300'000, '\0'))
        .write(zip);
    ASSERT_LT(fs::file_size(zip), 10'000u);
    struct Case {
        UnpackLimits limits;
        const char* error;  // empty: unpacks
    };
    const Case cases[] = {
        {{300'000, 600'011}, ""},
        {{299'999, 10'000'000}, "\"_internal/a.dat\" is larger than the limit of 299999 bytes"},
        {{10'000'000, 600'010}, "unpacks to more than the limit of 600010 bytes"},
    };
    for (const Case& c : cases) {
        const auto r = safe_unpack(zip, "temp_update", c.limits);
        if (std::string(c.error).empty()) {
            EXPECT_TRUE(r) << r.error();
            EXPECT_EQ(fs::file_size(work / "temp_update/_internal/b.dat"), 300'000u);
        } else {
            ASSERT_FALSE(r) << c.error;
            EXPECT_NE(r.error().find(c.error), std::string::npos) << r.error();
        }
    }
}

struct Hostile {
    const char* name;
    std::function<void(ZipBuilder&, const fs::path& outside)> entries;
    const char* error;
};

void PrintTo(const Hostile& h, std::ostream* os) {
    *os << h.name;
}

class HostileZip : public Unpack, public testing::WithParamInterface<Hostile> {};

TEST_P(HostileZip, FailsAndWritesNothingOutsideTheFolder) {
    ZipBuilder builder;
    GetParam().entries(builder, outside);
    builder.write(zip);

    const auto r = safe_unpack(zip, "temp_update");
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find(GetParam().error), std::string::npos) << r.error();

    // A name refused as stored stops the unpack before the folder is even made.
    for (const auto& e : fs::directory_iterator(work.path())) {
        EXPECT_TRUE(
            (std::set<std::string>{"update.zip", "outside", "temp_update"}).count(e.path().filename()))
            << e.path();
    }
    EXPECT_TRUE(fs::is_empty(outside));
    if (!fs::exists(work / "temp_update")) {
        return;
    }
    for (const auto& e : fs::recursive_directory_iterator(work / "temp_update")) {
        EXPECT_FALSE(e.is_symlink()) << e.path();
        EXPECT_NE(e.path().filename(), "x") << e.path();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileZip,
    testing::Values(
        Hostile{"parent", [](ZipBuilder& z, const fs::path&) { z.file("../x", "evil"); }, "leads out"},
        Hostile{"inner_parent", [](ZipBuilder& z, const fs::path&) { z.file("a/../../x", "evil"); },
                "leads out"},
        Hostile{"parent_dir", [](ZipBuilder& z, const fs::path&) { z.dir("../outside/"); }, "leads out"},
        Hostile{"absolute", [](ZipBuilder& z, const fs::path& out) { z.file((out / "x").string(), "evil"); },
                "absolute"},
        // Checked as stored, before libarchive reads a backslash as a folder separator.
        Hostile{"backslash_parent", [](ZipBuilder& z, const fs::path&) { z.file("..\\x", "evil"); },
                "\"..\\x\" contains a backslash"},
        Hostile{"backslash_inner_parent",
                [](ZipBuilder& z, const fs::path&) { z.file("a\\..\\..\\x", "evil"); },
                "\"a\\..\\..\\x\" contains a backslash"},
        Hostile{"backslash_inside",
                [](ZipBuilder& z, const fs::path&) {
                    z.file("Sarvik.exe", "new");
                    z.file("_internal\\lib.dat", "lib");
                },
                "\"_internal\\lib.dat\" contains a backslash"},
        Hostile{"drive_backslash", [](ZipBuilder& z, const fs::path&) { z.file("C:\\x", "evil"); },
                "\"C:\\x\" contains a backslash"},
        Hostile{"drive_relative", [](ZipBuilder& z, const fs::path&) { z.file("C:x", "evil"); }, "colon"},
        Hostile{"drive_slash", [](ZipBuilder& z, const fs::path&) { z.file("C:/x", "evil"); }, "colon"},
        Hostile{"symlink_out", [](ZipBuilder& z, const fs::path& out) { z.symlink("link", out.string()); },
                "not a regular file or a folder"},
        Hostile{"symlink_then_file",
                [](ZipBuilder& z, const fs::path&) {
                    z.symlink("link", "../outside");
                    z.file("link/x", "evil");
                },
                "not a regular file or a folder"},
        Hostile{"good_then_bad",
                [](ZipBuilder& z, const fs::path&) {
                    z.file("ok.txt", "fine");
                    z.file("sub/../../x", "evil");
                },
                "leads out"}),
    [](const testing::TestParamInfo<Hostile>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace sarvik::update
