#include "pdf/to_unicode.h"

#include <array>
#include <vector>

namespace sarvik::pdf {
namespace {

void hex4(std::string& out, unsigned v) {
    static constexpr std::array<char, 16> kDigits = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                     '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
    for (int shift = 12; shift >= 0; shift -= 4) {
        out += kDigits[(v >> shift) & 0xF];
    }
}

// UTF-16BE, characters above U+FFFF as surrogate pairs.
void utf16_hex(std::string& out, const std::u32string& text) {
    for (char32_t c : text) {
        if (c >= 0x10000) {
            char32_t v = c - 0x10000;
            hex4(out, 0xD800 + static_cast<unsigned>(v >> 10));
            hex4(out, 0xDC00 + static_cast<unsigned>(v & 0x3FF));
        } else {
            hex4(out, static_cast<unsigned>(c));
        }
    }
}

}  // namespace

std::string to_unicode_cmap(const std::map<std::uint16_t, std::u32string>& texts) {
    std::string out =
        "/CIDInit /ProcSet findresource begin\n"
        "12 dict begin\n"
        "begincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n"
        "/CMapType 2 def\n"
        "1 begincodespacerange\n"
        "<0000> <FFFF>\n"
        "endcodespacerange\n";
    std::vector<std::pair<std::uint16_t, const std::u32string*>> entries;
    for (const auto& [code, text] : texts) {
        if (!text.empty()) {
            entries.emplace_back(code, &text);
        }
    }
    for (std::size_t i = 0; i < entries.size(); i += 100) {
        std::size_t n = std::min<std::size_t>(100, entries.size() - i);
        out += std::to_string(n) + " beginbfchar\n";
        for (std::size_t k = i; k < i + n; ++k) {
            out += '<';
            hex4(out, entries[k].first);
            out += "> <";
            utf16_hex(out, *entries[k].second);
            out += ">\n";
        }
        out += "endbfchar\n";
    }
    out +=
        "endcmap\n"
        "CMapName currentdict /CMap defineresource pop\n"
        "end\n"
        "end\n";
    return out;
}

}  // namespace sarvik::pdf
