// Row records and stores for the takeoff tests: a record in millimetres with a unit tag, and a store of
// records under the ids id_1, id_2, ... in the order given.
#pragma once

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>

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

inline RowStore store_of(std::initializer_list<RowRecord> records) {
    RowStore s;
    int n = 0;
    for (const RowRecord& r : records) {
        s.put("id_" + std::to_string(++n), r);
    }
    return s;
}

}  // namespace sarvik
