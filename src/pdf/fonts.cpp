/*
 * Turns text into glyphs, choosing a font for each character and an embedding level for mixed
 * directions. shape() splits the text at line feeds; shape_line() uses the standard face for
 * WinAnsi characters and the embedded fonts for others, then groups characters into runs of one
 * font and level. Glyphs leave in reading order with their level, and reorder_for_display() later
 * puts them in visual order. write_embedded() has to follow the drawing, as it writes the glyphs
 * marked by then.
 */
#include "pdf/fonts.h"

#include <fribidi.h>
#include <hb.h>

#include <algorithm>

#include "pdf/pdf_text.h"

namespace sarvik::pdf {
namespace {

constexpr std::uint8_t kMissing = 0xFF;  // no font has the character: a "?" in the standard face

// Marks and invisible format characters go with the character before them.
bool attaches_to_previous(char32_t c) {
    switch (hb_unicode_general_category(hb_unicode_funcs_get_default(), c)) {
        case HB_UNICODE_GENERAL_CATEGORY_NON_SPACING_MARK:
        case HB_UNICODE_GENERAL_CATEGORY_ENCLOSING_MARK:
        case HB_UNICODE_GENERAL_CATEGORY_SPACING_MARK:
        case HB_UNICODE_GENERAL_CATEGORY_FORMAT:
            return true;
        default:
            return false;
    }
}

// A stretch of one line with a single font and embedding level; end is exclusive.
struct Run {
    std::size_t begin;
    std::size_t end;
    std::uint8_t font;
    FriBidiLevel level;
};

}  // namespace

double glyph_points(const Glyph& g, double size) {
    // A width of 500 at size 12 gives 6 points.
    return g.width * size / 1000;
}

FontBook::FontBook(HPDF_Doc doc, std::vector<std::filesystem::path> unicode_fonts)
    : doc_(doc), paths_(std::move(unicode_fonts)) {
    // Font numbers are the path index plus 1, with 0 for the standard face; at most 254 paths
    // keeps the highest number below kMissing.
    paths_.resize(std::min<std::size_t>(paths_.size(), kMissing - 1));
    regular_ = HPDF_GetFont(doc_, "Helvetica", "WinAnsiEncoding");
    bold_ = HPDF_GetFont(doc_, "Helvetica-Bold", "WinAnsiEncoding");
    if (regular_ != nullptr && bold_ != nullptr) {
        for (unsigned b = 0; b < 256; ++b) {
            auto byte = static_cast<HPDF_BYTE>(b);
            regular_widths_[b] = HPDF_Font_TextWidth(regular_, &byte, 1).width;
            bold_widths_[b] = HPDF_Font_TextWidth(bold_, &byte, 1).width;
        }
        ascent_ = HPDF_Font_GetAscent(regular_);
        descent_ = HPDF_Font_GetDescent(regular_);
    }
}

Glyph FontBook::standard_glyph(unsigned char byte, bool bold) const {
    return {0, bold, byte == ' ', false, byte, bold ? bold_widths_[byte] : regular_widths_[byte], 0};
}

std::uint8_t FontBook::font_for(char32_t c) {
    auto it = font_of_.find(c);
    if (it != font_of_.end()) {
        return it->second;
    }
    std::uint8_t found = 0;
    // Fonts are tried in path order and loaded when first reached. One that fails to load stays as
    // a null entry, so embedded_ keeps the indices of paths_ and the file is not tried again.
    for (std::size_t i = 0; i < paths_.size() && found == 0; ++i) {
        if (i == embedded_.size()) {
            embedded_.push_back(EmbeddedFont::load(paths_[i], static_cast<int>(i)));
        }
        if (embedded_[i] && embedded_[i]->has_glyph(c)) {
            found = static_cast<std::uint8_t>(i + 1);
        }
    }
    // A result of 0 is cached too, so a character that no font has is searched for once.
    font_of_.emplace(c, found);
    return found;
}

void FontBook::shape(std::string_view text, bool bold, std::vector<Glyph>& out) {
    std::u32string line;
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t c = next_code_point(text, pos);
        if (c == U'\n') {
            // Each line is shaped on its own, so direction is settled per line and no run crosses
            // a line feed.
            shape_line(line, bold, out);
            line.clear();
            out.push_back({0, bold, false, true, 0, 0, 0});
            continue;
        }
        if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
            c = U' ';  // tabs and other control characters print as a space
        }
        line += c;
    }
    shape_line(line, bold, out);
}

void FontBook::shape_line(std::u32string_view line, bool bold, std::vector<Glyph>& out) {
    std::size_t n = line.size();
    if (n == 0) {
        return;
    }
    // The common case, WinAnsi alone: no font to find, nothing right to left.
    std::size_t plain = 0;
    while (plain < n && winansi_byte(line[plain])) {
        ++plain;
    }
    if (plain == n) {
        for (char32_t c : line) {
            out.push_back(standard_glyph(*winansi_byte(c), bold));
        }
        return;
    }
    std::vector<std::uint8_t> font(n, 0);
    bool any_rtl = false;
    for (std::size_t i = 0; i < n; ++i) {
        char32_t c = line[i];
        FriBidiCharType type = fribidi_get_bidi_type(c);
        any_rtl = any_rtl || type == FRIBIDI_TYPE_RTL || type == FRIBIDI_TYPE_AL;
        if (winansi_byte(c)) {
            continue;
        }
        // A mark given its base character's font can stay in the same run, where HarfBuzz shapes
        // the two together; another font would split them.
        if (i > 0 && font[i - 1] != 0 && font[i - 1] != kMissing && attaches_to_previous(c)) {
            font[i] = font[i - 1];
            continue;
        }
        std::uint8_t f = font_for(c);
        font[i] = f == 0 ? kMissing : f;
    }
    std::vector<FriBidiLevel> levels(n, 0);
    if (any_rtl) {
        std::vector<FriBidiCharType> types(n);
        std::vector<FriBidiBracketType> brackets(n);
        const auto* chars = reinterpret_cast<const FriBidiChar*>(line.data());
        fribidi_get_bidi_types(chars, static_cast<FriBidiStrIndex>(n), types.data());
        fribidi_get_bracket_types(chars, static_cast<FriBidiStrIndex>(n), types.data(), brackets.data());
        // ON leaves the paragraph direction to the text itself. A result of 0 means failure, and
        // the line is then treated as left to right.
        FriBidiParType direction = FRIBIDI_PAR_ON;
        if (fribidi_get_par_embedding_levels_ex(types.data(), brackets.data(),
                                                static_cast<FriBidiStrIndex>(n), &direction,
                                                levels.data()) == 0) {
            std::fill(levels.begin(), levels.end(), FriBidiLevel{0});
        }
    }
    std::vector<Run> runs;
    for (std::size_t i = 0; i < n; ++i) {
        if (runs.empty() || runs.back().font != font[i] || runs.back().level != levels[i]) {
            runs.push_back({i, i + 1, font[i], levels[i]});
        } else {
            runs.back().end = i + 1;
        }
    }
    // Logical order, each glyph with its level: lines are broken in reading order and each line is put
    // in visual order when it is drawn. A right-to-left run's shaped glyphs come in drawing order and
    // are turned round here; the drawing turns them back.
    for (const Run& r : runs) {
        // Odd levels run right to left.
        bool rtl = (r.level & 1) != 0;
        std::size_t first = out.size();
        if (r.font == 0 || r.font == kMissing) {
            for (std::size_t k = r.begin; k < r.end; ++k) {
                char32_t c = line[k];
                if (rtl) {
                    // Standard glyphs bypass HarfBuzz, so brackets are mirrored here: ( at an odd
                    // level is drawn as ).
                    FriBidiChar mirrored = 0;
                    if (fribidi_get_mirror_char(c, &mirrored)) {
                        c = mirrored;
                    }
                }
                // Looked up again because mirroring may have changed the character; one without a
                // WinAnsi byte prints as a question mark.
                auto byte = winansi_byte(c);
                out.push_back(
                    standard_glyph(r.font == 0 && byte ? *byte : static_cast<unsigned char>('?'), bold));
            }
        } else {
            shaped_.clear();
            embedded(r.font).shape(line.substr(r.begin, r.end - r.begin), rtl, shaped_);
            for (const ShapedGlyph& g : shaped_) {
                out.push_back({r.font, bold, false, false, g.gid, g.advance, 0});
            }
            // Standard glyphs were added in reading order already, so only shaped ones are turned.
            if (rtl) {
                std::reverse(out.begin() + static_cast<std::ptrdiff_t>(first), out.end());
            }
        }
        for (std::size_t k = first; k < out.size(); ++k) {
            out[k].level = r.level;
        }
    }
}

void reorder_for_display(std::vector<Glyph>& glyphs) {
    std::uint8_t top = 0;
    for (const Glyph& g : glyphs) {
        top = std::max(top, g.level);
    }
    // From the highest level down, every stretch of glyphs at that level or above reverses.
    for (std::uint8_t level = top; level >= 1; --level) {
        for (std::size_t i = 0; i < glyphs.size();) {
            if (glyphs[i].level < level) {
                ++i;
                continue;
            }
            std::size_t j = i;
            while (j < glyphs.size() && glyphs[j].level >= level) {
                ++j;
            }
            std::reverse(glyphs.begin() + static_cast<std::ptrdiff_t>(i),
                         glyphs.begin() + static_cast<std::ptrdiff_t>(j));
            i = j;
        }
    }
}

void FontBook::write_embedded() {
    for (auto& f : embedded_) {
        // Null entries are fonts that failed to load; a font that was loaded but whose object()
        // was never asked for returns from write() at once.
        if (f) {
            f->write(doc_);
        }
    }
}

}  // namespace sarvik::pdf
