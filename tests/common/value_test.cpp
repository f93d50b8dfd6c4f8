/*
 * Checks a dynamic value whose equality covers the kind as well as the content: an integer never
 * equals a double, and objects with reordered members differ. Integers beyond 64 bits keep their
 * digits as text and give a rounded double on request. Object members are read by position and by
 * key, so both order and lookup are covered.
 */
#include "common/value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

namespace sarvik {
namespace {

TEST(Value, KeepsIntegerAndFloatingApart) {
    EXPECT_TRUE(Value(457).is_int());
    EXPECT_TRUE(Value(457.0).is_double());
    EXPECT_NE(Value(457), Value(457.0));
    EXPECT_EQ(Value(457).as_number(), Value(457.0).as_number());
    // This is 2^53 + 1, which a double cannot hold; a detour through one would give
    // 9007199254740992.
    EXPECT_EQ(Value(std::int64_t{9007199254740993}).as_int(), 9007199254740993);
    EXPECT_TRUE(Value("26").is_string());
    EXPECT_TRUE(Value(false).is_bool());
    EXPECT_TRUE(Value().is_null());
    EXPECT_TRUE(Value(nullptr).is_null());
}

TEST(Value, IntegersOfAnyLengthKeepTheirDigits) {
    struct Case {
        std::string_view digits;
        bool fits_int64;
        double number;
    };
    for (const Case& c : {
             // The cases sit on both ends of the int64 range and one step past each. The expected
             // doubles are rounded: 18446744073709551617 is 2^64 + 1 and reads as 2^64.
             Case{"0", true, 0.0},
             Case{"-9223372036854775808", true, -9223372036854775808.0},
             Case{"9223372036854775807", true, 9223372036854775807.0},
             Case{"9223372036854775808", false, 9223372036854775808.0},
             Case{"-9223372036854775809", false, -9223372036854775808.0},
             Case{"18446744073709551617", false, 18446744073709551616.0},
         }) {
        Value v = Value::integer(c.digits);
        // is_int means that the number fits int64, while is_integer also holds for longer ones.
        EXPECT_EQ(v.is_int(), c.fits_int64) << c.digits;
        EXPECT_TRUE(v.is_integer() && v.is_number()) << c.digits;
        EXPECT_EQ(v.integer_text(), c.digits);
        EXPECT_EQ(v.as_number(), c.number) << c.digits;
    }
    // 10^400 is above the largest double, about 1.8e308, so the number becomes infinity with its
    // sign kept.
    EXPECT_EQ(Value::integer("1" + std::string(400, '0')).as_number(), HUGE_VAL);
    EXPECT_EQ(Value::integer("-1" + std::string(400, '0')).as_number(), -HUGE_VAL);
    EXPECT_NE(Value::integer("9223372036854775808"), Value(9223372036854775808.0));
}

TEST(Value, ObjectsKeepMemberOrderAndSetKeepsPlace) {
    Value v(Value::Object{{"rows", 1}, {"schedule", 2}, {"settings", 3}});
    // Replacing an existing key keeps its index 1; the new key "extra" goes to the end, at index
    // 3.
    v.set("schedule", Value("new"));
    v.set("extra", Value(4));
    ASSERT_EQ(v.as_object().size(), 4u);
    EXPECT_EQ(v.as_object()[0].key, "rows");
    EXPECT_EQ(v.as_object()[1].key, "schedule");
    EXPECT_EQ(v.as_object()[1].value, Value("new"));
    EXPECT_EQ(v.as_object()[3].key, "extra");
    ASSERT_NE(v.find("settings"), nullptr);
    EXPECT_EQ(*v.find("settings"), Value(3));
    EXPECT_EQ(v.find("Settings"), nullptr);
    // Looking up a key in a value that is no object gives null.
    EXPECT_EQ(Value(5).find("rows"), nullptr);

    // Order is part of the value.
    Value swapped(Value::Object{{"schedule", 2}, {"rows", 1}});
    EXPECT_NE(swapped, Value(Value::Object{{"rows", 1}, {"schedule", 2}}));
}

}  // namespace
}  // namespace sarvik
