#include "pdf/pdf_ttf.h"

#include <cstring>
#include <optional>

namespace sarvik::pdf {
namespace {

class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> data) : d_(data) {}
    std::optional<std::uint16_t> u16(std::size_t at) const {
        if (at + 2 > d_.size()) {
            return std::nullopt;
        }
        return static_cast<std::uint16_t>((d_[at] << 8) | d_[at + 1]);
    }
    std::optional<std::uint32_t> u32(std::size_t at) const {
        auto hi = u16(at);
        auto lo = u16(at + 2);
        if (!hi || !lo) {
            return std::nullopt;
        }
        return (static_cast<std::uint32_t>(*hi) << 16) | *lo;
    }
    std::size_t size() const { return d_.size(); }
    const std::uint8_t* at(std::size_t i) const { return d_.data() + i; }

private:
    std::span<const std::uint8_t> d_;
};

struct TableSpan {
    std::size_t offset = 0;
    std::size_t length = 0;
};

std::optional<TableSpan> find_table(const Reader& r, const char* tag) {
    auto count = r.u16(4);
    if (!count) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < *count; ++i) {
        std::size_t rec = 12 + 16 * i;
        if (rec + 16 > r.size()) {
            return std::nullopt;
        }
        if (std::memcmp(r.at(rec), tag, 4) == 0) {
            TableSpan t{*r.u32(rec + 8), *r.u32(rec + 12)};
            if (t.offset > r.size() || t.length > r.size() - t.offset) {
                return std::nullopt;
            }
            return t;
        }
    }
    return std::nullopt;
}

constexpr std::uint16_t kArgsAreWords = 0x0001;
constexpr std::uint16_t kHaveScale = 0x0008;
constexpr std::uint16_t kMoreComponents = 0x0020;
constexpr std::uint16_t kHaveXYScale = 0x0040;
constexpr std::uint16_t kHaveTwoByTwo = 0x0080;

}  // namespace

std::vector<std::vector<std::uint16_t>> glyph_components(std::span<const std::uint8_t> font) {
    Reader r(font);
    auto head = find_table(r, "head");
    auto maxp = find_table(r, "maxp");
    auto loca = find_table(r, "loca");
    auto glyf = find_table(r, "glyf");
    if (!head || !maxp || !loca || !glyf || head->length < 54 || maxp->length < 6) {
        return {};
    }
    bool long_offsets = *r.u16(head->offset + 50) != 0;
    std::size_t glyphs = *r.u16(maxp->offset + 4);
    if (loca->length < (glyphs + 1) * (long_offsets ? 4 : 2)) {
        return {};
    }
    auto glyph_offset = [&](std::size_t g) -> std::size_t {
        return long_offsets ? *r.u32(loca->offset + 4 * g) : std::size_t{*r.u16(loca->offset + 2 * g)} * 2;
    };
    std::vector<std::vector<std::uint16_t>> out(glyphs);
    for (std::size_t g = 0; g < glyphs; ++g) {
        std::size_t start = glyph_offset(g);
        std::size_t end = glyph_offset(g + 1);
        if (end <= start || end > glyf->length || end - start < 10) {
            continue;
        }
        std::size_t pos = glyf->offset + start;
        std::size_t limit = glyf->offset + end;
        auto contours = static_cast<std::int16_t>(*r.u16(pos));
        if (contours >= 0) {
            continue;
        }
        pos += 10;
        for (;;) {
            if (pos + 4 > limit) {
                break;
            }
            std::uint16_t flags = *r.u16(pos);
            std::uint16_t component = *r.u16(pos + 2);
            if (component < glyphs) {
                out[g].push_back(component);
            }
            pos += 4 + ((flags & kArgsAreWords) ? 4 : 2);
            if (flags & kHaveScale) {
                pos += 2;
            } else if (flags & kHaveXYScale) {
                pos += 4;
            } else if (flags & kHaveTwoByTwo) {
                pos += 8;
            }
            if (!(flags & kMoreComponents)) {
                break;
            }
        }
    }
    return out;
}

void mark_components(std::span<std::uint8_t> used,
                     const std::vector<std::vector<std::uint16_t>>& components) {
    std::vector<std::uint16_t> pending;
    for (std::size_t g = 0; g < used.size() && g < components.size(); ++g) {
        if (used[g] != 0) {
            pending.push_back(static_cast<std::uint16_t>(g));
        }
    }
    while (!pending.empty()) {
        std::uint16_t g = pending.back();
        pending.pop_back();
        if (g >= components.size()) {
            continue;
        }
        for (std::uint16_t c : components[g]) {
            if (c < used.size() && used[c] == 0) {
                used[c] = 1;
                pending.push_back(c);
            }
        }
    }
}

}  // namespace sarvik::pdf
