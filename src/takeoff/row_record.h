// The row record (one item of the takeoff), its row id and the ordered record store.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/name.h"
#include "common/value.h"
#include "model/duct.h"

namespace sarvik {

inline constexpr double kInchFactor = 25.0;  // mm per inch, for input and display alike
inline constexpr std::string_view kDefaultTag = "General";

// What a record read from a file may carry beyond the usual: members other than the four below, and the
// order in which that file held all of them. Almost no record has any, so a record holds them apart and
// only when it has them.
struct RecordExtras {
    Value::Object extra;
    std::vector<std::string> member_order;
    friend bool operator==(const RecordExtras&, const RecordExtras&) = default;
};

// One item of the takeoff in 48 bytes (and its values apart): the type, the unit of entry and the tag as
// Names, the values with their field Names.
struct RowRecord {
    Name type;
    OptionalName input_unit;
    OptionalName tag;
    Vals vals;

    RowRecord() = default;
    RowRecord(Name type_name, Vals values, OptionalName unit = {}, OptionalName unit_tag = {},
              Value::Object extra_members = {}, std::vector<std::string> order = {})
        : type(type_name), input_unit(unit), tag(unit_tag), vals(std::move(values)) {
        if (!extra_members.empty() || !order.empty()) {
            extras_ =
                std::make_unique<RecordExtras>(RecordExtras{std::move(extra_members), std::move(order)});
        }
    }
    RowRecord(const RowRecord& other)
        : type(other.type),
          input_unit(other.input_unit),
          tag(other.tag),
          vals(other.vals),
          extras_(other.extras_ ? std::make_unique<RecordExtras>(*other.extras_) : nullptr) {}
    RowRecord(RowRecord&&) noexcept = default;
    RowRecord& operator=(const RowRecord& other) {
        if (this != &other) {
            *this = RowRecord(other);
        }
        return *this;
    }
    RowRecord& operator=(RowRecord&&) noexcept = default;
    ~RowRecord() = default;

    // Members a project file brings beyond the four above, and the order in which that file held all of
    // them; a record made in the window has neither and is written type, vals, input_unit, tag.
    const Value::Object& extra() const { return extras().extra; }
    const std::vector<std::string>& member_order() const { return extras().member_order; }
    Value::Object& mutable_extra() { return mutable_extras().extra; }
    std::vector<std::string>& mutable_member_order() { return mutable_extras().member_order; }

    const std::string& group() const;
    friend bool operator==(const RowRecord& a, const RowRecord& b) {
        return a.type == b.type && a.vals == b.vals && a.input_unit == b.input_unit && a.tag == b.tag &&
               a.extras() == b.extras();
    }

private:
    const RecordExtras& extras() const;
    RecordExtras& mutable_extras();
    std::unique_ptr<RecordExtras> extras_;  // null while there are none
};

// A row id held in its store: one pointer to its text, which the store keeps with all its ids in a few
// large blocks instead of one block of memory for each.
class RowId {
public:
    RowId() = default;
    std::string_view view() const {
        if (p_ == nullptr) {
            return {};
        }
        std::uint32_t n = 0;
        std::memcpy(&n, p_, sizeof n);
        return {p_ + sizeof n, n};
    }
    operator std::string_view() const { return view(); }  // NOLINT(google-explicit-constructor)
    std::string str() const { return std::string(view()); }
    std::size_t size() const { return view().size(); }
    bool empty() const { return view().empty(); }
    friend bool operator==(const RowId& a, const RowId& b) { return a.view() == b.view(); }
    friend bool operator==(const RowId& a, std::string_view b) { return a.view() == b; }
    friend bool operator==(const RowId& a, const char* b) { return a.view() == b; }
    friend bool operator==(const RowId& a, const std::string& b) { return a.view() == b; }
    friend std::string operator+(const std::string& a, const RowId& b) { return a + b.str(); }
    friend std::string operator+(const char* a, const RowId& b) { return a + b.str(); }

private:
    friend class RowStore;
    explicit RowId(const char* p) : p_(p) {}
    const char* p_ = nullptr;  // a 4-byte length, then the text
};

// "id_" followed by a random version 4 UUID in canonical lower-case form.
std::string make_row_id();
// The row id of 16 random bytes: version and variant bits set, canonical lower-case form.
std::string row_id_from_bytes(std::array<std::uint8_t, 16> bytes);

// Row id to record, in insertion order; the order of the groups and items everywhere.
class RowStore {
public:
    using Entry = std::pair<RowId, RowRecord>;

    RowStore() = default;
    // A copy holds its own ids; a moved store keeps its blocks, so its entries' ids stay valid.
    RowStore(const RowStore& other);
    RowStore(RowStore&& other) noexcept { swap(other); }
    RowStore& operator=(const RowStore& other);
    RowStore& operator=(RowStore&& other) noexcept {
        RowStore gone(std::move(*this));
        swap(other);
        return *this;
    }
    void swap(RowStore& other) noexcept {
        entries_.swap(other.entries_);
        types_.swap(other.types_);
        slots_.swap(other.slots_);
        id_blocks_.swap(other.id_blocks_);
        std::swap(id_block_left_, other.id_block_left_);
        std::swap(id_block_end_, other.id_block_end_);
    }
    ~RowStore() = default;

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const std::vector<Entry>& entries() const { return entries_; }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }

    const RowRecord* find(std::string_view id) const;
    // The record's type in the catalogue when its fields are that type's own in catalogue order (every
    // record the window makes), matched once when it was put; nullptr otherwise.
    const DuctType* catalogue_type(const Entry& entry) const {
        const std::uint8_t t = types_[static_cast<std::size_t>(&entry - entries_.data())];
        return t == kNoType ? nullptr : &DUCT_TYPES[t];
    }
    bool contains(std::string_view id) const { return find(id) != nullptr; }
    // Replaces the record of an existing id in its place, or adds it at the end.
    void put(std::string_view id, RowRecord record);
    // Adds a record under an id the store does not hold; false, and nothing changes, when it holds it.
    bool add(std::string_view id, RowRecord record);
    // The same for a record whose catalogue_type the caller has matched already.
    bool add(std::string_view id, RowRecord record, const DuctType* catalogue_type);
    // Asks the processor to fetch the index slot of `id` ahead of an add or find, so a reader that
    // knows the next id early (a file's row key comes before its record) does not wait for memory.
    void prefetch(std::string_view id) const;
    // Room for `n` records without moving them; the index still grows as records are added.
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
    RowId keep_id(std::string_view id);

    static constexpr std::uint8_t kNoType = 0xFF;
    std::vector<Entry> entries_;
    // Beside entries_, one for each: the place of its type in DUCT_TYPES, or kNoType.
    std::vector<std::uint8_t> types_;
    // The ids' texts, each a 4-byte length and the text, in blocks that never move; an erased record's
    // id stays until the store is cleared or copied.
    std::vector<std::unique_ptr<char[]>> id_blocks_;
    std::size_t id_block_left_ = 0;
    char* id_block_end_ = nullptr;
    // The index of row ids: open addressing over a power-of-two table, at most half full. A slot holds
    // the upper half of the id's hash beside the entry's position plus one (0: empty), so the ids
    // themselves are stored once, in entries_, and a probe rarely touches them.
    std::vector<std::uint64_t> slots_;
};

}  // namespace sarvik
