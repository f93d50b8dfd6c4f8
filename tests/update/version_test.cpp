#include "update/version.h"

#include <gtest/gtest.h>

namespace sarvik::update {
namespace {

int sign(int x) {
    return (x > 0) - (x < 0);
}

struct Ordered {
    const char* a;
    const char* b;
    int expected;  // sign of compare(a, b)
};

void PrintTo(const Ordered& o, std::ostream* os) {
    *os << o.a << " vs " << o.b;
}

class VersionOrder : public testing::TestWithParam<Ordered> {};

TEST_P(VersionOrder, ComparesBothWays) {
    const auto [a_text, b_text, expected] = GetParam();
    const auto a = parse_version(a_text);
    const auto b = parse_version(b_text);
    ASSERT_TRUE(a) << a_text;
    ASSERT_TRUE(b) << b_text;
    EXPECT_EQ(sign(compare_versions(*a, *b)), expected);
    EXPECT_EQ(sign(compare_versions(*b, *a)), -expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VersionOrder,
    testing::Values(Ordered{"1.0.6", "1.0.6", 0}, Ordered{"1.0", "1.0.0", 0}, Ordered{"1.0.6.0", "1.0.6", 0},
                    Ordered{"1.0.10", "1.0.9", 1}, Ordered{"1.0.7", "1.0.6", 1}, Ordered{"2", "1.99.99", 1},
                    Ordered{"1.0.6", "1.0.6.1", -1}, Ordered{"1.1", "1.0.99", 1}, Ordered{"01.002", "1.2", 0},
                    Ordered{"18446744073709551615", "18446744073709551614", 1},
                    // pre-releases sort below their release and above the previous one
                    Ordered{"1.0.7-beta", "1.0.7", -1}, Ordered{"1.0.7-beta", "1.0.6", 1},
                    Ordered{"1.0.7-rc.1", "1.0.7.0", -1}, Ordered{"1.0.7-alpha", "1.0.7-beta", -1},
                    Ordered{"1.0.7-beta.2", "1.0.7-beta.11", -1}, Ordered{"1.0.7-beta", "1.0.7-beta.1", -1},
                    Ordered{"1.0.7-1", "1.0.7-alpha", -1}, Ordered{"1.0.7-rc-2", "1.0.7-rc-10", 1},
                    Ordered{"1-99999999999999999999999", "1-100000000000000000000000", -1},
                    Ordered{"1-007", "1-7", 0},
                    // build parts do not order
                    Ordered{"1.0.7+build.5", "1.0.7", 0}, Ordered{"1.0.7-rc.1+b2", "1.0.7-rc.1+b1", 0},
                    Ordered{"1.0.8+old", "1.0.7+new", 1}));

TEST(Version, ParsesParts) {
    const auto v = parse_version("1.0.10-rc.2+linux");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->release, (std::vector<std::uint64_t>{1, 0, 10}));
    EXPECT_EQ(v->pre_release, (std::vector<std::string>{"rc", "2"}));
}

TEST(Version, RefusesTextsThatAreNotVersions) {
    for (const char* text : {"",
                             "v1.0.7",
                             " 1.0.7",
                             "1.0.7 ",
                             "1.0.7\n",
                             "1..0",
                             "1.0.",
                             ".1",
                             "1.0-",
                             "1.0+",
                             "1.0-beta..1",
                             "1.0-be ta",
                             "1.0-beta_1",
                             "abc",
                             "1.0.x",
                             "-1.0",
                             "+1",
                             "1,0",
                             "1.0.7-+b",
                             "18446744073709551616",
                             "\xef\xbc\x91.0",
                             "1.0-\xce\xb2"}) {
        EXPECT_FALSE(parse_version(text)) << '"' << text << '"';
    }
    EXPECT_FALSE(parse_version(std::string_view("1.0\0.1", 6)));
}

TEST(Version, IsNewerOnlyForAStrictlyNewerVersion) {
    EXPECT_TRUE(is_newer("1.0.7", "1.0.6"));
    EXPECT_TRUE(is_newer("1.0.10", "1.0.9"));
    EXPECT_FALSE(is_newer("1.0.6", "1.0.6"));
    EXPECT_FALSE(is_newer("1.0.6.0", "1.0.6"));
    EXPECT_FALSE(is_newer("1.0.5", "1.0.6"));
    EXPECT_FALSE(is_newer("1.0.7-beta", "1.0.7"));
    EXPECT_FALSE(is_newer("latest", "1.0.6"));
    EXPECT_FALSE(is_newer("1.0.7", "unknown"));
}

}  // namespace
}  // namespace sarvik::update
