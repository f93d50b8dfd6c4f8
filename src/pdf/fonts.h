// Fonts of one document and the glyphs a text is set in: the standard Helvetica faces in WinAnsi, and for
// the characters WinAnsi lacks a chain of embedded TrueType fonts, each character set in the first font
// that has it. Right-to-left runs are ordered with FriBidi and every embedded run is shaped with HarfBuzz.
// Internal to the engine.
#pragma once

#include <hpdf.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pdf/embedded_font.h"

namespace sarvik::pdf {

struct Glyph {
    std::uint8_t font;  // 0: the standard faces; n: the n-th font of the Unicode chain
    bool bold;
    bool space;
    bool line_feed;
    std::uint32_t code;  // the WinAnsi byte for the standard faces, the glyph id for an embedded font
    double width;        // in thousandths of the font size
    std::uint8_t level;  // bidirectional embedding level: odd for right-to-left
};

// Puts one line's glyphs, kept in reading order, into the order in which they are drawn left to right.
void reorder_for_display(std::vector<Glyph>& glyphs);

double glyph_points(const Glyph& g, double size);

// The fonts of one document and the widths of their glyphs.
class FontBook {
public:
    FontBook(HPDF_Doc doc, std::vector<std::filesystem::path> unicode_fonts);

    HPDF_Font standard(bool bold) const { return bold ? bold_ : regular_; }
    EmbeddedFont& embedded(std::uint8_t font) { return *embedded_[font - 1u]; }
    double ascent() const { return ascent_; }
    double descent() const { return descent_; }

    // Appends the glyphs of a UTF-8 text in the given weight, in reading order (see reorder_for_display).
    void shape(std::string_view text, bool bold, std::vector<Glyph>& out);

    // Writes the embedded fonts that were drawn; before the document is saved.
    void write_embedded();

private:
    void shape_line(std::u32string_view line, bool bold, std::vector<Glyph>& out);
    // The number in the chain of the first font with a glyph for c, loading fonts as far as needed; 0
    // when none has one.
    std::uint8_t font_for(char32_t c);
    Glyph standard_glyph(unsigned char byte, bool bold) const;

    HPDF_Doc doc_;
    std::vector<std::filesystem::path> paths_;
    std::vector<std::unique_ptr<EmbeddedFont>> embedded_;  // as far as loaded; null for an unusable file
    std::unordered_map<char32_t, std::uint8_t> font_of_;
    HPDF_Font regular_ = nullptr;
    HPDF_Font bold_ = nullptr;
    std::array<double, 256> regular_widths_{};
    std::array<double, 256> bold_widths_{};
    double ascent_ = 718;
    double descent_ = -207;
    std::vector<ShapedGlyph> shaped_;
};

}  // namespace sarvik::pdf
