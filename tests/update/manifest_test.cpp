#include "update/manifest.h"

#include <gtest/gtest.h>

namespace sarvik::update {
namespace {

TEST(Manifest, ReadsVersionAndUrlIgnoringOtherMembers) {
    const auto m = parse_manifest(R"({"other": [1, 2], "sarvik": {"notes": "x", "version": "1.0.7-beta",
                                      "url": "https://example.invalid/Sarvik-1.0.7.zip", "size": 12}})");
    ASSERT_TRUE(m) << m.error();
    EXPECT_EQ(m->version, "1.0.7-beta");
    EXPECT_EQ(m->url, "https://example.invalid/Sarvik-1.0.7.zip");
}

TEST(Manifest, AcceptsAByteOrderMark) {
    const auto m = parse_manifest("\xef\xbb\xbf{\"sarvik\": {\"version\": \"1.0.7\", \"url\": \"u\"}}");
    ASSERT_TRUE(m) << m.error();
    EXPECT_EQ(m->version, "1.0.7");
}

struct BadManifest {
    std::string body;
    const char* error;
};

void PrintTo(const BadManifest& m, std::ostream* os) {
    *os << testing::PrintToString(m.body);
}

class ManifestFailure : public testing::TestWithParam<BadManifest> {};

TEST_P(ManifestFailure, SaysWhatIsWrong) {
    const auto m = parse_manifest(GetParam().body);
    ASSERT_FALSE(m);
    EXPECT_NE(m.error().find(GetParam().error), std::string::npos) << m.error();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ManifestFailure,
    testing::Values(
        BadManifest{"", "the manifest is empty"},
        BadManifest{"<html><body>502 Bad Gateway</body></html>",
                    "the manifest is not valid JSON at offset 0"},
        BadManifest{R"({"sarvik": {"version": "1.0.7", "url": "u"}} trailing)", "more text follows"},
        // A host that serves deep nesting must not crash the program at start-up.
        BadManifest{std::string(200000, '['), "nests lists and objects deeper than 256 levels"},
        BadManifest{R"({"sarvik": {"version": "1.0.7", "url": "u", "size": Infe80}})",
                    "at offset 52: a JSON value is expected here"},
        BadManifest{std::string(R"({"sarvik": {"version": "1.0.7", "url": "u"}})") + '\0' + "x", "NUL"},
        BadManifest{"{\"sarvik\": {\"version\": \"1.0.\xff\", \"url\": \"u\"}}", "not UTF-8"},
        BadManifest{R"(["sarvik"])", "not a JSON object"}, BadManifest{R"({})", "no \"sarvik\""},
        BadManifest{R"({"Sarvik": {"version": "1.0.7", "url": "u"}})", "no \"sarvik\""},
        BadManifest{R"({"sarvik": "1.0.7"})", "not an object"},
        BadManifest{R"({"sarvik": {"url": "u"}})", "no \"version\""},
        BadManifest{R"({"sarvik": {"version": "1.0.7"}})", "no \"url\""},
        BadManifest{R"({"sarvik": {"version": 1.07, "url": "u"}})", "\"version\" member is not a text"},
        BadManifest{R"({"sarvik": {"version": "1.0.7", "url": null}})", "\"url\" member is not a text"}));

}  // namespace
}  // namespace sarvik::update
