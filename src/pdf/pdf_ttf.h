// Reading the composite glyphs of a TrueType font. A composite glyph (many accented letters) is drawn
// from other glyphs, possibly composite themselves; a font subset must carry all of them, or the letter
// prints with parts missing.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace sarvik::pdf {

// For every glyph id, the glyph ids its outline refers to directly (empty for a simple glyph). Empty
// altogether when the data is not a TrueType font with "head", "maxp", "loca" and "glyf" tables.
std::vector<std::vector<std::uint16_t>> glyph_components(std::span<const std::uint8_t> font);

// Marks as used every glyph that a used glyph refers to, through any depth of nesting.
void mark_components(std::span<std::uint8_t> used, const std::vector<std::vector<std::uint16_t>>& components);

}  // namespace sarvik::pdf
