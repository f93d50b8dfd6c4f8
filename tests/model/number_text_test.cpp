#include "model/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace sarvik {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

struct ReadCase {
    std::string text;
    std::optional<double> value;  // nullopt: not number text
};

// Test names in plain ASCII: other bytes as \xNN, long texts cut with their length.
void PrintTo(const ReadCase& c, std::ostream* os) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string_view shown = std::string_view(c.text).substr(0, 24);
    *os << '"';
    for (char ch : shown) {
        auto b = static_cast<unsigned char>(ch);
        if (b >= 0x20 && b < 0x7f) {
            *os << ch;
        } else {
            *os << "\\x" << kHex[b >> 4] << kHex[b & 0x0f];
        }
    }
    *os << '"';
    if (shown.size() < c.text.size()) {
        *os << "... (" << c.text.size() << " bytes)";
    }
}

// `head` followed by `count` copies of `digit`: numerals too long for a double.
std::string padded(const char* head, char digit, std::size_t count) {
    std::string s = head;
    s.append(count, digit);
    return s;
}

class NumberTextRead : public testing::TestWithParam<ReadCase> {};

TEST_P(NumberTextRead, ReadsExactlyTheNumberSyntax) {
    const ReadCase& c = GetParam();
    std::optional<double> got = parse_number_text(c.text);
    if (!c.value) {
        EXPECT_FALSE(got.has_value()) << "read as " << *got;
        return;
    }
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, *c.value);
}

INSTANTIATE_TEST_SUITE_P(Numerals, NumberTextRead,
                         testing::Values(ReadCase{"0", 0.0}, ReadCase{"42", 42.0}, ReadCase{"00012", 12.0},
                                         ReadCase{"1_000", 1000.0}, ReadCase{"1_0.2_5", 10.25},
                                         ReadCase{".5", 0.5}, ReadCase{"5.", 5.0}, ReadCase{"+5", 5.0},
                                         ReadCase{"-2.5", -2.5}, ReadCase{"1e5", 1e5}, ReadCase{"1E-3", 1e-3},
                                         ReadCase{"1e+2", 100.0}, ReadCase{"5.e2", 500.0},
                                         ReadCase{".5e1", 5.0}, ReadCase{"1e1_0", 1e10}, ReadCase{"0.1", 0.1},
                                         ReadCase{"123456789012345678901234567890", 1.2345678901234568e29},
                                         ReadCase{"1e400", kInf}, ReadCase{"-1e400", -kInf},
                                         ReadCase{"1e-400", 0.0}, ReadCase{padded("1", '0', 400), kInf},
                                         ReadCase{padded("-", '9', 400), -kInf},
                                         ReadCase{padded("0.", '0', 400) + "1", 0.0}, ReadCase{"+.5", 0.5},
                                         ReadCase{padded("1", '0', 400) + "e-50", kInf},
                                         ReadCase{padded("0.", '0', 400) + "1e50", 0.0},
                                         ReadCase{padded("1", '0', 400) + "e-450", 1e-50},
                                         ReadCase{"4.9e-324", 4.9e-324}, ReadCase{"-5.", -5.0}));

INSTANTIATE_TEST_SUITE_P(Words, NumberTextRead,
                         testing::Values(ReadCase{"inf", kInf}, ReadCase{"INF", kInf},
                                         ReadCase{"Infinity", kInf}, ReadCase{"+inf", kInf},
                                         ReadCase{"-iNfInItY", -kInf}, ReadCase{"infin", std::nullopt},
                                         ReadCase{"in", std::nullopt}, ReadCase{"nana", std::nullopt},
                                         ReadCase{"infinity_", std::nullopt}, ReadCase{"i_nf", std::nullopt},
                                         ReadCase{"1inf", std::nullopt}, ReadCase{"inf5", std::nullopt}));

INSTANTIATE_TEST_SUITE_P(
    UnicodeDigits, NumberTextRead,
    testing::Values(ReadCase{"\u0663", 3.0},                         // Arabic-Indic three
                    ReadCase{"\u0661.\u0665", 1.5},                  // Arabic-Indic with an ASCII point
                    ReadCase{"\u0663e\u0662", 300.0},                // digits of the exponent too
                    ReadCase{"\uFF11\uFF12\uFF13", 123.0},           // full-width
                    ReadCase{"\u096A\u0968", 42.0},                  // Devanagari
                    ReadCase{"\U0001D7D7", 9.0},                     // mathematical bold nine, four bytes
                    ReadCase{"1\u0660_\u0660", 100.0},               // underscore between script digits
                    ReadCase{"\u0661\u066B\u0665", std::nullopt},    // Arabic decimal separator
                    ReadCase{"\uFF0D5", std::nullopt},               // full-width minus is no sign
                    ReadCase{"\u00B2", std::nullopt},                // superscript two is no decimal digit
                    ReadCase{"\u19DA", std::nullopt},                // New Tai Lue digit one: not decimal
                    ReadCase{"\u0669\u0669\u0669\u0669", 9999.0}));  // Arabic-Indic nine, end of its run

INSTANTIATE_TEST_SUITE_P(Refused, NumberTextRead,
                         testing::Values(ReadCase{"", std::nullopt}, ReadCase{"   ", std::nullopt},
                                         ReadCase{".", std::nullopt}, ReadCase{"-", std::nullopt},
                                         ReadCase{"+", std::nullopt}, ReadCase{"-.", std::nullopt},
                                         ReadCase{"1e", std::nullopt}, ReadCase{"1e+", std::nullopt},
                                         ReadCase{"e5", std::nullopt}, ReadCase{".e5", std::nullopt},
                                         ReadCase{"1.2.3", std::nullopt}, ReadCase{"1,5", std::nullopt},
                                         ReadCase{"1__0", std::nullopt}, ReadCase{"_1", std::nullopt},
                                         ReadCase{"1_", std::nullopt}, ReadCase{"1_.5", std::nullopt},
                                         ReadCase{"1._5", std::nullopt}, ReadCase{"1e_5", std::nullopt},
                                         ReadCase{"1e1__0", std::nullopt}, ReadCase{"1e5_", std::nullopt},
                                         ReadCase{"--1", std::nullopt}, ReadCase{"+-1", std::nullopt},
                                         ReadCase{"- 1", std::nullopt}, ReadCase{"1 2", std::nullopt},
                                         ReadCase{"0x10", std::nullopt}, ReadCase{"1d", std::nullopt},
                                         ReadCase{"1f", std::nullopt}, ReadCase{"1e2.5", std::nullopt},
                                         ReadCase{std::string("1\0", 2), std::nullopt}));

INSTANTIATE_TEST_SUITE_P(
    SurroundingSpace, NumberTextRead,
    testing::Values(ReadCase{" \t 42 \n", 42.0}, ReadCase{"\u00A042\u00A0", 42.0},  // non-breaking space
                    ReadCase{"\u300042\u2003", 42.0}, ReadCase{"\u2028-1.5\u2029", -1.5},
                    ReadCase{"4\u00A02", std::nullopt},  // white space inside the number
                    ReadCase{"\u200B42", std::nullopt},  // zero-width space is not white space
                    ReadCase{"\uFEFF42", std::nullopt}));

INSTANTIATE_TEST_SUITE_P(
    InvalidUtf8, NumberTextRead,
    testing::Values(ReadCase{"\xff", std::nullopt}, ReadCase{"4\xc2", std::nullopt},  // truncated sequence
                    ReadCase{"\xc0\xb5", std::nullopt},                               // overlong
                    ReadCase{"\xed\xa0\x80", std::nullopt},                           // surrogate
                    ReadCase{"\xf4\x90\x80\x80", std::nullopt},                       // beyond U+10FFFF
                    ReadCase{"5\xa0", std::nullopt},                                  // Latin-1 NBSP byte
                    ReadCase{"\xd9\xa3", 3.0}));  // the same Arabic-Indic three, spelt in bytes

TEST(NumberText, NegativeZeroAndNanKeepTheirSign) {
    std::optional<double> zero = parse_number_text("-0");
    ASSERT_TRUE(zero.has_value());
    EXPECT_EQ(*zero, 0.0);
    EXPECT_TRUE(std::signbit(*zero));

    for (const char* text : {"nan", "NaN", "-nAn", "+NAN", " nan "}) {
        std::optional<double> v = parse_number_text(text);
        ASSERT_TRUE(v.has_value()) << text;
        EXPECT_TRUE(std::isnan(*v)) << text;
    }
}

TEST(TrimSpace, DropsUnicodeWhiteSpaceAtBothEndsOnly) {
    EXPECT_EQ(trim_space("  AHU-01\t"), "AHU-01");
    EXPECT_EQ(trim_space("\u00A0\u3000AHU 01\u2003\n"), "AHU 01");
    EXPECT_EQ(trim_space(" \u00A0 "), "");
    EXPECT_EQ(trim_space(""), "");
    EXPECT_EQ(trim_space("\u200Bx\u200B"), "\u200Bx\u200B");
    // Bytes that are not UTF-8 are kept, and white space next to them still goes.
    EXPECT_EQ(trim_space(" \xff "), "\xff");
    EXPECT_EQ(trim_space("\xa0x\xa0"), "\xa0x\xa0");
    EXPECT_EQ(trim_space("x\xe3\x80"), "x\xe3\x80");
}

}  // namespace
}  // namespace sarvik
