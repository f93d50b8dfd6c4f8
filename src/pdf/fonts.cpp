#include "pdf/fonts.h"

#include <hpdf_font.h>
#include <hpdf_fontdef.h>

#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <system_error>

#include "pdf/pdf_text.h"
#include "pdf/pdf_ttf.h"

namespace sarvik::pdf {

double glyph_points(const Glyph& g, double size) {
    return g.width * size / 1000;
}

FontBook::FontBook(HPDF_Doc doc, std::filesystem::path unicode_path)
    : doc_(doc), unicode_path_(std::move(unicode_path)) {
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

void FontBook::shape(std::string_view text, bool bold, std::vector<Glyph>& out) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        char32_t c = next_code_point(text, pos);
        if (c == U'\n') {
            out.push_back({bold ? Face::Bold : Face::Regular, false, true, 0, 0});
            continue;
        }
        if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
            c = U' ';  // tabs and other control characters print as a space
        }
        if (auto byte = winansi_byte(c)) {
            Face f = bold ? Face::Bold : Face::Regular;
            double w = bold ? bold_widths_[*byte] : regular_widths_[*byte];
            out.push_back({f, c == U' ', false, *byte, w});
            continue;
        }
        if (auto w = unicode_width(c)) {
            out.push_back({bold ? Face::UnicodeBold : Face::Unicode, false, false, c, *w});
            continue;
        }
        Face f = bold ? Face::Bold : Face::Regular;
        out.push_back({f, false, false, '?', bold ? bold_widths_['?'] : regular_widths_['?']});
    }
}

std::optional<double> FontBook::unicode_width(char32_t c) {
    if (c >= 0xD000 || !load_unicode()) {
        return std::nullopt;
    }
    auto it = unicode_widths_.find(c);
    if (it != unicode_widths_.end()) {
        return it->second;
    }
    std::string utf8;
    append_utf8(utf8, c);
    double w = HPDF_Font_TextWidth(unicode_, reinterpret_cast<const HPDF_BYTE*>(utf8.data()),
                                   static_cast<HPDF_UINT>(utf8.size()))
                   .width;
    unicode_widths_.emplace(c, w);
    return w;
}

bool FontBook::load_unicode() {
    if (unicode_tried_) {
        return unicode_ != nullptr;
    }
    unicode_tried_ = true;
    std::error_code ec;
    if (unicode_path_.empty() || !std::filesystem::is_regular_file(unicode_path_, ec)) {
        return false;
    }
    if (HPDF_UseUTFEncodings(doc_) != HPDF_OK) {
        HPDF_ResetError(doc_);
        return false;
    }
    const char* name = HPDF_LoadTTFontFromFile(doc_, unicode_path_.string().c_str(), HPDF_TRUE);
    if (name == nullptr) {
        HPDF_ResetError(doc_);
        return false;
    }
    HPDF_SetCurrentEncoder(doc_, "UTF-8");
    unicode_ = HPDF_GetFont(doc_, name, "UTF-8");
    if (unicode_ == nullptr) {
        HPDF_ResetError(doc_);
        return false;
    }
    std::ifstream in(unicode_path_, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    components_ = glyph_components(bytes);
    return true;
}

void FontBook::complete_subset() {
    if (unicode_ == nullptr || components_.empty()) {
        return;
    }
    auto* attr = static_cast<HPDF_FontAttr>(unicode_->attr);
    HPDF_FontDef def = attr != nullptr ? attr->fontdef : nullptr;
    if (def == nullptr || def->type != HPDF_FONTDEF_TYPE_TRUETYPE) {
        return;
    }
    auto* tt = static_cast<HPDF_TTFontDefAttr>(def->attr);
    if (tt == nullptr || !tt->embedding || tt->glyph_tbl.flgs == nullptr) {
        return;
    }
    mark_components(std::span<std::uint8_t>(tt->glyph_tbl.flgs, tt->num_glyphs), components_);
}

}  // namespace sarvik::pdf
