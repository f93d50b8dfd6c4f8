// The document model of the page-layout engine: colours, alignments, paragraphs with bold runs,
// spacers, pictures, tables with their style commands, and the page format. Plain values only; the
// engine that lays them out is in pdf_layout.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "pdf/png_decode.h"

namespace sarvik::pdf {

struct Color {
    double r = 0;
    double g = 0;
    double b = 0;
    friend bool operator==(const Color&, const Color&) = default;
};

// A colour written as six hexadecimal digits, 0xRRGGBB.
constexpr Color rgb_hex(std::uint32_t v) {
    return {((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0};
}
inline constexpr Color kBlack{0, 0, 0};
inline constexpr Color kWhite{1, 1, 1};

enum class HAlign { Left, Centre, Right };
enum class VAlign { Top, Middle, Bottom };

inline constexpr double kPointsPerCm = 72.0 / 2.54;
constexpr double cm(double v) {
    return v * kPointsPerCm;
}

// A piece of text in one weight. Texts are printed as given: no markup is interpreted.
struct TextRun {
    std::string text;
    bool bold = false;
};

struct ParagraphStyle {
    double font_size = 10;
    double leading = 12;
    // Unset inside a table cell: the table's alignment and text colour for that cell apply. Unset in the
    // flow: left and black.
    std::optional<HAlign> align;
    std::optional<Color> color;
    // In the flow only; the space before is dropped at the top of a page.
    double space_before = 0;
    double space_after = 0;
    // Moves the paragraph to the next page when what follows it would not start on this one.
    bool keep_with_next = false;
    // In a table cell: when a word is wider than the cell (with `single_line`, when a line is), the whole
    // cell is set smaller, down to this size, before anything breaks; unset, it keeps its size.
    std::optional<double> min_font_size;
    bool single_line = false;
    // In a table cell, when above 0: a text that needs more lines is cut after this many, the last
    // ending in an ellipsis.
    std::size_t max_lines = 0;
};

// Words wrap at spaces by measured width; a word wider than the line breaks between characters; a line
// feed starts a new line.
struct Paragraph {
    std::vector<TextRun> runs;
    ParagraphStyle style;
};

// Vertical space; dropped when it falls at the top of a page.
struct Spacer {
    double height = 0;
};

// A picture drawn into a box of the given size: stretched to it, or fitted and centred with its
// proportions kept. Without an image it is an empty box of that size.
struct Picture {
    std::shared_ptr<const RgbaImage> image;
    double width = 0;
    double height = 0;
    bool keep_proportions = false;
};

using CellContent = std::variant<std::monostate, Paragraph, Picture>;

// A block of cells, both corners inclusive; negative indices count from the end (-1 is the last).
struct CellRange {
    int first_col = 0;
    int first_row = 0;
    int last_col = -1;
    int last_row = -1;
};
inline CellRange row_range(int first, int last) {
    return {0, first, -1, last};
}
inline CellRange whole_table() {
    return {};
}

// Table style instructions, applied in the order given; for a cell property the last one wins.
namespace style {
struct Background {
    CellRange cells;
    Color color;
};
struct TextColor {
    CellRange cells;
    Color color;
};
struct Align {
    CellRange cells;
    HAlign align;
};
struct VerticalAlign {
    CellRange cells;
    VAlign align;
};
// Every line between the cells of the range.
struct InnerGrid {
    CellRange cells;
    double width;
    Color color;
};
// The outline of the range (of its part on each page when the table breaks).
struct Box {
    CellRange cells;
    double width;
    Color color;
};
struct LineAbove {
    CellRange cells;
    double width;
    Color color;
};
struct LineBelow {
    CellRange cells;
    double width;
    Color color;
};
// Merges the columns of the range into one cell in each of its rows; the first cell's content and
// properties show, the covered cells' do not.
struct Span {
    CellRange cells;
};
// Keeps each row of the range on the same page as the row after it (a group's title row with its first
// item), unless the two together would not fit on any page.
struct KeepWithNext {
    CellRange cells;
};
}  // namespace style

using TableCommand =
    std::variant<style::Background, style::TextColor, style::Align, style::VerticalAlign, style::InnerGrid,
                 style::Box, style::LineAbove, style::LineBelow, style::Span, style::KeepWithNext>;

// A table with fixed column widths; row heights follow the contents. It breaks between rows onto new
// pages, repeating its first `repeat_rows` rows at the top of each; a row too tall for a whole page is
// split between its text lines.
struct Table {
    std::vector<double> col_widths;
    // The rows: held here, or made one at a time by `row_source` for `row_count` rows, so that a long
    // table needs no copy of all its cells while it is laid out.
    std::vector<std::vector<CellContent>> rows;
    std::size_t row_count = 0;
    std::function<void(std::size_t row, std::vector<CellContent>& cells)> row_source;
    int repeat_rows = 0;

    std::size_t size() const { return row_source ? row_count : rows.size(); }
    HAlign position = HAlign::Centre;  // within the space between the margins
    std::vector<TableCommand> commands;
    double padding_x = 6;
    double padding_y = 3;
};

using Flowable = std::variant<Paragraph, Spacer, Picture, Table>;

struct PageFormat {
    double width = 595.28;  // A4 portrait
    double height = 841.89;
    double margin_left = 40;
    double margin_right = 40;
    double margin_top = 90;
    double margin_bottom = 40;
};

enum class FontWeight { Regular, Bold };

}  // namespace sarvik::pdf
