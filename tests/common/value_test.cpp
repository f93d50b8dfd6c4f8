#include "common/value.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace sarvik {
namespace {

TEST(Value, KeepsIntegerAndFloatingApart) {
    EXPECT_TRUE(Value(457).is_int());
    EXPECT_TRUE(Value(457.0).is_double());
    EXPECT_NE(Value(457), Value(457.0));
    EXPECT_EQ(Value(457).as_number(), Value(457.0).as_number());
    EXPECT_EQ(Value(std::int64_t{9007199254740993}).as_int(), 9007199254740993);
    EXPECT_TRUE(Value("26").is_string());
    EXPECT_TRUE(Value(false).is_bool());
    EXPECT_TRUE(Value().is_null());
    EXPECT_TRUE(Value(nullptr).is_null());
}

TEST(Value, ObjectsKeepMemberOrderAndSetKeepsPlace) {
    Value v(Value::Object{{"rows", 1}, {"schedule", 2}, {"settings", 3}});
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
    EXPECT_EQ(Value(5).find("rows"), nullptr);

    // Order is part of the value.
    Value swapped(Value::Object{{"schedule", 2}, {"rows", 1}});
    EXPECT_NE(swapped, Value(Value::Object{{"rows", 1}, {"schedule", 2}}));
}

}  // namespace
}  // namespace sarvik
