// Fonts of one document and the glyphs a text is set in: the standard Helvetica faces in WinAnsi, with an
// embedded Unicode TrueType font for the characters WinAnsi lacks. Internal to the engine.
#pragma once

#include <hpdf.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sarvik::pdf {

enum class Face : std::uint8_t { Regular, Bold, Unicode, UnicodeBold };

inline bool is_unicode_face(Face f) {
    return f == Face::Unicode || f == Face::UnicodeBold;
}

struct Glyph {
    Face face;
    bool space;
    bool line_feed;
    char32_t code;  // the WinAnsi byte for the standard faces, the code point for the Unicode ones
    double width;   // in thousandths of the font size
};

double glyph_points(const Glyph& g, double size);

// The fonts of one document and the widths of their glyphs.
class FontBook {
public:
    FontBook(HPDF_Doc doc, std::filesystem::path unicode_path);

    HPDF_Font font(Face f) const {
        switch (f) {
            case Face::Regular:
                return regular_;
            case Face::Bold:
                return bold_;
            default:
                return unicode_;
        }
    }
    double ascent() const { return ascent_; }
    double descent() const { return descent_; }

    // Appends the glyphs of a UTF-8 text in the given weight.
    void shape(std::string_view text, bool bold, std::vector<Glyph>& out);

    // libharu embeds only the glyphs that were used and the direct parts of composite ones; the parts of
    // parts would be missing (an accented Greek letter printed as its accent alone), so they are marked
    // here, before the font is written.
    void complete_subset();

private:
    // The width of a character in the Unicode font, loading the font at its first use; nullopt when the
    // character cannot be set in it. libharu's UTF-8 encoder covers U+0080 to U+CFFF only.
    std::optional<double> unicode_width(char32_t c);
    bool load_unicode();

    HPDF_Doc doc_;
    std::filesystem::path unicode_path_;
    HPDF_Font regular_ = nullptr;
    HPDF_Font bold_ = nullptr;
    HPDF_Font unicode_ = nullptr;
    bool unicode_tried_ = false;
    std::array<double, 256> regular_widths_{};
    std::array<double, 256> bold_widths_{};
    std::unordered_map<char32_t, double> unicode_widths_;
    std::vector<std::vector<std::uint16_t>> components_;
    double ascent_ = 718;
    double descent_ = -207;
};

}  // namespace sarvik::pdf
