/*
 * Rebuilds TrueType files in memory, either cut down to the glyphs used or lifted out of a
 * collection. Subsetting reads the table directory, widens the used flags to composite parts,
 * rebuilds glyf and loca together, and then writes a new directory followed by the padded tables.
 * Extraction copies the first font's directory and appends its tables, moving each offset. Sizes
 * and offsets are checked before the bytes behind them are read, and a failed check on a table or
 * directory gives an empty result.
 */
#include "pdf/font_subset.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "pdf/pdf_ttf.h"

namespace sarvik::pdf {
namespace {

// No bounds check here: callers compare the offset with the data size or table length first.
std::uint32_t be32(std::span<const std::uint8_t> d, std::size_t at) {
    return (std::uint32_t{d[at]} << 24) | (std::uint32_t{d[at + 1]} << 16) | (std::uint32_t{d[at + 2]} << 8) |
           std::uint32_t{d[at + 3]};
}
std::uint16_t be16(std::span<const std::uint8_t> d, std::size_t at) {
    return static_cast<std::uint16_t>((d[at] << 8) | d[at + 1]);
}
void put32(std::string& s, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        s += static_cast<char>((v >> shift) & 0xFF);
    }
}
void put16(std::string& s, std::uint32_t v) {
    s += static_cast<char>((v >> 8) & 0xFF);
    s += static_cast<char>(v & 0xFF);
}

std::uint32_t checksum(const std::string& table) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < table.size(); i += 4) {
        std::uint32_t word = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            // Bytes past the end count as zero, as in the padded file: a last word holding only
            // the byte 0x12 adds 0x12000000.
            word = (word << 8) | (i + k < table.size() ? static_cast<unsigned char>(table[i + k]) : 0u);
        }
        sum += word;
    }
    return sum;
}

struct Table {
    std::array<char, 4> tag;
    std::size_t offset;
    std::size_t length;
};

// The tables a TrueType font program embedded in a PDF needs.
constexpr std::array<const char*, 9> kKept = {"cvt ", "fpgm", "glyf", "head", "hhea",
                                              "hmtx", "loca", "maxp", "prep"};

}  // namespace

std::string subset_truetype(std::span<const std::uint8_t> font, std::span<const std::uint8_t> used) {
    if (font.size() < 12) {
        return {};
    }
    std::size_t count = be16(font, 4);
    if (12 + 16 * count > font.size()) {
        return {};
    }
    std::vector<Table> tables;
    auto find = [&](const char* tag) -> std::optional<Table> {
        for (const Table& t : tables) {
            if (std::memcmp(t.tag.data(), tag, 4) == 0) {
                return t;
            }
        }
        return std::nullopt;
    };
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t rec = 12 + 16 * i;
        Table t{{}, be32(font, rec + 8), be32(font, rec + 12)};
        std::memcpy(t.tag.data(), font.data() + rec, 4);
        // Written as a subtraction so that a large offset and length cannot wrap around.
        if (t.offset > font.size() || t.length > font.size() - t.offset) {
            return {};
        }
        bool kept = std::any_of(kKept.begin(), kKept.end(),
                                [&](const char* k) { return std::memcmp(t.tag.data(), k, 4) == 0; });
        if (kept) {
            tables.push_back(t);
        }
    }
    auto head = find("head");
    auto maxp = find("maxp");
    auto loca = find("loca");
    auto glyf = find("glyf");
    if (!head || !maxp || !loca || !glyf || head->length < 54 || maxp->length < 6) {
        return {};
    }
    bool long_offsets = be16(font, head->offset + 50) != 0;
    std::size_t glyphs = be16(font, maxp->offset + 4);
    // One entry more than there are glyphs, since a glyph ends where the next begins: 100 glyphs
    // with short offsets need 202 bytes.
    if (loca->length < (glyphs + 1) * (long_offsets ? 4 : 2)) {
        return {};
    }
    auto glyph_offset = [&](std::size_t g) -> std::size_t {
        // Short offsets are stored halved, so 150 stands for byte 300.
        return long_offsets ? be32(font, loca->offset + 4 * g)
                            : std::size_t{be16(font, loca->offset + 2 * g)} * 2;
    };

    // The used glyphs, glyph 0 (the missing-glyph box) and every part they are built from.
    std::vector<std::uint8_t> keep(glyphs, 0);
    for (std::size_t g = 0; g < glyphs && g < used.size(); ++g) {
        keep[g] = used[g];
    }
    if (!keep.empty()) {
        keep[0] = 1;
    }
    // Without its parts, a kept composite glyph would refer to empty outlines.
    mark_components(keep, glyph_components(font));

    std::string new_glyf;
    std::string new_loca;
    for (std::size_t g = 0; g < glyphs; ++g) {
        // Every glyph gets an entry, dropped ones an empty range, so ids do not shift. With glyphs
        // 0 and 2 kept out of three, 20 and 10 bytes long, loca becomes 0, 20, 20, 32.
        put32(new_loca, static_cast<std::uint32_t>(new_glyf.size()));
        std::size_t start = glyph_offset(g);
        std::size_t end = glyph_offset(g + 1);
        // A range that is reversed or runs past glyf leaves the glyph empty instead of failing the
        // subset.
        if (keep[g] != 0 && end > start && end <= glyf->length) {
            new_glyf.append(reinterpret_cast<const char*>(font.data() + glyf->offset + start), end - start);
            while (new_glyf.size() % 4 != 0) {
                new_glyf += '\0';
            }
        }
    }
    put32(new_loca, static_cast<std::uint32_t>(new_glyf.size()));

    std::vector<std::pair<Table, std::string>> out;
    for (const Table& t : tables) {
        std::string data;
        if (std::memcmp(t.tag.data(), "glyf", 4) == 0) {
            data = new_glyf;
        } else if (std::memcmp(t.tag.data(), "loca", 4) == 0) {
            data = new_loca;
        } else {
            data.assign(reinterpret_cast<const char*>(font.data() + t.offset), t.length);
            if (std::memcmp(t.tag.data(), "head", 4) == 0) {
                std::memset(data.data() + 8, 0, 4);  // checkSumAdjustment, left unset
                data[50] = 0;
                data[51] = 1;  // long loca offsets
            }
        }
        out.emplace_back(t, std::move(data));
    }
    // The table directory must be in tag order, which lets readers search it by halves.
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) {
        return std::memcmp(a.first.tag.data(), b.first.tag.data(), 4) < 0;
    });

    std::string file;
    std::uint16_t n = static_cast<std::uint16_t>(out.size());
    std::uint16_t power = 1;
    std::uint16_t log2 = 0;
    // Finds the largest power of two not above the table count, for the directory's search fields:
    // 9 tables give power 8 and log2 3, so the fields are 128, 3 and 16.
    while (power * 2 <= n) {
        power = static_cast<std::uint16_t>(power * 2);
        ++log2;
    }
    put32(file, 0x00010000);
    put16(file, n);
    put16(file, power * 16u);
    put16(file, log2);
    put16(file, n * 16u - power * 16u);
    std::size_t offset = 12 + 16 * out.size();
    for (const auto& [t, data] : out) {
        file.append(t.tag.data(), 4);
        put32(file, checksum(data));
        put32(file, static_cast<std::uint32_t>(offset));
        put32(file, static_cast<std::uint32_t>(data.size()));
        // The directory records the true length but the next offset is rounded up, 30 to 32; the
        // loop below pads by the same rule, or the offsets would miss their data.
        offset += (data.size() + 3) / 4 * 4;
    }
    for (const auto& [t, data] : out) {
        file += data;
        file.append((4 - data.size() % 4) % 4, '\0');
    }
    return file;
}

std::vector<std::uint8_t> first_font_of_collection(std::span<const std::uint8_t> collection) {
    const std::size_t size = collection.size();
    if (size < 16 || std::memcmp(collection.data(), "ttcf", 4) != 0 || be32(collection, 8) == 0) {
        return {};
    }
    const std::size_t at = be32(collection, 12);
    if (at > size || size - at < 12) {
        return {};
    }
    const std::size_t count = be16(collection, at + 4);
    // Dividing what is left after the 12-byte header avoids multiplying an unchecked count; the
    // check above keeps the subtraction from going below zero.
    if ((size - at - 12) / 16 < count) {
        return {};
    }
    std::vector<std::uint8_t> font(collection.begin() + static_cast<std::ptrdiff_t>(at),
                                   collection.begin() + static_cast<std::ptrdiff_t>(at + 12 + 16 * count));
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t record = 12 + 16 * i;
        // Table offsets are counted from the collection's start, so each table is copied to the
        // end of font and its record rewritten; with 2 tables the first lands at 44.
        const std::size_t offset = be32(font, record + 8);
        const std::size_t length = be32(font, record + 12);
        if (offset > size || length > size - offset) {
            return {};
        }
        const std::size_t moved = font.size();
        for (std::size_t k = 0; k < 4; ++k) {
            font[record + 8 + k] = static_cast<std::uint8_t>(moved >> (24 - 8 * k));
        }
        font.insert(font.end(), collection.begin() + static_cast<std::ptrdiff_t>(offset),
                    collection.begin() + static_cast<std::ptrdiff_t>(offset + length));
        font.resize((font.size() + 3) / 4 * 4, 0);
    }
    return font;
}

}  // namespace sarvik::pdf
