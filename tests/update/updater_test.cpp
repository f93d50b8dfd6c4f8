#include "update/updater.h"

#include <gtest/gtest.h>

#include <set>

#include "support/https_server.h"
#include "support/minisign_tool.h"
#include "support/temp_dir.h"
#include "support/zip_builder.h"

namespace sarvik::update {
namespace {

namespace fs = std::filesystem;
using test::TempDir;
using test::ZipBuilder;

// The trusted comment's platform word for the platform of this build.
const std::string here = " platform:" + std::string(kThisPlatform);

// The publisher's side: archives and signatures served over HTTPS. The worker runs in a working
// directory of its own, as the program does.
class Updater : public testing::Test {
protected:
    static void SetUpTestSuite() {
        site = new TempDir;
        const fs::path dir = site->path();
        key = new test::MinisignKey(test::make_minisign_key(dir, "publisher"));
        const auto stranger = test::make_minisign_key(dir, "stranger");

        ZipBuilder()
            .stored()
            .file("Sarvik.exe", "new program")
            .file("_internal/core.dat", "core")
            .write(dir / "good.zip");
        publish("good.zip", "version:1.0.7" + here);

        // An archive changed after it was signed.
        std::string bytes = test::read_file(dir / "good.zip");
        const std::size_t at = bytes.find("new program");
        ASSERT_NE(at, std::string::npos);
        bytes[at] = 'N';
        test::write_file(dir / "tampered.zip", bytes);
        fs::copy_file(dir / "good.zip.minisig", dir / "tampered.zip.minisig");

        fs::copy_file(dir / "good.zip", dir / "stranger.zip");
        test::write_file(dir / "stranger.zip.minisig",
                         test::minisign_sign(dir / "stranger.zip", stranger, "version:1.0.7" + here));
        fs::copy_file(dir / "good.zip", dir / "legacy.zip");
        test::write_file(dir / "legacy.zip.minisig",
                         test::minisign_sign(dir / "legacy.zip", *key, "version:1.0.7" + here, true));
        fs::copy_file(dir / "good.zip", dir / "old.zip");
        publish("old.zip", "version:1.0.6" + here);
        test::write_file(dir / "notzip.zip", "a signed file that is no archive");
        publish("notzip.zip", "version:1.0.7" + here);
        ZipBuilder().file("_internal/core.dat", "core").write(dir / "noexe.zip");
        publish("noexe.zip", "version:1.0.7" + here);
        ZipBuilder().file("Sarvik.exe", "new").file("../escaped.txt", "evil").write(dir / "hostile.zip");
        publish("hostile.zip", "version:1.0.7" + here);
        // As a Windows tool may write it; libarchive alone would read the name as "_internal/lib.dat".
        ZipBuilder().file("Sarvik.exe", "new").file("_internal\\lib.dat", "lib").write(dir / "backslash.zip");
        publish("backslash.zip", "version:1.0.7" + here);
        // Signed, small, and unpacking to far more than it weighs.
        ZipBuilder()
            .file("Sarvik.exe", "new")
            .file("_internal/zeros.dat", std::string(2'000'000, '\0'))
            .write(dir / "bomb.zip");
        publish("bomb.zip", "version:1.0.7" + here);
        // Built for another system and signed for it: the program it holds has this system's name.
        fs::copy_file(dir / "good.zip", dir / "elsewhere.zip");
        publish("elsewhere.zip", std::string("version:1.0.7 platform:") +
                                     (kThisPlatform == "windows-x64" ? "linux-x64" : "windows-x64"));
        fs::copy_file(dir / "good.zip", dir / "unsigned.zip");
        fs::copy_file(dir / "good.zip.minisig", dir / "missing.zip.minisig");
    }
    static void TearDownTestSuite() {
        delete key;
        delete site;
    }
    static void publish(const std::string& name, const std::string& comment) {
        test::write_file(site->path() / (name + ".minisig"),
                         test::minisign_sign(site->path() / name, *key, comment));
    }

    Updater() : server(site->path()), cwd(work.path()) {
        options.public_key = key->public_key;
        options.current_version = "1.0.6";
        options.exe_name = "Sarvik.exe";
        options.http.ca_file = server.ca_file();
    }

    Result<void> run(const std::string& path, const std::string& announced = "1.0.7") {
        return download_and_prepare(server.url(path), announced, work.path(), options,
                                    [&](std::uint64_t count, std::uint64_t total) {
                                        counts.push_back(count);
                                        totals.push_back(total);
                                    });
    }

    static inline TempDir* site = nullptr;
    static inline test::MinisignKey* key = nullptr;
    test::HttpsServer server;
    TempDir work;
    test::ScopedWorkingDir cwd;
    UpdateOptions options;
    std::vector<std::uint64_t> counts;
    std::vector<std::uint64_t> totals;
};

TEST_F(Updater, DownloadsVerifiesAndUnpacks) {
    test::write_file(work / "temp_update/stale.dat", "from an earlier attempt");
    const auto r = run("good.zip");
    ASSERT_TRUE(r) << r.error();
    const std::string archive = test::read_file(site->path() / "good.zip");
    EXPECT_EQ(test::read_file(work / "update.zip"), archive);
    EXPECT_EQ(test::read_file(work / "temp_update/Sarvik.exe"), "new program");
    EXPECT_EQ(test::read_file(work / "temp_update/_internal/core.dat"), "core");
    EXPECT_FALSE(fs::exists(work / "temp_update/stale.dat"));
    ASSERT_FALSE(counts.empty());
    EXPECT_EQ(counts.back(), archive.size());
    EXPECT_EQ(totals.back(), archive.size());
}

TEST_F(Updater, FollowsRedirectsForArchiveAndSignature) {
    const auto r = run("redirect/2/good.zip");
    ASSERT_TRUE(r) << r.error();
    EXPECT_TRUE(fs::exists(work / "temp_update/Sarvik.exe"));
}

TEST_F(Updater, WithoutContentLengthTheTotalStaysZero) {
    // The signature is looked up beside the archive, also under this route.
    fs::copy_file(site->path() / "good.zip.minisig", site->path() / "nolength-good.zip.minisig",
                  fs::copy_options::overwrite_existing);
    const auto r = run("nolength/good.zip");
    ASSERT_TRUE(r) << r.error();
    ASSERT_FALSE(totals.empty());
    for (std::uint64_t total : totals) {
        EXPECT_EQ(total, 0u);
    }
}

struct Refused {
    const char* path;
    const char* announced;
    const char* error;
};

void PrintTo(const Refused& r, std::ostream* os) {
    *os << r.path << " announced as " << r.announced;
}

class UpdaterRefuses : public Updater, public testing::WithParamInterface<Refused> {};

// A refused archive is never unpacked: an earlier folder is left as it was, nothing new appears, and no
// "update.zip" stays to be taken for a good one. An unpack that fails leaves no "temp_update".
TEST_P(UpdaterRefuses, WithTheFailuresOwnMessage) {
    test::write_file(work / "temp_update/earlier.dat", "earlier");
    options.unpack.max_entry_bytes = 1'000'000;
    const auto r = run(GetParam().path, GetParam().announced);
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find(GetParam().error), std::string::npos) << r.error();
    const std::set<std::string> refused_in_unpack = {"notzip.zip", "hostile.zip", "noexe.zip",
                                                     "backslash.zip", "bomb.zip"};
    if (refused_in_unpack.count(GetParam().path) == 0) {
        EXPECT_EQ(test::read_file(work / "temp_update/earlier.dat"), "earlier");
        EXPECT_FALSE(fs::exists(work / "temp_update/Sarvik.exe"));
    } else {
        EXPECT_FALSE(fs::exists(work / "temp_update"));
    }
    EXPECT_FALSE(fs::exists(work / "update.zip"));
    EXPECT_FALSE(fs::exists(work.path().parent_path() / "escaped.txt"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UpdaterRefuses,
    testing::Values(Refused{"tampered.zip", "1.0.7", "does not match its signature"},
                    Refused{"stranger.zip", "1.0.7", "another key"}, Refused{"legacy.zip", "1.0.7", "legacy"},
                    Refused{"good.zip", "1.0.8", "signed as version 1.0.7, but version 1.0.8 was announced"},
                    Refused{"old.zip", "1.0.6", "not newer than the installed version 1.0.6"},
                    Refused{"notzip.zip", "1.0.7", "not a ZIP"},
                    Refused{"noexe.zip", "1.0.7", "holds no Sarvik.exe"},
                    Refused{"hostile.zip", "1.0.7", "leads out"},
                    Refused{"backslash.zip", "1.0.7", "entry \"_internal\\lib.dat\" contains a backslash"},
                    Refused{"bomb.zip", "1.0.7", "is larger than the limit of 1000000 bytes"},
                    Refused{"elsewhere.zip", "1.0.7", "signed for the platform"},
                    Refused{"unsigned.zip", "1.0.7", "signature: the server answered"},
                    Refused{"missing.zip", "1.0.7", "HTTP status 404"},
                    Refused{"to-http/good.zip", "1.0.7", "signature"}));

// Download limits hold for the whole task: an oversized or trickling archive ends in bounded time.
TEST_F(Updater, AnOversizedOrTricklingDownloadIsRefused) {
    options.http.max_download_bytes = 100;
    auto r = run("good.zip");
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("larger than the limit of 100 bytes"), std::string::npos) << r.error();
    EXPECT_FALSE(fs::exists(work / "update.zip"));

    options.http.max_download_bytes = kDefaultMaxUpdateBytes;
    options.http.stall_timeout_s = 2;
    r = run("trickle/60/good.zip");
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("too slow"), std::string::npos) << r.error();
    EXPECT_FALSE(fs::exists(work / "update.zip"));
}

TEST_F(Updater, AMissingSignatureFailsBeforeTheDownload) {
    const auto r = run("unsigned.zip");
    ASSERT_FALSE(r);
    EXPECT_NE(r.error().find("HTTP status 404"), std::string::npos) << r.error();
    EXPECT_FALSE(fs::exists(work / "update.zip"));
}

TEST_F(Updater, WithoutAUsableKeyNothingIsDownloaded) {
    for (const char* bad_key : {"", "not a key"}) {
        options.public_key = bad_key;
        const auto r = run("good.zip");
        ASSERT_FALSE(r);
        EXPECT_NE(r.error().find("publisher key"), std::string::npos) << r.error();
        EXPECT_FALSE(fs::exists(work / "update.zip"));
        EXPECT_TRUE(counts.empty());
    }
}

}  // namespace
}  // namespace sarvik::update
