#include "takeoff/row_record.h"

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "records.h"

namespace sarvik {
namespace {

RowRecord record(const char* type, std::optional<std::string> tag = std::nullopt) {
    return rec(type, {{"Width", 500}, {"Height", 300}}, std::move(tag));
}

std::vector<std::string> ids_of(const RowStore& store) {
    std::vector<std::string> ids;
    for (const auto& [id, rec] : store) {
        ids.push_back(id.str());
    }
    return ids;
}

TEST(RowId, IsAFreshVersion4UuidBehindTheIdPrefix) {
    const std::regex form("^id_[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    std::set<std::string> seen;
    std::set<char> variants;
    for (int i = 0; i < 2000; ++i) {
        std::string id = make_row_id();
        ASSERT_TRUE(std::regex_match(id, form)) << id;
        ASSERT_TRUE(seen.insert(id).second) << "repeated " << id;
        variants.insert(id[3 + 19]);
    }
    // All four variant digits turn up, so the bits around the fixed ones are random.
    EXPECT_EQ(variants, (std::set<char>{'8', '9', 'a', 'b'}));
}

TEST(RowRecord, WithoutTagCountsAsGeneral) {
    EXPECT_EQ(record("End Cap").group(), "General");
    EXPECT_EQ(record("End Cap", "AHU-02").group(), "AHU-02");
    EXPECT_EQ(record("End Cap", "").group(), "");
}

TEST(RowStore, PutReplacesInPlaceOrAppends) {
    RowStore store;
    store.put("id_a", record("Straight Duct"));
    store.put("id_b", record("Elbow"));
    store.put("id_c", record("Offset"));
    store.put("id_b", record("End Cap", "AHU-09"));
    EXPECT_EQ(ids_of(store), (std::vector<std::string>{"id_a", "id_b", "id_c"}));
    ASSERT_NE(store.find("id_b"), nullptr);
    EXPECT_EQ(store.find("id_b")->type, "End Cap");
    EXPECT_EQ(store.find("id_b")->tag, "AHU-09");

    // An id that has left the store comes back at the end.
    ASSERT_TRUE(store.erase("id_a"));
    store.put("id_a", record("Reducer"));
    EXPECT_EQ(ids_of(store), (std::vector<std::string>{"id_b", "id_c", "id_a"}));
    EXPECT_EQ(store.find("id_a")->type, "Reducer");
}

TEST(RowStore, EraseClosesTheGapAndKeepsLookupsRight) {
    RowStore store;
    for (const char* id : {"id_1", "id_2", "id_3", "id_4", "id_5"}) {
        store.put(id, record(id));
    }
    EXPECT_FALSE(store.erase("id_9"));
    ASSERT_TRUE(store.erase("id_2"));
    EXPECT_EQ(ids_of(store), (std::vector<std::string>{"id_1", "id_3", "id_4", "id_5"}));
    // Positions moved; every remaining id must still find its own record.
    for (const std::string& id : ids_of(store)) {
        ASSERT_NE(store.find(id), nullptr) << id;
        EXPECT_EQ(store.find(id)->type, id);
    }
    EXPECT_FALSE(store.contains("id_2"));

    EXPECT_EQ(store.erase(std::vector<std::string>{"id_5", "id_1", "id_missing", "id_1"}), 2u);
    EXPECT_EQ(ids_of(store), (std::vector<std::string>{"id_3", "id_4"}));
    EXPECT_EQ(store.find("id_4")->type, "id_4");
    store.put("id_6", record("id_6"));
    EXPECT_EQ(ids_of(store), (std::vector<std::string>{"id_3", "id_4", "id_6"}));
    EXPECT_EQ(store.find("id_6")->type, "id_6");

    store.clear();
    EXPECT_TRUE(store.empty());
    EXPECT_EQ(store.find("id_3"), nullptr);
    store.put("id_3", record("again"));
    EXPECT_EQ(store.size(), 1u);
    EXPECT_EQ(store.find("id_3")->type, "again");
}

// The catalogue match made when a record is stored must follow the record through replacements and
// removals: a stale match would price an item by another type's formula.
TEST(RowStore, CatalogueTypeFollowsEachRecord) {
    RowStore store;
    store.put("id_1", record("End Cap"));        // Width, Height: End Cap's own fields
    store.put("id_2", record("Straight Duct"));  // lacks Length
    store.put("id_3", record("Mystery"));
    store.put("id_4", record("End Cap"));
    auto type_of = [&](const char* id) {
        for (const RowStore::Entry& e : store) {
            if (e.first == id) {
                const DuctType* t = store.catalogue_type(e);
                return t != nullptr ? std::string(t->name) : std::string("-");
            }
        }
        return std::string("absent");
    };
    EXPECT_EQ(type_of("id_1"), "End Cap");
    EXPECT_EQ(type_of("id_2"), "-");
    EXPECT_EQ(type_of("id_3"), "-");
    store.put("id_3", record("End Cap"));
    store.put("id_1", record("Offset"));
    EXPECT_EQ(type_of("id_1"), "-");
    EXPECT_EQ(type_of("id_3"), "End Cap");
    EXPECT_EQ(store.erase(std::vector<std::string>{"id_1", "id_2"}), 2u);
    EXPECT_EQ(type_of("id_3"), "End Cap");
    EXPECT_EQ(type_of("id_4"), "End Cap");
    ASSERT_TRUE(store.erase("id_3"));
    store.put("id_5", record("Straight Duct"));
    EXPECT_EQ(type_of("id_4"), "End Cap");
    EXPECT_EQ(type_of("id_5"), "-");
}

// The ids live in blocks of their store: a copy must hold its own, a moved store hand its over, and a
// store moved from or cleared must take new records safely.
TEST(RowStore, CopiesAndMovesKeepEveryIdOfTheirOwn) {
    const std::string long_id(70'000, 'x');  // longer than a block of ids
    auto filled = [&] {
        RowStore s;
        for (int i = 0; i < 3000; ++i) {
            s.put("id_" + std::to_string(i), record("End Cap", "T" + std::to_string(i % 7)));
        }
        s.put(long_id, record("Elbow"));
        return s;
    };
    auto copy = std::make_unique<RowStore>(filled());
    RowStore kept = *copy;
    copy.reset();  // the copy's ids must not have pointed into it
    ASSERT_EQ(kept.size(), 3001u);
    EXPECT_EQ(kept.entries()[2999].first, "id_2999");
    EXPECT_EQ(kept.entries()[3000].first, long_id);
    ASSERT_NE(kept.find("id_1234"), nullptr);
    EXPECT_EQ(kept.find("id_1234")->tag, "T2");
    EXPECT_NE(kept.find(long_id), nullptr);

    RowStore moved = std::move(kept);
    EXPECT_EQ(moved.entries()[5].first, "id_5");
    kept.put("id_after_move", record("Offset"));  // NOLINT(bugprone-use-after-move): a moved store is empty
    EXPECT_EQ(ids_of(kept), std::vector<std::string>{"id_after_move"});
    moved = kept;
    EXPECT_EQ(moved, kept);
    moved.clear();
    moved.put("id_again", record("Offset"));
    EXPECT_EQ(ids_of(moved), std::vector<std::string>{"id_again"});
    EXPECT_EQ(moved.find("id_after_move"), nullptr);
}

TEST(RowRecord, ExtraMembersAreKeptApartAndCompared) {
    RowRecord plain = record("End Cap");
    RowRecord with = plain;
    EXPECT_TRUE(with.extra().empty());
    with.mutable_extra().push_back(Member{"note", Value("n")});
    with.mutable_member_order() = {"note", "type", "vals"};
    EXPECT_NE(with, plain);
    RowRecord copied = with;
    EXPECT_EQ(copied, with);
    copied.mutable_extra()[0].value = Value("other");
    EXPECT_EQ(with.extra()[0].value, Value("n"));  // the copy has its own
    EXPECT_NE(copied, with);
}

TEST(RowStore, EqualityFollowsOrder) {
    RowStore a;
    a.put("id_1", record("Elbow"));
    a.put("id_2", record("Offset"));
    RowStore b;
    b.put("id_2", record("Offset"));
    b.put("id_1", record("Elbow"));
    EXPECT_NE(a, b);
    b.erase("id_2");
    b.put("id_2", record("Offset"));
    EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace sarvik
