// The updater's download chain on Windows: the manifest check, the streamed download of the archive and
// its signature, the signature check and the unpack, against the loopback HTTPS server that the wine run
// starts. SARVIK_TEST_SITE is its address ("https://127.0.0.1:PORT/"), SARVIK_TEST_PUBLIC_KEY the key its
// archives are signed with. Wine's TLS accepts the server's own certificate, so TLS refusal stays a test
// of the Linux build; the signature must hold here as there.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "update/check.h"
#include "update/install_script.h"
#include "update/updater.h"

namespace sarvik::update {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;

std::string from_environment(const char* variable) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') {
        ADD_FAILURE() << variable << " is not set";
        return {};
    }
    return value;
}

class DownloadChain : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(global_init());
        site = from_environment("SARVIK_TEST_SITE");
        options.public_key = from_environment("SARVIK_TEST_PUBLIC_KEY");
        ASSERT_FALSE(site.empty() || options.public_key.empty());
        options.current_version = "1.0.6";
        options.exe_name = "Sarvik.exe";
    }
    Result<void> download(const std::string& url, const std::string& version) {
        return download_and_prepare(url, version, work.path(), options,
                                    [&](std::uint64_t count, std::uint64_t total) {
                                        counts.push_back(count);
                                        totals.push_back(total);
                                    });
    }

    std::string site;
    UpdateOptions options;
    TempDir work;
    std::vector<std::uint64_t> counts;
    std::vector<std::uint64_t> totals;
};

TEST_F(DownloadChain, ChecksDownloadsVerifiesAndUnpacks) {
    EXPECT_EQ(options.platform, "windows-x64");
    const auto manifest = check_for_update(site + "version.json", "1.0.6");
    ASSERT_TRUE(manifest) << "no update announced by " << site << "version.json";
    EXPECT_EQ(manifest->version, "1.0.7");
    EXPECT_FALSE(check_for_update(site + "version.json", "1.0.7"));

    const auto r = download(manifest->url, manifest->version);
    ASSERT_TRUE(r) << r.error();
    EXPECT_EQ(read_file(work / "temp_update/Sarvik.exe"), "the new program");
    EXPECT_EQ(read_file(work / "temp_update/_internal/lib.dat"), std::string(300'000, 'x'));
    ASSERT_GT(counts.size(), 1u);
    const auto size = fs::file_size(work / "update.zip");
    EXPECT_EQ(counts.back(), size);
    EXPECT_EQ(totals.back(), size);
    for (std::size_t i = 1; i < counts.size(); ++i) {
        EXPECT_LE(counts[i] - counts[i - 1], kChunkBytes);
    }
    const auto plan = plan_install(work.path(), "Sarvik.exe");
    ASSERT_TRUE(plan) << plan.error();
    EXPECT_EQ(plan->items, (std::vector<std::string>{"Sarvik.exe", "_internal"}));
    EXPECT_EQ(plan->folders, (std::vector<std::string>{"_internal"}));
}

// A changed archive and one signed for Linux are refused, and nothing of either is left to install.
TEST_F(DownloadChain, RefusesAForgedOrForeignArchive) {
    struct Case {
        const char* name;
        const char* error;
    };
    for (const Case& c : {Case{"forged.zip", "does not match its signature"},
                          Case{"linux.zip", "signed for the platform linux-x64"}}) {
        SCOPED_TRACE(c.name);
        const auto r = download(site + c.name, "1.0.7");
        ASSERT_FALSE(r);
        EXPECT_NE(r.error().find(c.error), std::string::npos) << r.error();
        EXPECT_FALSE(fs::exists(work / "update.zip"));
        EXPECT_FALSE(fs::exists(work / "temp_update"));
    }
}

}  // namespace
}  // namespace sarvik::update
