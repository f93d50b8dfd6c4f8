#include "pdf/renderer.h"

#include <hpdf_pages.h>
#include <hpdf_streams.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <variant>

#include "pdf/hpdf_calls.h"
#include "pdf/pdf_text.h"
#include "pdf/text_wrap.h"

namespace sarvik::pdf {
namespace {

std::string status_text(HPDF_STATUS error, HPDF_STATUS detail) {
    switch (error) {
        case HPDF_FAILD_TO_ALLOC_MEM:
            return "out of memory while building the PDF";
        case HPDF_FILE_IO_ERROR:
            return "the PDF could not be written";
        default:
            break;
    }
    char buf[96];
    std::snprintf(buf, sizeof buf, "the PDF library failed (error 0x%04X, detail %u)",
                  static_cast<unsigned>(error), static_cast<unsigned>(detail));
    return buf;
}

void HPDF_STDCALL on_hpdf_error(HPDF_STATUS error, HPDF_STATUS detail, void* user) {
    auto* first = static_cast<std::pair<HPDF_STATUS, HPDF_STATUS>*>(user);
    if (first->first == 0) {
        *first = {error, detail};
    }
}

}  // namespace

Renderer::Renderer(const DocumentSetup& setup) : setup_(setup) {
    doc_ = HPDF_New(on_hpdf_error, &first_error_);
    if (doc_ != nullptr) {
        HPDF_SetCompressionMode(doc_, HPDF_COMP_ALL);
        fonts_.emplace(doc_, setup_.unicode_fonts);
    }
}
Renderer::~Renderer() {
    if (doc_ != nullptr) {
        HPDF_Free(doc_);
    }
}

Result<std::string> Renderer::run(const std::vector<Flowable>& body) {
    if (doc_ == nullptr) {
        return make_error("out of memory while building the PDF");
    }
    if (failed()) {
        return error();
    }
    new_page();
    for (std::size_t i = 0; i < body.size() && !failed(); ++i) {
        std::visit([&](const auto& f) { place(f, body, i); }, body[i]);
    }
    if (failed()) {
        return error();
    }
    return save();
}

void Renderer::fill_color(Color c) {
    hpdf::set_rgb_fill(page_, c.r, c.g, c.b);
    fill_ = c;
}

void Renderer::stroke_color(Color c) {
    hpdf::set_rgb_stroke(page_, c.r, c.g, c.b);
}

void Renderer::draw_picture(const Picture& p, double x, double y) {
    if (!p.image || p.image->width == 0 || p.image->height == 0) {
        return;
    }
    HPDF_Image img = image_of(p.image);
    if (img == nullptr) {
        return;
    }
    double w = p.width;
    double h = p.height;
    if (p.keep_proportions) {
        double scale = std::min(p.width / p.image->width, p.height / p.image->height);
        w = p.image->width * scale;
        h = p.image->height * scale;
        x += (p.width - w) / 2;
        y += (p.height - h) / 2;
    }
    hpdf::draw_image(page_, img, x, y, w, h);
}

namespace {

void append_number(std::string& out, double v) {
    char buf[32];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 3);
    out.append(buf, ec == std::errc() ? end : buf);
}

void append_gid(std::string& out, std::uint32_t gid) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out += '<';
    for (int shift = 12; shift >= 0; shift -= 4) {
        out += kDigits[(gid >> shift) & 0xF];
    }
    out += '>';
}

}  // namespace

void Renderer::draw_glyphs(const std::vector<Glyph>& source, std::size_t from, std::size_t to, double x,
                           double baseline, double size, Color color) {
    // A line with right-to-left text is drawn from a copy in visual order.
    const std::vector<Glyph>* line = &source;
    std::size_t begin = from;
    std::size_t end = to;
    bool mixed = std::any_of(source.begin() + static_cast<std::ptrdiff_t>(from),
                             source.begin() + static_cast<std::ptrdiff_t>(to),
                             [](const Glyph& g) { return g.level != 0; });
    if (mixed) {
        visual_.assign(source.begin() + static_cast<std::ptrdiff_t>(from),
                       source.begin() + static_cast<std::ptrdiff_t>(to));
        reorder_for_display(visual_);
        line = &visual_;
        begin = 0;
        end = visual_.size();
    }
    const std::vector<Glyph>& glyphs = *line;
    std::size_t i = begin;
    while (i < end) {
        std::uint8_t font = glyphs[i].font;
        bool bold = glyphs[i].bold;
        std::size_t j = i;
        while (j < end && glyphs[j].font == font && glyphs[j].bold == bold) {
            ++j;
        }
        double w = 0;
        for (std::size_t k = i; k < j; ++k) {
            w += glyph_points(glyphs[k], size);
        }
        if (font == 0) {
            draw_standard(glyphs, i, j, x, baseline, size, bold);
        } else {
            // The embedded fonts have no bold face: bold runs in them are stroked as well as filled.
            if (bold) {
                HPDF_Page_SetTextRenderingMode(page_, HPDF_FILL_THEN_STROKE);
                hpdf::set_line_width(page_, size * 0.04);
                stroke_color(color);
            }
            draw_embedded(glyphs, i, j, x, baseline, size);
            if (bold) {
                HPDF_Page_SetTextRenderingMode(page_, HPDF_FILL);
            }
        }
        x += w;
        i = j;
    }
}

void Renderer::draw_standard(const std::vector<Glyph>& glyphs, std::size_t begin, std::size_t end, double x,
                             double baseline, double size, bool bold) {
    std::string bytes;
    for (std::size_t k = begin; k < end; ++k) {
        if (!glyphs[k].line_feed) {
            bytes += static_cast<char>(glyphs[k].code);
        }
    }
    if (bytes.empty()) {
        return;
    }
    HPDF_Font font = fonts_->standard(bold);
    if (font != text_font_ || size != text_size_) {
        hpdf::set_font_and_size(page_, font, size);
        text_font_ = font;
        text_size_ = size;
    }
    hpdf::text_out(page_, x, baseline, bytes.c_str());
}

// libharu writes text only in its own fonts; an embedded font's glyph ids go into the content stream
// directly, after libharu has moved the text position, so its record of the text matrix stays true.
void Renderer::draw_embedded(const std::vector<Glyph>& glyphs, std::size_t begin, std::size_t end, double x,
                             double baseline, double size) {
    EmbeddedFont& ef = fonts_->embedded(glyphs[begin].font);
    HPDF_Dict object = ef.object(doc_);
    if (object == nullptr) {
        return;
    }
    const char* name = HPDF_Page_GetLocalFontName(page_, object);
    if (name == nullptr) {
        return;
    }
    HPDF_TransMatrix m = HPDF_Page_GetTextMatrix(page_);
    hpdf::move_text_pos(page_, x - m.x, baseline - m.y);
    std::string op = "/";
    op += name;
    op += ' ';
    append_number(op, size);
    op += " Tf\n[";
    for (std::size_t k = begin; k < end; ++k) {
        auto gid = static_cast<std::uint16_t>(glyphs[k].code);
        ef.use(gid);
        append_gid(op, gid);
        // The shaped advance where it differs from the font's own width (kerning, marks).
        double adjust = ef.glyph_width(gid) - glyphs[k].width;
        if (std::abs(adjust) > 0.0005) {
            append_number(op, adjust);
        }
    }
    op += "] TJ\n";
    auto* attr = static_cast<HPDF_PageAttr>(page_->attr);
    HPDF_Stream_WriteStr(attr->stream, op.c_str());
    text_font_ = nullptr;  // the font in force is no longer the one libharu last set
}

void Renderer::begin_text() {
    HPDF_Page_BeginText(page_);
    text_font_ = nullptr;
    text_size_ = 0;
}

void Renderer::end_text() {
    HPDF_Page_EndText(page_);
}

Error Renderer::error() const {
    return make_error(status_text(first_error_.first, first_error_.second));
}

void Renderer::new_page() {
    page_ = HPDF_AddPage(doc_);
    if (page_ == nullptr) {
        return;
    }
    ++page_number_;
    hpdf::set_size(page_, setup_.page.width, setup_.page.height);
    body_top_ = setup_.page.height - setup_.page.margin_top;
    at_top_ = true;
    fill_ = kBlack;
    if (setup_.decoration) {
        HPDF_Page_GSave(page_);
        Canvas canvas(*this);
        setup_.decoration(canvas);
        HPDF_Page_GRestore(page_);
        fill_ = kBlack;
    }
    y_ = frame_top();
}

HPDF_Image Renderer::image_of(const std::shared_ptr<const RgbaImage>& picture) {
    auto it = images_.find(picture.get());
    if (it != images_.end()) {
        return it->second.second;
    }
    const RgbaImage& image = *picture;
    std::size_t count = static_cast<std::size_t>(image.width) * image.height;
    std::vector<HPDF_BYTE> rgb(count * 3);
    for (std::size_t i = 0; i < count; ++i) {
        rgb[3 * i] = image.pixels[4 * i];
        rgb[3 * i + 1] = image.pixels[4 * i + 1];
        rgb[3 * i + 2] = image.pixels[4 * i + 2];
    }
    HPDF_Image img =
        HPDF_LoadRawImageFromMem(doc_, rgb.data(), image.width, image.height, HPDF_CS_DEVICE_RGB, 8);
    if (img != nullptr && image.has_transparency()) {
        std::vector<HPDF_BYTE> alpha(count);
        for (std::size_t i = 0; i < count; ++i) {
            alpha[i] = image.pixels[4 * i + 3];
        }
        HPDF_Image mask =
            HPDF_LoadRawImageFromMem(doc_, alpha.data(), image.width, image.height, HPDF_CS_DEVICE_GRAY, 8);
        if (mask != nullptr) {
            HPDF_Image_AddSMask(img, mask);
        }
    }
    images_.emplace(picture.get(), std::make_pair(picture, img));
    return img;
}

Result<std::string> Renderer::save() {
    fonts_->write_embedded();
    if (HPDF_SaveToStream(doc_) != HPDF_OK || failed()) {
        return error();
    }
    std::string out(HPDF_GetStreamSize(doc_), '\0');
    std::size_t done = 0;
    while (done < out.size()) {
        auto len = static_cast<HPDF_UINT32>(out.size() - done);
        HPDF_STATUS st = HPDF_ReadFromStream(doc_, reinterpret_cast<HPDF_BYTE*>(out.data() + done), &len);
        done += len;
        if (st == HPDF_STREAM_EOF || len == 0) {
            break;
        }
        if (st != HPDF_OK) {
            return error();
        }
    }
    out.resize(done);
    return out;
}

// ---------------------------------------------------------------------------------------------------------
// Page flow

double Renderer::start_height(const Flowable& f) {
    if (const auto* p = std::get_if<Paragraph>(&f)) {
        return p->style.space_before + p->style.leading;
    }
    if (const auto* s = std::get_if<Spacer>(&f)) {
        return s->height;
    }
    if (const auto* pic = std::get_if<Picture>(&f)) {
        return pic->height;
    }
    const Table& t = std::get<Table>(f);
    if (t.size() == 0 || t.col_widths.empty()) {
        return 0;
    }
    TableStyleIndex index(t, static_cast<int>(t.col_widths.size()), static_cast<int>(t.size()));
    double h = 0;
    int upto = std::min<int>(std::max(t.repeat_rows, 0) + 1, static_cast<int>(t.size()));
    for (int r = 0; r < upto; ++r) {
        h += layout_row(t, index, r).height;
    }
    return h;
}

void Renderer::place(const Spacer& s, const std::vector<Flowable>&, std::size_t) {
    if (at_top_) {
        return;
    }
    if (s.height >= room()) {
        new_page();
        return;
    }
    y_ -= s.height;
}

void Renderer::place(const Picture& p, const std::vector<Flowable>&, std::size_t) {
    if (p.height > room() + kEpsilon && !at_top_) {
        new_page();
    }
    draw_picture(p, frame_left(), y_ - p.height);
    y_ -= p.height;
    at_top_ = false;
}

void Renderer::place(const Paragraph& p, const std::vector<Flowable>& body, std::size_t i) {
    std::vector<Glyph> glyphs;
    for (const TextRun& run : p.runs) {
        fonts_->shape(run.text, run.bold, glyphs);
    }
    std::vector<Line> lines = wrap(glyphs, p.style.font_size, frame_width());
    double before = at_top_ ? 0 : p.style.space_before;
    if (p.style.keep_with_next && !at_top_) {
        double need = before + static_cast<double>(lines.size()) * p.style.leading;
        for (std::size_t k = i + 1; k < body.size(); ++k) {
            need += start_height(body[k]);
            if (!std::holds_alternative<Spacer>(body[k])) {
                break;
            }
        }
        if (need > room() + kEpsilon && need <= frame_height()) {
            new_page();
            before = 0;
        }
    }
    if (before > 0) {
        if (before + p.style.leading > room() + kEpsilon) {
            new_page();
        } else {
            y_ -= before;
        }
    }
    HAlign align = p.style.align.value_or(HAlign::Left);
    Color color = p.style.color.value_or(kBlack);
    for (const Line& line : lines) {
        if (p.style.leading > room() + kEpsilon && !at_top_) {
            new_page();
        }
        double x = frame_left();
        if (align == HAlign::Centre) {
            x += (frame_width() - line.width) / 2;
        } else if (align == HAlign::Right) {
            x += frame_width() - line.width;
        }
        fill_color(color);
        begin_text();
        draw_glyphs(glyphs, line.begin, line.end, x, y_ - baseline_offset(p.style.font_size, p.style.leading),
                    p.style.font_size, color);
        end_text();
        y_ -= p.style.leading;
        at_top_ = false;
    }
    y_ -= std::min(p.style.space_after, std::max(room(), 0.0));
}

}  // namespace sarvik::pdf
