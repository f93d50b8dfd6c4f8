#include "common/name.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <unordered_map>

namespace sarvik {
namespace {

// The texts by number, in blocks that never move, so a reader needs no lock: a number is handed out
// only after its text is in place, and a block's place in the table is written before any number in
// it is handed out.
constexpr std::uint32_t kBlockBits = 10;
constexpr std::uint32_t kBlockSize = 1u << kBlockBits;
constexpr std::uint32_t kBlocks = 1u << 14;

struct Pool {
    std::mutex mutex;
    std::unordered_map<std::string_view, std::uint32_t> numbers;
    std::array<std::atomic<std::string*>, kBlocks> blocks{};
    std::uint32_t count = 1;  // 0 is the empty text, which needs no place

    // Exception-safe: a block, once made, belongs to the pool, and a text that could not be entered
    // leaves its place to the next one.
    std::uint32_t add(std::string_view text) {
        const std::uint32_t id = count;
        if (id / kBlockSize >= kBlocks) {
            throw std::length_error("too many distinct names");
        }
        std::string* block = blocks[id / kBlockSize].load(std::memory_order_relaxed);
        if (block == nullptr) {
            block = new std::string[kBlockSize];  // NOLINT(cppcoreguidelines-owning-memory): kept for good
            blocks[id / kBlockSize].store(block, std::memory_order_release);
        }
        std::string& slot = block[id % kBlockSize];
        slot.assign(text);
        numbers.emplace(std::string_view(slot), id);
        ++count;
        return id;
    }
};

Pool& pool() {
    static Pool* p = new Pool;  // NOLINT(cppcoreguidelines-owning-memory): lives as long as the process
    return *p;
}

}  // namespace

std::uint32_t Name::intern(std::string_view text) {
    if (text.empty()) {
        return 0;
    }
    Pool& p = pool();
    std::lock_guard<std::mutex> lock(p.mutex);
    auto it = p.numbers.find(text);
    return it != p.numbers.end() ? it->second : p.add(text);
}

const std::string& Name::text_of(std::uint32_t id) {
    static const std::string none;
    if (id == 0 || id == kAbsent) {
        return none;
    }
    const std::string* block = pool().blocks[id / kBlockSize].load(std::memory_order_acquire);
    return block[id % kBlockSize];
}

std::ostream& operator<<(std::ostream& os, Name n) {
    return os << n.view();
}

}  // namespace sarvik
