// The row record (one item of the takeoff), its row id and the ordered record store.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/value.h"
#include "model/duct.h"

namespace sarvik {

inline constexpr double kInchFactor = 25.0;  // mm per inch, for input and display alike
inline constexpr std::string_view kDefaultTag = "General";

struct RowRecord {
    std::string type;
    Vals vals;
    std::optional<std::string> input_unit;
    std::optional<std::string> tag;
    // Members a project file brings beyond the four above, and the order in which that file held all of
    // them; a record made in the window has neither and is written type, vals, input_unit, tag.
    Value::Object extra;
    std::vector<std::string> member_order;

    const std::string& group() const;
    friend bool operator==(const RowRecord&, const RowRecord&) = default;
};

// "id_" followed by a random version 4 UUID in canonical lower-case form.
std::string make_row_id();
// The row id of 16 random bytes: version and variant bits set, canonical lower-case form.
std::string row_id_from_bytes(std::array<std::uint8_t, 16> bytes);

// Row id to record, in insertion order; the order of the groups and items everywhere.
class RowStore {
public:
    using Entry = std::pair<std::string, RowRecord>;

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const std::vector<Entry>& entries() const { return entries_; }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

    const RowRecord* find(std::string_view id) const;
    // The record's type in the catalogue when its fields are that type's own in catalogue order (every
    // record the window makes), matched once when it was put; nullptr otherwise.
    const DuctType* catalogue_type(const Entry& entry) const {
        return types_[static_cast<std::size_t>(&entry - entries_.data())];
    }
    bool contains(std::string_view id) const { return find(id) != nullptr; }
    // Replaces the record of an existing id in its place, or adds it at the end.
    void put(const std::string& id, RowRecord record);
    // Adds a record under an id the store does not hold; false, and nothing changes, when it holds it.
    bool add(std::string id, RowRecord record);
    // Asks the processor to fetch the index slot of `id` ahead of an add or find, so a reader that
    // knows the next id early (a file's row key comes before its record) does not wait for memory.
    void prefetch(std::string_view id) const;
    // Room for `n` records without growing, the index included.
    void reserve(std::size_t n);
    bool erase(std::string_view id);
    // Removes every record whose id is listed; returns how many were removed.
    std::size_t erase(const std::vector<std::string>& ids);
    void clear();

    friend bool operator==(const RowStore& a, const RowStore& b) { return a.entries_ == b.entries_; }

private:
    void reindex();
    // The position in slots_ of `id`: the slot that holds it, or the empty one where it would go.
    std::size_t slot_of(std::string_view id, std::uint64_t hash) const;
    void grow_index(std::size_t records);
    void index_entry(std::size_t i);

    std::vector<Entry> entries_;
    std::vector<const DuctType*> types_;  // beside entries_, one for each
    // The index of row ids: open addressing over a power-of-two table, at most half full. A slot holds
    // the upper half of the id's hash beside the entry's position plus one (0: empty), so the ids
    // themselves are stored once, in entries_, and a probe rarely touches them.
    std::vector<std::uint64_t> slots_;
};

}  // namespace sarvik
