// A TrueType font embedded in the document as a composite (Type0) font: text is shaped with HarfBuzz and
// written as 2-byte glyph ids, the font program is a subset of the glyphs drawn, and a ToUnicode CMap maps
// each glyph back to its text. Internal to the engine.
#pragma once

#include <hpdf.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

struct hb_blob_t;
struct hb_face_t;
struct hb_font_t;

namespace sarvik::pdf {

struct ShapedGlyph {
    std::uint16_t gid;
    double advance;  // in thousandths of the font size, as shaped (kerning and marks included)
};

class EmbeddedFont {
public:
    // nullptr when the file cannot be read or holds no TrueType outlines.
    static std::unique_ptr<EmbeddedFont> load(const std::filesystem::path& path, int index);
    ~EmbeddedFont();
    EmbeddedFont(const EmbeddedFont&) = delete;
    EmbeddedFont& operator=(const EmbeddedFont&) = delete;

    bool has_glyph(char32_t c) const;

    // Shapes one run of a single direction; right-to-left runs come out in drawing order. Remembers the
    // text of each glyph for the ToUnicode map.
    void shape(std::u32string_view text, bool right_to_left, std::vector<ShapedGlyph>& out);

    // The width of a glyph in the font's metrics, in thousandths of the font size.
    double glyph_width(std::uint16_t gid) const;

    // The font's dictionary, created at its first use on a page; the glyphs drawn are marked with use().
    HPDF_Dict object(HPDF_Doc doc);
    void use(std::uint16_t gid);

    // Completes the dictionaries and writes the font program and the ToUnicode map; before saving.
    void write(HPDF_Doc doc);

private:
    EmbeddedFont() = default;

    std::vector<std::uint8_t> data_;
    int index_ = 0;
    std::string name_;
    hb_blob_t* blob_ = nullptr;
    hb_face_t* face_ = nullptr;
    hb_font_t* font_ = nullptr;
    unsigned upem_ = 1000;
    std::vector<std::uint8_t> used_;
    std::map<std::uint16_t, std::u32string> texts_;
    HPDF_Dict object_ = nullptr;
};

}  // namespace sarvik::pdf
