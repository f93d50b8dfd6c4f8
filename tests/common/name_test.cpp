/*
 * Pins the contract of interned text: equal texts give equal names and numbers, and a number leads
 * back to its name. An optional name keeps "absent" distinct from "present but empty". The last
 * test fills per-thread tables concurrently, joins the workers, then checks every entry against
 * names made on the main thread.
 */
#include "common/name.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace sarvik {
namespace {

TEST(Name, OneTextIsOneNumberWhereverItWasMade) {
    const std::string text = "Kühlraum-Süd";
    Name a(text);
    Name b(std::string_view(text.data(), text.size()));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.id(), b.id());
    EXPECT_EQ(a.str(), text);
    EXPECT_NE(Name("AHU-01"), Name("AHU-1"));
    EXPECT_TRUE(Name().empty());
    EXPECT_EQ(Name(""), Name());
    EXPECT_EQ(Name::from_id(a.id()), a);
}

TEST(OptionalName, IsAbsentApartFromTheEmptyText) {
    OptionalName none;
    OptionalName empty("");
    EXPECT_FALSE(none.has_value());
    EXPECT_TRUE(empty.has_value());
    EXPECT_NE(none, empty);
    EXPECT_EQ(none.value_or("General"), "General");
    EXPECT_EQ(empty.value_or("General"), "");
    OptionalName tag = std::optional<std::string>("AHU-02");
    EXPECT_EQ(*tag, "AHU-02");
    tag.reset();
    EXPECT_EQ(tag, none);
    EXPECT_EQ(OptionalName(std::optional<std::string>()), none);
    // Four bytes leave no room for a flag beside a 32-bit number, so absence has to be encoded in
    // those same 32 bits.
    static_assert(sizeof(OptionalName) == 4);
}

// A load on a worker thread makes Names while the window's thread reads others.
TEST(Name, ManyThreadsAgreeOnEveryNumber) {
    constexpr std::size_t kThreads = 4;
    constexpr std::size_t kTexts = 3000;  // more than one block of texts
    std::vector<std::vector<std::uint32_t>> ids(kThreads, std::vector<std::uint32_t>(kTexts));
    std::vector<std::vector<std::string>> read(kThreads, std::vector<std::string>(kTexts));
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it; the tables are shared by reference
        // and are already full size, so each thread writes only its own row and needs no lock.
        threads.emplace_back([t, &ids, &read] {
            for (std::size_t i = 0; i < kTexts; ++i) {
                // 7 shares no factor with 3000, so each k comes up exactly once and no slot stays
                // unfilled; thread 1 starts 13, 20, 27.
                const std::size_t k = (i * 7 + t * 13) % kTexts;  // each thread in its own order
                Name n("thread text " + std::to_string(k));
                ids[t][k] = n.id();
                read[t][k] = n.str();
            }
        });
    }
    for (std::thread& th : threads) {
        th.join();
    }
    std::set<std::uint32_t> distinct;
    for (std::size_t k = 0; k < kTexts; ++k) {
        const std::string text = "thread text " + std::to_string(k);
        Name n(text);
        distinct.insert(n.id());
        for (std::size_t t = 0; t < kThreads; ++t) {
            ASSERT_EQ(ids[t][k], n.id()) << text;
            ASSERT_EQ(read[t][k], text);
        }
    }
    // Agreement between threads would also hold if two texts shared a number; the set's size rules
    // that out.
    EXPECT_EQ(distinct.size(), kTexts);
}

}  // namespace
}  // namespace sarvik
