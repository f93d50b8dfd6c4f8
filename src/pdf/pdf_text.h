// Text helpers for the PDF writer: UTF-8 decoding and the mapping of characters onto the WinAnsi
// (Windows-1252) bytes in which the standard fonts Helvetica and Helvetica-Bold take their text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/utf8.h"

namespace sarvik::pdf {

inline constexpr char32_t kReplacementChar = 0xFFFD;

// Decodes one code point at `pos` and advances `pos` past it. A malformed or overlong sequence, a
// surrogate or a value above U+10FFFF yields U+FFFD and skips one byte.
char32_t next_code_point(std::string_view text, std::size_t& pos);

// The WinAnsi byte of a character, or nullopt when the standard fonts cannot show it.
std::optional<unsigned char> winansi_byte(char32_t c);

// The longest start of `text` no longer than `max_bytes` that does not end inside a UTF-8 sequence.
inline std::string_view utf8_prefix(std::string_view text, std::size_t max_bytes) {
    if (text.size() <= max_bytes) {
        return text;
    }
    std::size_t end = max_bytes;
    // Back over at most three continuation bytes to the start of the sequence they belong to.
    for (int k = 0; k < 3 && end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80; ++k) {
        --end;
    }
    return text.substr(0, end);
}

}  // namespace sarvik::pdf
