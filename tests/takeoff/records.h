// Row records and stores for the tests of every layer: a record in millimetres with a unit tag, a record
// as the form commits it, and a store of records under the ids id_1, id_2, ... in the order given.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "takeoff/commit.h"
#include "takeoff/row_record.h"

namespace sarvik {

inline RowRecord rec(const char* type, std::initializer_list<std::pair<const char*, double>> items,
                     std::optional<std::string> tag = "AHU-01") {
    RowRecord r;
    r.type = type;
    for (const auto& [field, value] : items) {
        r.vals.push_back(Dimension{field, value, false});
    }
    r.input_unit = "mm";
    r.tag = std::move(tag);
    return r;
}

// The record the form commits from these texts (inches converted, empty fields defaulted).
inline RowRecord committed(std::string_view type, std::string_view unit, std::string_view tag,
                           const std::vector<FormField>& fields) {
    auto r = commit_form(type, unit, tag, fields);
    EXPECT_TRUE(r.ok());
    return r.ok() ? *r : RowRecord{};
}

inline RowStore store_of(std::initializer_list<RowRecord> records) {
    RowStore s;
    int n = 0;
    for (const RowRecord& r : records) {
        s.put("id_" + std::to_string(++n), r);
    }
    return s;
}

}  // namespace sarvik
