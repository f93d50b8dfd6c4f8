// Line breaking of a paragraph's glyphs by measured width. Internal to the engine.
#pragma once

#include <cstddef>
#include <vector>

#include "pdf/fonts.h"

namespace sarvik::pdf {

inline constexpr double kEpsilon = 1e-6;

// One line of a laid-out paragraph: glyphs [begin, end) of its glyph list, trailing spaces left out.
struct Line {
    std::size_t begin;
    std::size_t end;
    double width;  // at the paragraph's font size, in points
};

// Greedy word wrap: words are kept whole where they fit, spaces between words stay as typed, a line that
// wraps drops the spaces at the break, and a word wider than the line breaks between characters. A vertical
// bar after spaces belongs to the word before it: "W=500 | H=300" breaks as "W=500 |" and "H=300".
std::vector<Line> wrap(const std::vector<Glyph>& glyphs, double size, double max_width);

// The width of the widest piece that wrap() keeps whole (a word, a word with its trailing bar), or with
// `whole_lines` of the widest line between line feeds, trailing spaces left out.
double widest_word(const std::vector<Glyph>& glyphs, double size, bool whole_lines);

}  // namespace sarvik::pdf
