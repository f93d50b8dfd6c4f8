/*
 * Holds records in insertion order with an open-addressing hash index beside them, and makes
 * random row ids. RowStore keeps entries_ and types_ in step, position by position, while slots_
 * leads from an id's hash to a position and id_blocks_ owns the id bytes. An insertion calls
 * grow_index before slot_of, so that the probe has an empty slot to end on; both forms of erase
 * close the gaps and then rebuild the slots.
 */
#include "takeoff/row_record.h"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <unordered_set>

namespace sarvik {

// Without a tag the result refers to a static name, so the returned reference does not dangle.
const std::string& RowRecord::group() const {
    static const Name general(kDefaultTag);
    return tag ? tag->str() : general.str();
}

// Records without extras share one empty object. A reference taken then does not show extras that
// mutable_extras creates later.
const RecordExtras& RowRecord::extras() const {
    static const RecordExtras none;
    return extras_ ? *extras_ : none;
}

RecordExtras& RowRecord::mutable_extras() {
    if (!extras_) {
        extras_ = std::make_unique<RecordExtras>();
    }
    return *extras_;
}

std::string row_id_from_bytes(std::array<std::uint8_t, 16> b) {
    // Overwrites the fixed bits and keeps the rest: 0xAB in byte 6 becomes 0x4B, and 0xFF in byte
    // 8 becomes 0xBF. The text is 39 characters: "id_", 32 hex digits and 4 dashes.
    b[6] = static_cast<std::uint8_t>((b[6] & 0x0F) | 0x40);  // version 4
    b[8] = static_cast<std::uint8_t>((b[8] & 0x3F) | 0x80);  // RFC 4122 variant
    static constexpr char kHex[] = "0123456789abcdef";
    std::string id = "id_";
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            id += '-';
        }
        id += kHex[b[i] >> 4];
        id += kHex[b[i] & 0x0F];
    }
    return id;
}

std::string make_row_id() {
    // Runs once for the process. sodium_init gives 1 when the library was already initialised, so
    // only a negative result is a failure.
    static const bool ready = sodium_init() >= 0;
    if (!ready) {
        throw std::runtime_error("the random source could not be initialised");
    }
    std::array<std::uint8_t, 16> b;
    randombytes_buf(b.data(), b.size());
    return row_id_from_bytes(b);
}

namespace {

// Eight bytes at a time, each mixed in by a multiplication, the whole folded at the end so that its lower
// half (which picks the slot) depends on every byte: a load hashes every id once, so this is kept short.
std::uint64_t id_hash(std::string_view id) {
    constexpr std::uint64_t kMul = 0x9E3779B97F4A7C15ull;
    auto mix = [](std::uint64_t h, std::uint64_t w) {
        h = (h ^ w) * kMul;
        return h ^ (h >> 29);
    };
    // The length goes into the seed because the short tail below is padded with zeros: "a" and "a"
    // followed by a zero byte would otherwise hash alike.
    std::uint64_t h = (id.size() + 1) * kMul;
    const char* p = id.data();
    std::size_t n = id.size();
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t w;
        std::memcpy(&w, p, sizeof w);
        h = mix(h, w);
    }
    // For a 39-character id the loop takes bytes 0 to 31 and leaves 7; this reads bytes 31 to 38,
    // which avoids a byte-by-byte tail.
    if (n > 0 && id.size() >= 8) {
        // The last eight bytes, overlapping the ones before.
        std::uint64_t w;
        std::memcpy(&w, id.data() + id.size() - 8, sizeof w);
        h = mix(h, w);
    } else if (n > 0) {
        std::uint64_t w = 0;
        for (std::size_t i = 0; i < n; ++i) {
            w |= static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
        }
        h = mix(h, w);
    }
    h ^= h >> 32;
    h *= kMul;
    return h ^ (h >> 29);
}

constexpr std::uint64_t kPositionMask = 0xFFFFFFFFull;

// A slot: the lower half of the id's hash (which also chooses the slot, so the index can grow without
// reading an id or hashing it again) above the entry's position plus one.
std::uint64_t slot_value(std::uint64_t hash, std::size_t i) {
    // The plus one keeps 0 free to mean an empty slot; readers subtract it again to get the
    // position.
    return (hash << 32) | (static_cast<std::uint64_t>(i) + 1);
}

bool same_hash(std::uint64_t slot, std::uint64_t hash) {
    // Compares 32 bits held in the slot itself, so most ids that differ are passed over without
    // reading their entry.
    return (slot >> 32) == (hash & kPositionMask);
}

// The type's index in DUCT_TYPES, given only when the values also stand in the catalogue's order.
// A known type with its values in another order gets 0xFF, as an unknown type does.
std::uint8_t matched_type(const RowRecord& record) {
    const DuctType* t = find_duct_type(record.type);
    if (t == nullptr || !in_catalogue_order(*t, record.vals)) {
        return 0xFF;
    }
    return static_cast<std::uint8_t>(t - DUCT_TYPES.data());
}

constexpr std::size_t kIdBlockBytes = std::size_t{64} << 10;

}  // namespace

RowStore::RowStore(const RowStore& other) {
    *this = other;
}

RowStore& RowStore::operator=(const RowStore& other) {
    if (this == &other) {
        return *this;
    }
    // Built aside and moved in at the end, so a failed allocation leaves this store as it was. The
    // ids go through keep_id because the copy needs their bytes in blocks of its own.
    RowStore copy;
    copy.entries_.reserve(other.entries_.size());
    for (const Entry& e : other.entries_) {
        copy.entries_.emplace_back(copy.keep_id(e.first), e.second);
    }
    copy.types_ = other.types_;
    copy.slots_ = other.slots_;  // the same ids at the same places
    *this = std::move(copy);
    return *this;
}

// Writes a four-byte length and then the characters, without a terminator. A 39-character id takes
// 43 bytes, so a block of 65536 holds 1524 of them. What is left of a block is given up when the
// next id does not fit, and an id larger than a block gets one of its own size. Blocks stay where
// they are as more are added, so earlier ids remain valid.
RowId RowStore::keep_id(std::string_view id) {
    const std::size_t need = sizeof(std::uint32_t) + id.size();
    if (id.size() > 0xFFFFFFFFu) {
        throw std::length_error("a row id is too long");
    }
    if (need > id_block_left_) {
        const std::size_t size = std::max(need, kIdBlockBytes);
        id_blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
        id_block_end_ = id_blocks_.back().get();
        id_block_left_ = size;
    }
    char* p = id_block_end_;
    const auto n = static_cast<std::uint32_t>(id.size());
    // Copied by memcpy because ids are packed end to end and the length may fall on any address.
    std::memcpy(p, &n, sizeof n);
    std::memcpy(p + sizeof n, id.data(), id.size());
    id_block_end_ += need;
    id_block_left_ -= need;
    return RowId(p);
}

// Gives the slot that holds the id, or the empty one where it would go. It needs a non-empty index
// whose size is a power of two, for the mask, and at least one empty slot, or the search for an
// absent id would not end.
std::size_t RowStore::slot_of(std::string_view id, std::uint64_t hash) const {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = static_cast<std::size_t>(hash) & mask;; at = (at + 1) & mask) {
        std::uint64_t slot = slots_[at];
        if (slot == 0 || (same_hash(slot, hash) && entries_[(slot & kPositionMask) - 1].first == id)) {
            return at;
        }
    }
}

const RowRecord* RowStore::find(std::string_view id) const {
    if (slots_.empty()) {
        return nullptr;
    }
    std::uint64_t slot = slots_[slot_of(id, id_hash(id))];
    return slot == 0 ? nullptr : &entries_[(slot & kPositionMask) - 1].second;
}

void RowStore::prefetch(std::string_view id) const {
#if defined(__GNUC__)
    if (!slots_.empty()) {
        __builtin_prefetch(&slots_[static_cast<std::size_t>(id_hash(id)) & (slots_.size() - 1)]);
    }
#else
    (void)id;
#endif
}

void RowStore::grow_index(std::size_t records) {
    if (records > kPositionMask - 1) {
        throw std::length_error("too many records");
    }
    // Keeps at least half the slots empty. Eight records fit in 16 slots; the ninth needs 18, so
    // the index doubles to 32.
    if (2 * records <= slots_.size()) {
        return;
    }
    std::size_t wanted = 16;
    while (wanted < 2 * records) {
        wanted *= 2;
    }
    if (wanted <= slots_.size()) {
        return;
    }
    std::vector<std::uint64_t> old(wanted, 0);
    old.swap(slots_);
    const std::size_t mask = wanted - 1;
    for (std::uint64_t slot : old) {
        if (slot != 0) {
            // The hash half kept in the slot gives the new starting place. The ids are already
            // distinct, so the first empty slot will do without comparing them.
            std::size_t at = static_cast<std::size_t>(slot >> 32) & mask;
            while (slots_[at] != 0) {
                at = (at + 1) & mask;
            }
            slots_[at] = slot;
        }
    }
}

void RowStore::index_entry(std::size_t i) {
    std::uint64_t hash = id_hash(entries_[i].first);
    slots_[slot_of(entries_[i].first, hash)] = slot_value(hash, i);
}

// An id already present keeps its position and its stored bytes; only the record and its type are
// replaced.
void RowStore::put(std::string_view id, RowRecord record) {
    grow_index(entries_.size() + 1);
    // Must come before the record is moved from.
    const std::uint8_t type = matched_type(record);
    std::uint64_t hash = id_hash(id);
    // Taken after grow_index, which replaces the slots and would leave this reference dangling.
    std::uint64_t& slot = slots_[slot_of(id, hash)];
    if (slot != 0) {
        std::size_t i = (slot & kPositionMask) - 1;
        entries_[i].second = std::move(record);
        types_[i] = type;
        return;
    }
    slot = slot_value(hash, entries_.size());
    entries_.emplace_back(keep_id(id), std::move(record));
    types_.push_back(type);
}

bool RowStore::add(std::string_view id, RowRecord record) {
    const std::uint8_t type = matched_type(record);
    return add(id, std::move(record), type == kNoType ? nullptr : &DUCT_TYPES[type]);
}

// Unlike put, leaves an existing record alone and returns false. The pointer must be null or point
// into DUCT_TYPES, since its offset there is what is stored; the record is not checked against it.
bool RowStore::add(std::string_view id, RowRecord record, const DuctType* catalogue_type) {
    grow_index(entries_.size() + 1);
    std::uint64_t hash = id_hash(id);
    std::uint64_t& slot = slots_[slot_of(id, hash)];
    if (slot != 0) {
        return false;
    }
    slot = slot_value(hash, entries_.size());
    types_.push_back(
        catalogue_type == nullptr ? kNoType : static_cast<std::uint8_t>(catalogue_type - DUCT_TYPES.data()));
    entries_.emplace_back(keep_id(id), std::move(record));
    return true;
}

void RowStore::reserve(std::size_t n) {
    // Room the records do not take is never touched, so an estimate on the high side costs address
    // space only; the index, which is written whole when it grows, grows with the records instead.
    entries_.reserve(n);
    types_.reserve(n);
}

bool RowStore::erase(std::string_view id) {
    if (find(id) == nullptr) {
        return false;
    }
    auto at = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == id; });
    types_.erase(types_.begin() + (at - entries_.begin()));
    entries_.erase(at);
    // Each later entry has moved down one place, so the positions in the slots are out of date.
    // The erased id's bytes stay in their block until clear.
    reindex();
    return true;
}

// One pass moves the kept entries down in order, with a single reindex for the whole batch. Ids
// that are repeated or not in the store do no harm: the result counts the entries removed.
std::size_t RowStore::erase(const std::vector<std::string>& ids) {
    std::size_t before = entries_.size();
    std::unordered_set<std::string_view> doomed(ids.begin(), ids.end());
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (doomed.count(entries_[i].first) == 0) {
            if (kept != i) {
                entries_[kept] = std::move(entries_[i]);
                types_[kept] = types_[i];
            }
            ++kept;
        }
    }
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(kept), entries_.end());
    types_.resize(kept);
    reindex();
    return before - entries_.size();
}

void RowStore::clear() {
    entries_.clear();
    types_.clear();
    slots_.clear();
    id_blocks_.clear();
    // With no room left on record, the next keep_id starts a new block instead of writing into a
    // freed one.
    id_block_left_ = 0;
    id_block_end_ = nullptr;
}

// Keeps the number of slots and refills them from the entries. Merely emptying one slot could cut
// a probe run short and hide the ids behind it.
void RowStore::reindex() {
    std::fill(slots_.begin(), slots_.end(), 0);
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        index_entry(i);
    }
}

}  // namespace sarvik
