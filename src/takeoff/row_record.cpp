#include "takeoff/row_record.h"

#include <sodium.h>

#include <array>
#include <cstdint>
#include <stdexcept>

namespace sarvik {

const std::string& RowRecord::group() const {
    static const std::string general(kDefaultTag);
    return tag ? *tag : general;
}

std::string row_id_from_bytes(std::array<std::uint8_t, 16> b) {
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
    static const bool ready = sodium_init() >= 0;
    if (!ready) {
        throw std::runtime_error("the random source could not be initialised");
    }
    std::array<std::uint8_t, 16> b;
    randombytes_buf(b.data(), b.size());
    return row_id_from_bytes(b);
}

const RowRecord* RowStore::find(std::string_view id) const {
    auto it = index_.find(id);
    return it == index_.end() ? nullptr : &entries_[it->second].second;
}

namespace {

const DuctType* matched_type(const RowRecord& record) {
    const DuctType* t = find_duct_type(record.type);
    return t != nullptr && in_catalogue_order(*t, record.vals) ? t : nullptr;
}

}  // namespace

void RowStore::put(const std::string& id, RowRecord record) {
    const DuctType* type = matched_type(record);
    auto [it, inserted] = index_.try_emplace(id, entries_.size());
    if (!inserted) {
        entries_[it->second].second = std::move(record);
        types_[it->second] = type;
        return;
    }
    entries_.emplace_back(id, std::move(record));
    types_.push_back(type);
}

bool RowStore::add(std::string id, RowRecord record) {
    auto [it, inserted] = index_.try_emplace(id, entries_.size());
    if (!inserted) {
        return false;
    }
    types_.push_back(matched_type(record));
    entries_.emplace_back(std::move(id), std::move(record));
    return true;
}

void RowStore::reserve(std::size_t n) {
    entries_.reserve(n);
    types_.reserve(n);
    index_.reserve(n);
}

bool RowStore::erase(std::string_view id) {
    auto it = index_.find(id);
    if (it == index_.end()) {
        return false;
    }
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(it->second));
    types_.erase(types_.begin() + static_cast<std::ptrdiff_t>(it->second));
    reindex();
    return true;
}

std::size_t RowStore::erase(const std::vector<std::string>& ids) {
    std::size_t before = entries_.size();
    std::unordered_map<std::string, bool> doomed;
    for (const std::string& id : ids) {
        doomed.emplace(id, true);
    }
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
    index_.clear();
}

void RowStore::reindex() {
    index_.clear();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        index_.emplace(entries_[i].first, i);
    }
}

}  // namespace sarvik
