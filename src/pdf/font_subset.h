// Subsets of TrueType fonts for embedding: the font program keeps its glyph ids, so text can be written
// by glyph id with an identity mapping, but only the outlines of the glyphs used (and the glyphs those are
// composed of) remain; the tables a PDF reader does not need are left out.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace sarvik::pdf {

// `used` holds a flag per glyph id. Returns the subset font file, or an empty string when the data is not
// a TrueType font with glyph outlines.
std::string subset_truetype(std::span<const std::uint8_t> font, std::span<const std::uint8_t> used);

}  // namespace sarvik::pdf
