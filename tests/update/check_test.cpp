#include "update/check.h"

#include <gtest/gtest.h>

#include "support/https_server.h"
#include "support/temp_dir.h"

namespace sarvik::update {
namespace {

using test::HttpsServer;
using test::TempDir;

constexpr const char* kCurrent = "1.0.6";

std::string manifest_for(const std::string& version) {
    return R"({"sarvik": {"version": ")" + version + R"(", "url": "https://127.0.0.1/Sarvik-)" + version +
           R"(.zip"}})";
}

class CheckBase {
protected:
    CheckBase() : server(root.path()) {
        options.ca_file = server.ca_file();
        test::write_file(root / "newer.json", manifest_for("1.0.7"));
    }

    std::optional<Manifest> check(const std::string& path) {
        return check_for_update(server.url(path), kCurrent, options);
    }

    TempDir root;
    HttpsServer server;
    HttpOptions options;
};

struct Served {
    std::string body;
    bool announced;
};

void PrintTo(const Served& s, std::ostream* os) {
    *os << testing::PrintToString(s.body);
}

class CheckManifest : public CheckBase, public testing::TestWithParam<Served> {};

TEST_P(CheckManifest, AnnouncesOnlyAStrictlyNewerVersion) {
    test::write_file(root / "version.json", GetParam().body);
    const auto found = check("version.json");
    ASSERT_EQ(found.has_value(), GetParam().announced);
    if (found) {
        const auto expected = parse_manifest(GetParam().body);
        ASSERT_TRUE(expected);
        EXPECT_EQ(found->version, expected->version);
        EXPECT_EQ(found->url, expected->url);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CheckManifest,
    testing::Values(Served{manifest_for("1.0.7"), true}, Served{manifest_for("1.0.10"), true},
                    Served{manifest_for("1.1"), true}, Served{manifest_for("1.0.6"), false},
                    Served{manifest_for("1.0.6.0"), false}, Served{manifest_for("1.0"), false},
                    Served{manifest_for("1.0.5"), false}, Served{manifest_for("1.0.6-rc.1"), false},
                    Served{manifest_for("newest"), false}, Served{manifest_for(""), false},
                    Served{R"({"sarvik": {"url": "https://127.0.0.1/x.zip"}})", false},
                    Served{R"({"sarvik": {"version": "1.0.7"}})", false}, Served{R"({"other": {}})", false},
                    Served{"<html><body>Service Unavailable</body></html>", false}, Served{"", false},
                    // The download fetches https:// only: another address would offer an update that
                    // can never install.
                    Served{R"({"sarvik": {"version": "1.0.7", "url": "file:///C:/Sarvik-1.0.7.zip"}})",
                           false},
                    Served{R"({"sarvik": {"version": "1.0.7", "url": "http://127.0.0.1/x.zip"}})", false},
                    Served{R"({"sarvik": {"version": "1.0.7", "url": "https:///x.zip"}})", false},
                    Served{R"({"sarvik": {"version": "1.0.7", "url": "x.zip"}})", false},
                    Served{R"({"sarvik": {"version": "1.0.7", "url": "HTTPS://127.0.0.1/x.zip"}})", true}));

class Check : public CheckBase, public testing::Test {};

TEST_F(Check, UsesAManifestWhateverTheStatus) {
    const auto found = check("status/500/newer.json");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->version, "1.0.7");
    EXPECT_TRUE(check("status/404/newer.json"));
}

TEST_F(Check, FollowsRedirectsOverHttpsOnly) {
    EXPECT_TRUE(check("redirect/3/newer.json"));
    // The plain server would have answered with the newer manifest.
    EXPECT_NE(server.plain_get("newer.json").find("1.0.7"), std::string::npos);
    EXPECT_FALSE(check("to-http/newer.json"));
    EXPECT_FALSE(check_for_update(server.plain_url("newer.json"), kCurrent, options));
}

TEST_F(Check, FailsSilentlyWithoutAServerOrTrust) {
    EXPECT_FALSE(check_for_update("https://127.0.0.1:" + std::to_string(test::unused_port()) + "/newer.json",
                                  kCurrent, options));
    HttpOptions system_store = options;
    system_store.ca_file.clear();
    EXPECT_FALSE(check_for_update(server.url("newer.json"), kCurrent, system_store));
    EXPECT_FALSE(check_for_update("not a url", kCurrent, options));
}

TEST_F(Check, GivesUpOnAServerSlowerThanItsTimeout) {
    options.total_timeout_s = 1;
    EXPECT_FALSE(check("slow/4/newer.json"));
}

// Options without a time-out still get the check's own ten seconds: the manifest coming after twelve is
// not taken.
TEST_F(Check, HasATimeoutEvenWhenTheOptionsSetNone) {
    options.total_timeout_s = 0;
    EXPECT_FALSE(check("slow/12/newer.json"));
}

}  // namespace
}  // namespace sarvik::update
