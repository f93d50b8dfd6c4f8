#include "model/number_format.h"

#include <gtest/gtest.h>

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <iomanip>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace sarvik {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

struct ShortestCase {
    double value;
    const char* text;
};

void PrintTo(const ShortestCase& c, std::ostream* os) {
    *os << std::setprecision(17) << c.value;
}

class FormatShortest : public testing::TestWithParam<ShortestCase> {};

TEST_P(FormatShortest, WritesTheShortestRoundTripText) {
    EXPECT_EQ(format_shortest(GetParam().value), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormatShortest,
    testing::Values(ShortestCase{500.0, "500.0"}, ShortestCase{20.0, "20.0"}, ShortestCase{10.5, "10.5"},
                    ShortestCase{0.04, "0.04"}, ShortestCase{0.0, "0.0"}, ShortestCase{-0.0, "-0.0"},
                    ShortestCase{1.0, "1.0"}, ShortestCase{-1.5, "-1.5"},
                    ShortestCase{0.1 + 0.2, "0.30000000000000004"}, ShortestCase{1e-05, "1e-05"},
                    ShortestCase{0.0001, "0.0001"}, ShortestCase{0.00012, "0.00012"},
                    ShortestCase{0.000099, "9.9e-05"}, ShortestCase{1e16, "1e+16"},
                    ShortestCase{1.5e16, "1.5e+16"}, ShortestCase{9999999999999998.0, "9999999999999998.0"},
                    ShortestCase{123456789012345.0, "123456789012345.0"}, ShortestCase{1e22, "1e+22"},
                    ShortestCase{1e100, "1e+100"}, ShortestCase{-2.5e-7, "-2.5e-07"},
                    ShortestCase{5e-324, "5e-324"},
                    ShortestCase{1.7976931348623157e308, "1.7976931348623157e+308"},
                    ShortestCase{457.5, "457.5"}, ShortestCase{18.3, "18.3"}, ShortestCase{kInf, "inf"},
                    ShortestCase{-kInf, "-inf"}, ShortestCase{kNan, "nan"}));

TEST(FormatShortestProperty, ReadsBackAsTheSameDoubleAndStaysInItsForm) {
    std::mt19937_64 rng(20240611);
    for (int i = 0; i < 200000; ++i) {
        auto v = std::bit_cast<double>(rng());
        if (!std::isfinite(v)) {
            continue;
        }
        std::string text = format_shortest(v);
        double back = 0;
        auto res = std::from_chars(text.data(), text.data() + text.size(), back);
        ASSERT_EQ(res.ec, std::errc()) << text;
        ASSERT_EQ(res.ptr, text.data() + text.size()) << text;
        ASSERT_EQ(std::bit_cast<std::uint64_t>(back), std::bit_cast<std::uint64_t>(v)) << text;
        double mag = std::fabs(v);
        bool exponent_form = text.find('e') != std::string::npos;
        ASSERT_EQ(exponent_form, mag != 0 && (mag < 1e-4 || mag >= 1e16)) << text;
        if (!exponent_form) {
            ASSERT_NE(text.find('.'), std::string::npos) << text;
        }
    }
}

struct FixedCase {
    double value;
    int decimals;
    const char* text;
};

void PrintTo(const FixedCase& c, std::ostream* os) {
    *os << std::setprecision(17) << c.value << " to " << c.decimals;
}

class FormatFixed : public testing::TestWithParam<FixedCase> {};

TEST_P(FormatFixed, RoundsTheExactBinaryValue) {
    EXPECT_EQ(format_fixed(GetParam().value, GetParam().decimals), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Cases, FormatFixed,
                         testing::Values(FixedCase{0.15, 3, "0.150"}, FixedCase{1.92, 3, "1.920"},
                                         FixedCase{2.675, 2, "2.67"},  // binary value lies below the half
                                         FixedCase{1.005, 2, "1.00"}, FixedCase{0.045, 2, "0.04"},
                                         FixedCase{0.125, 2, "0.12"},  // exact halves go to the even digit
                                         FixedCase{0.375, 2, "0.38"}, FixedCase{2.5, 0, "2"},
                                         FixedCase{3.5, 0, "4"}, FixedCase{10.8288, 2, "10.83"},
                                         FixedCase{12.453119999999998, 2, "12.45"},
                                         FixedCase{0.9424777960769379, 3, "0.942"}, FixedCase{0.0, 2, "0.00"},
                                         FixedCase{1.3, 1, "1.3"},
                                         FixedCase{1e20, 2, "100000000000000000000.00"},
                                         FixedCase{-1.005, 2, "-1.00"}, FixedCase{kNan, 2, "nan"},
                                         FixedCase{kInf, 3, "inf"}, FixedCase{-kInf, 2, "-inf"}));

INSTANTIATE_TEST_SUITE_P(
    SignsAndLimits, FormatFixed,
    testing::Values(FixedCase{-0.0, 2, "-0.00"}, FixedCase{-0.001, 2, "-0.00"}, FixedCase{0.5, 0, "0"},
                    FixedCase{4503599627370495.5, 0, "4503599627370496"},  // largest halves go to even
                    FixedCase{4503599627370497.5, 0, "4503599627370498"},
                    FixedCase{4503599627370496.0, 1, "4503599627370496.0"},
                    FixedCase{1e22, 2, "10000000000000000000000.00"},
                    FixedCase{123.456, 20, "123.45600000000000306954"}, FixedCase{5e-324, 3, "0.000"}));

TEST(FormatFixed, ManyPlacesOnAHugeValue) {
    std::string text = format_fixed(1e308, 100);
    ASSERT_EQ(text.size(), 410u);
    EXPECT_EQ(text.substr(0, 40), "1000000000000000010979063629440455417404");
    EXPECT_EQ(text.substr(309), "." + std::string(100, '0'));
}

TEST(FormatFixed, WidestDoubleFits) {
    std::string text = format_fixed(-1.7976931348623157e308, 3);
    EXPECT_EQ(text.size(), 1 + 309 + 1 + 3u);
    EXPECT_EQ(text.substr(0, 8), "-1797693");
    EXPECT_EQ(text.substr(text.size() - 4), ".000");
}

struct RoundCase {
    double value;
    int decimals;
    double rounded;
};

void PrintTo(const RoundCase& c, std::ostream* os) {
    *os << std::setprecision(17) << c.value << " to " << c.decimals;
}

class RoundTo : public testing::TestWithParam<RoundCase> {};

TEST_P(RoundTo, RoundsHalfToEvenOnTheExactValue) {
    EXPECT_EQ(round_to(GetParam().value, GetParam().decimals), GetParam().rounded);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RoundTo,
    testing::Values(RoundCase{0.125, 2, 0.12}, RoundCase{0.375, 2, 0.38}, RoundCase{1.125, 2, 1.12},
                    RoundCase{10.125, 2, 10.12}, RoundCase{-0.125, 2, -0.12}, RoundCase{2.675, 2, 2.67},
                    RoundCase{1.005, 2, 1.0}, RoundCase{0.5, 0, 0.0}, RoundCase{1.5, 0, 2.0},
                    RoundCase{2.5, 0, 2.0}, RoundCase{333.3 / 25, 2, 13.33}, RoundCase{457.5 / 25, 2, 18.3},
                    RoundCase{12.345, 2, 12.35}, RoundCase{1e300, 2, 1e300}, RoundCase{20.0, 2, 20.0},
                    RoundCase{0.1, 17, 0.1}, RoundCase{-0.001, 2, -0.0},
                    RoundCase{4503599627370495.5, 0, 4503599627370496.0}));

TEST(RoundTo, KeepsTheSignOfAZeroResult) {
    EXPECT_TRUE(std::signbit(round_to(-0.001, 2)));
    EXPECT_TRUE(std::signbit(round_to(-0.0, 2)));
    EXPECT_FALSE(std::signbit(round_to(0.001, 2)));
}

TEST(RoundTo, NonFiniteValuesPassThrough) {
    EXPECT_TRUE(std::isnan(round_to(kNan, 2)));
    EXPECT_EQ(round_to(kInf, 2), kInf);
    EXPECT_EQ(round_to(-kInf, 2), -kInf);
}

// append_rounded writes the digits of the rounded decimal directly; it must give exactly the text of the
// round trip through round_to and format_shortest, whatever the value.
TEST(AppendRounded, IsTheShortestTextOfTheRoundedValue) {
    std::vector<double> values = {0.0,
                                  -0.0,
                                  0.004,
                                  -0.004,
                                  0.005,
                                  0.015,
                                  0.125,
                                  2.675,
                                  500.0,
                                  612.7,
                                  318.75,
                                  12.345,
                                  1e13,
                                  9.99e14,
                                  1e15,
                                  1e16,
                                  1e300,
                                  5e-324,
                                  kInf,
                                  -kInf,
                                  kNan,
                                  -612.70000000000005,
                                  24.999999999999996};
    std::mt19937_64 rng(17);
    std::uniform_real_distribution<double> mm(-3000.0, 30000.0);
    for (int i = 0; i < 20000; ++i) {
        double v = mm(rng);
        values.push_back(v);
        values.push_back(v / 25.0);
        values.push_back(std::round(v * 8) / 8);  // the halves and quarters inch entries leave
        values.push_back(std::bit_cast<double>(rng()));
    }
    for (double v : values) {
        for (int decimals : {0, 2, 3}) {
            std::string text = "x";
            append_rounded(text, v, decimals);
            ASSERT_EQ(text, "x" + format_shortest(round_to(v, decimals)))
                << std::setprecision(17) << v << " to " << decimals;
        }
    }
}

}  // namespace
}  // namespace sarvik
