/*
 * Draws lines, text and pictures on the current page and turns a list of flowables into a finished
 * PDF. The drawing calls take page, colours and fonts from the renderer behind r_; text is shaped
 * into glyphs, measured, then drawn between begin_text() and end_text(). Both render_document()
 * forms run the layout first and read bytes only if it succeeded, one returning the whole file and
 * the other handing it out piece by piece.
 */
#include "pdf/pdf_layout.h"

#include <algorithm>
#include <new>
#include <string_view>
#include <vector>

#include "pdf/hpdf_calls.h"
#include "pdf/pdf_text.h"
#include "pdf/renderer.h"
#include "pdf/text_wrap.h"

namespace sarvik::pdf {

// ---------------------------------------------------------------------------------------------------------
// Canvas

int Canvas::page_number() const {
    return r_.page_number();
}
double Canvas::page_width() const {
    return r_.format().width;
}
double Canvas::page_height() const {
    return r_.format().height;
}
void Canvas::set_fill_color(Color c) {
    r_.fill_color(c);
}
void Canvas::set_stroke_color(Color c) {
    r_.stroke_color(c);
}
void Canvas::set_line_width(double w) {
    if (!r_.failed()) {
        hpdf::set_line_width(r_.page(), w);
    }
}

void Canvas::line(double x0, double y0, double x1, double y1) {
    if (r_.failed()) {
        return;
    }
    hpdf::move_to(r_.page(), x0, y0);
    hpdf::line_to(r_.page(), x1, y1);
    HPDF_Page_Stroke(r_.page());
}

namespace {
std::vector<Glyph> single_line(FontBook& fonts, std::string_view text, FontWeight weight) {
    std::vector<Glyph> glyphs;
    fonts.shape(text, weight == FontWeight::Bold, glyphs);
    for (Glyph& g : glyphs) {
        if (g.line_feed) {
            // A single line cannot break, so a line feed becomes a space glyph of width 0, which
            // adds nothing to the measured width.
            g = Glyph{0, weight == FontWeight::Bold, true, false, ' ', 0, 0};
        }
    }
    return glyphs;
}
double width_of(const std::vector<Glyph>& glyphs, double size) {
    double w = 0;
    for (const Glyph& g : glyphs) {
        w += glyph_points(g, size);
    }
    return w;
}
}  // namespace

double Canvas::text_width(std::string_view text, FontWeight weight, double size) {
    return width_of(single_line(r_.fonts(), text, weight), size);
}

void Canvas::text(double x, double baseline, std::string_view text, FontWeight weight, double size,
                  HAlign anchor) {
    std::vector<Glyph> glyphs = single_line(r_.fonts(), text, weight);
    double w = width_of(glyphs, size);
    // x is the anchor point: with x = 300 and w = 80, drawing starts at 260 when centred and at
    // 220 when right-aligned.
    if (anchor == HAlign::Centre) {
        x -= w / 2;
    } else if (anchor == HAlign::Right) {
        x -= w;
    }
    r_.begin_text();
    r_.draw_glyphs(glyphs, 0, glyphs.size(), x, baseline, size, r_.current_fill());
    r_.end_text();
}

double Canvas::text_block(double left, double right, double centre, double baseline, std::string_view text,
                          FontWeight weight, double size, double leading, std::size_t max_lines) {
    // With a line limit, no more is copied than set_text would shape, and enough to tell that more follows.
    std::string_view shaped = max_lines == 0 ? text : utf8_prefix(text, kMostSetBytes + 4);
    SetText set;
    set_text(
        r_.fonts(), {TextRun{std::string(shaped), weight == FontWeight::Bold}}, std::max(right - left, 1.0),
        max_lines, true, [size](const std::vector<Glyph>&) { return size; }, set);
    r_.begin_text();
    double y = baseline;
    for (std::size_t i = 0; i < set.lines.size(); ++i) {
        const Line& line = set.lines[i];
        // The line is centred on centre but pushed back inside the box: left 100, right 300,
        // centre 280 and width 80 give 240, limited to 220. The inner max keeps the clamp's bounds
        // in order when a line is wider than the box; it then starts at left.
        double x = std::clamp(centre - line.width / 2, left, std::max(left, right - line.width));
        y = baseline - static_cast<double>(i) * leading;
        r_.draw_glyphs(set.glyphs, line.begin, line.end, x, y, size, r_.current_fill());
    }
    r_.end_text();
    // The baseline of the last line drawn, or the given one when there were no lines.
    return y;
}

void Canvas::set_body_top(double y) {
    r_.lower_body_top(y);
}

void Canvas::picture(const Picture& picture, double x, double y) {
    r_.draw_picture(picture, x, y);
}

Result<std::string> render_document(const DocumentSetup& setup, const std::vector<Flowable>& body) {
    try {
        Renderer renderer(setup);
        auto laid = renderer.run(body);
        if (!laid) {
            return Error{laid.error()};
        }
        return renderer.bytes();
    } catch (const std::bad_alloc&) {
        return make_error("the memory ran out");
    }
}

namespace {

// A piece of the document's file that libharu could not make: thrown out of the writer, which gives up the
// file it was writing, with the document's error.
struct UnmadePiece {
    Error error;
};

}  // namespace

Result<void> render_document(const DocumentSetup& setup, const std::vector<Flowable>& body,
                             const std::function<Result<void>(const PieceReader&)>& write) {
    try {
        Renderer renderer(setup);
        auto laid = renderer.run(body);
        if (!laid) {
            return laid;
        }
        // Kept outside the reader so that a view into it outlasts the reader's return; the next
        // call reuses it.
        std::string buffer;
        const PieceReader next = [&]() -> std::string_view {
            auto piece = renderer.next_piece(buffer);
            if (!piece) {
                // The reader's return type has no room for an error, so it is thrown through write
                // and caught below.
                throw UnmadePiece{Error{piece.error()}};
            }
            return *piece;
        };
        // next refers to locals of this function, so write must not keep it beyond its own return.
        return write(next);
    } catch (const std::bad_alloc&) {
        return make_error("the memory ran out");
    } catch (const UnmadePiece& failed) {
        return failed.error;
    }
}

}  // namespace sarvik::pdf
