// The ToUnicode CMap of an embedded font whose text is written as 2-byte glyph ids: each id maps to the
// Unicode text it stands for, so that readers can search and copy the text.
#pragma once

#include <cstdint>
#include <map>
#include <string>

namespace sarvik::pdf {

// A CMap with one 2-byte code space and "bfchar" entries, at most 100 to a block as the format asks.
std::string to_unicode_cmap(const std::map<std::uint16_t, std::u32string>& texts);

}  // namespace sarvik::pdf
