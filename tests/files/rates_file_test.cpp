#include "files/rates_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace sarvik {
namespace {

namespace fs = std::filesystem;

const fs::path kExample =
    fs::path(__FILE__).parent_path().parent_path().parent_path() / "examples" / "example-rates.sarvik-rates";

TEST(RatesFile, TheExampleLoadsAndSavesAsRead) {
    auto example = load_rates_file(kExample);
    ASSERT_TRUE(example.ok()) << example.error();
    EXPECT_EQ(example->rates().currency, "USD");
    const Value* note = example->value().find("note");
    ASSERT_NE(note, nullptr);
    EXPECT_NE(note->as_string().find("Example values"), std::string::npos);
    EXPECT_EQ(example->rates().material_price("18"), *ExactDecimal::parse("3"));

    test::TempDir dir;
    ASSERT_TRUE(save_rates_file(dir / "shop.sarvik-rates", *example).ok());
    std::string text = test::read_file(kExample);
    while (!text.empty() && text.back() == '\n') {
        text.pop_back();
    }
    EXPECT_EQ(test::read_file(dir / "shop.sarvik-rates"), text);
    auto again = load_rates_file(dir / "shop.sarvik-rates");
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(*again, *example);
}

TEST(RatesFile, FaultsNameThePathOrTheMember) {
    test::TempDir dir;
    auto missing = load_rates_file(dir / "none.sarvik-rates");
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().find("none.sarvik-rates"), std::string::npos) << missing.error();
    test::write_file(dir / "bad.sarvik-rates", R"({"material_per_kg": {"by_gauge": {"18": -3}}})");
    auto bad = load_rates_file(dir / "bad.sarvik-rates");
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), "rates: material_per_kg.by_gauge.18 must be a number ≥ 0");
    EXPECT_FALSE(save_rates_file(dir / "no-such-folder" / "x.sarvik-rates", JobRates::of(Rates{})).ok());
}

}  // namespace
}  // namespace sarvik
