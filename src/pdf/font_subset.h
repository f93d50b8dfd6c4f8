// Subsets of TrueType fonts for embedding: the font program keeps its glyph ids, so text can be written
// by glyph id with an identity mapping, but only the outlines of the glyphs used (and the glyphs those are
// composed of) remain; the tables a PDF reader does not need are left out.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace sarvik::pdf {

// `used` holds a flag per glyph id. Returns the subset font file, or an empty string when the data is not
// a TrueType font with glyph outlines.
std::string subset_truetype(std::span<const std::uint8_t> font, std::span<const std::uint8_t> used);

// The first font of a TrueType collection (a .ttc file, "ttcf") as a font file of its own, its tables
// copied behind a table directory of its own; empty when the data is not a collection or a table lies
// outside it.
std::vector<std::uint8_t> first_font_of_collection(std::span<const std::uint8_t> collection);

}  // namespace sarvik::pdf
