#include "common/exact_decimal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace sarvik {
namespace {

ExactDecimal dec(const char* text) {
    auto d = ExactDecimal::parse(text);
    EXPECT_TRUE(d.has_value()) << text;
    return d.value_or(ExactDecimal());
}

struct Op {
    const char* a;
    char op;
    const char* b;
    const char* result;
};

TEST(ExactDecimal, ArithmeticIsExactWhereDoublesAreNot) {
    const std::vector<Op> cases = {
        {"5.4", '*', "8.08", "43.632"},  // the double product is 43.632000000000005
        {"0.1", '+', "0.2", "0.3"},
        {"29.232", '*', "12.96", "378.84672"},
        {"9.58", '*', "1.15", "11.017"},
        {"1600", '*', "628.3185307", "1005309.64912"},
        {"1005309.64912", '+', "376991.11842", "1382300.76754"},
        {"0.3333", '+', "-0.3333", "0"},
        {"-2.5", '+', "1", "-1.5"},
        {"123456789012345678901234567890", '*', "1e-20", "1234567890.1234567890123456789"},
        {"999999999.999999999", '+', "0.000000001", "1000000000"},
        {"1e300", '*', "1e300", "1e+600"},
        {"3e-30", '+', "0", "3e-30"},
        {"inf", '+', "1", "inf"},
        {"inf", '+', "-inf", "nan"},
        {"inf", '*', "0", "nan"},
        {"-inf", '*', "2", "-inf"},
        {"nan", '*', "0", "nan"},
    };
    for (const Op& c : cases) {
        ExactDecimal r = c.op == '*' ? dec(c.a) * dec(c.b) : dec(c.a) + dec(c.b);
        EXPECT_EQ(r.text(), c.result) << c.a << ' ' << c.op << ' ' << c.b;
    }
}

TEST(ExactDecimal, ReadsShortestTextsAndWritesTheValueWithoutTrailingZeros) {
    EXPECT_EQ(ExactDecimal::of_shortest(0.1).text(), "0.1");
    EXPECT_EQ(ExactDecimal::of_shortest(500.0).text(), "500");
    EXPECT_EQ(ExactDecimal::of_shortest(1e-05).text(), "0.00001");
    EXPECT_EQ(ExactDecimal::of_shortest(1.5e16).text(), "15000000000000000");
    EXPECT_EQ(ExactDecimal::of_shortest(-0.0).text(), "0");
    EXPECT_EQ(ExactDecimal::of_shortest(std::numeric_limits<double>::infinity()).text(), "inf");
    EXPECT_EQ(ExactDecimal::of_shortest(std::nan("")).text(), "nan");
    EXPECT_EQ(dec("1.2500").text(), "1.25");
    EXPECT_EQ(dec("+007").text(), "7");
    EXPECT_EQ(dec("-0.000").text(), "0");
    for (const char* bad : {"", "-", ".", "1.2.3", "1e", "e5", "1x", " 1", "1e999999999", "infinity"}) {
        EXPECT_FALSE(ExactDecimal::parse(bad).has_value()) << bad;
    }
    EXPECT_EQ(dec("2.5").to_double(), 2.5);
    EXPECT_EQ(dec("0.1").to_double(), 0.1);
    EXPECT_EQ(dec("1e400").to_double(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(dec("12e3").to_int64(), 12000);
    EXPECT_EQ(dec("1.5").to_int64(), std::nullopt);
    EXPECT_EQ(dec("1e19").to_int64(), std::nullopt);
}

struct RoundCase {
    const char* value;
    int decimals;
    const char* fixed;
};

TEST(ExactDecimal, RoundsHalfToEvenOnTheExactValue) {
    const std::vector<RoundCase> cases = {
        {"16.2432", 2, "16.24"}, {"0.125", 2, "0.12"},    {"0.375", 2, "0.38"},   {"0.5005", 3, "0.500"},
        {"0.5015", 3, "0.502"},  {"0.50051", 3, "0.501"}, {"0.15", 3, "0.150"},   {"0.0004", 3, "0.000"},
        {"0.0005", 3, "0.000"},  {"0.0015", 3, "0.002"},  {"-2.345", 2, "-2.34"}, {"999.995", 2, "1000.00"},
        {"7", 0, "7"},           {"2.5", 0, "2"},         {"3.5", 0, "4"},        {"1234", 2, "1234.00"},
    };
    for (const RoundCase& c : cases) {
        EXPECT_EQ(dec(c.value).fixed(c.decimals), c.fixed) << c.value;
    }
    EXPECT_EQ(dec("628.318530717958").significant(10).text(), "628.3185307");
    EXPECT_EQ(dec("0.94247779607").significant(10).text(), "0.9424777961");
    EXPECT_EQ(dec("1250").significant(2).text(), "1200");
    EXPECT_EQ(dec("4.43").ceil().text(), "5");
    EXPECT_EQ(dec("4").ceil().text(), "4");
    EXPECT_EQ(dec("0.0001").ceil().text(), "1");
    EXPECT_EQ(dec("-1.5").ceil().text(), "-1");
}

TEST(ExactDecimal, RoundsMoneyHalfAwayFromZero) {
    const std::vector<RoundCase> cases = {
        {"0.125", 2, "0.13"}, {"-0.125", 2, "-0.13"},   {"2.345", 2, "2.35"},  {"-2.345", 2, "-2.35"},
        {"2.5", 0, "3"},      {"3.5", 0, "4"},          {"0.1249", 2, "0.12"}, {"999.995", 2, "1000.00"},
        {"0.005", 2, "0.01"}, {"0.0049999", 2, "0.00"}, {"12.3", 2, "12.30"},  {"0.3980800", 2, "0.40"},
    };
    for (const RoundCase& c : cases) {
        ExactDecimal r = dec(c.value).rounded_half_away(c.decimals);
        EXPECT_EQ(r.fixed(c.decimals), c.fixed) << c.value;
        // Already at the places asked for: rounding the result again changes nothing.
        EXPECT_EQ(r.rounded(c.decimals), r) << c.value;
    }
    EXPECT_TRUE(ExactDecimal::infinity(false).rounded_half_away(2) == ExactDecimal::infinity(false));
}

TEST(ExactDecimal, OrdersValuesExactly) {
    EXPECT_LT(dec("0.30000000000000004"), dec("0.3000000000000001"));
    EXPECT_EQ(dec("1.10"), dec("1.1"));
    EXPECT_GT(dec("-1"), dec("-inf"));
    EXPECT_LT(dec("1e300"), dec("inf"));
    EXPECT_FALSE(dec("nan") == dec("nan"));
    EXPECT_FALSE(dec("nan") < dec("1"));
    EXPECT_FALSE(dec("nan") > dec("1"));
}

}  // namespace
}  // namespace sarvik
