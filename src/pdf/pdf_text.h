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

}  // namespace sarvik::pdf
