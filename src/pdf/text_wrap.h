// Line breaking of a paragraph's glyphs by measured width. Internal to the engine.
#pragma once

#include <cstddef>
#include <functional>
#include <vector>

#include "pdf/fonts.h"
#include "pdf/pdf_types.h"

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

// A text shaped and wrapped: its glyphs, its lines and the size they are set in.
struct SetText {
    std::vector<Glyph> glyphs;
    std::vector<Line> lines;
    double size = 0;
};

// How much of a text with a line limit is shaped at first, and at most: a text longer than the most is
// cut there even when what is shaped of it would fit in fewer lines.
inline constexpr std::size_t kFirstSetBytes = 256;
inline constexpr std::size_t kMostSetBytes = std::size_t{64} * 1024;

// Shapes the runs and wraps them to `max_width` at the size that `size_for` picks from their glyphs.
// With a line limit (`max_lines` above 0) a text that needs more lines is cut after the last line
// allowed, which then ends in an ellipsis; only as much of a long text is shaped as those lines can
// show (from kFirstSetBytes, four times more each time, up to kMostSetBytes), so the work is bounded
// whatever the text's length. With `one_line`, line feeds count as spaces of no width.
void set_text(FontBook& fonts, const std::vector<TextRun>& runs, double max_width, std::size_t max_lines,
              bool one_line, const std::function<double(const std::vector<Glyph>&)>& size_for, SetText& out);

}  // namespace sarvik::pdf
