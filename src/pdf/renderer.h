// The renderer of one document: its libharu handle, fonts and pages, the flow position on the current
// page, and the drawing of text, pictures and tables. Internal to the engine; render_document() is its
// public face.
#pragma once

#include <hpdf.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/result.h"
#include "pdf/fonts.h"
#include "pdf/pdf_layout.h"
#include "pdf/table_rows.h"

namespace sarvik::pdf {

class Renderer {
public:
    explicit Renderer(const DocumentSetup& setup);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    Result<std::string> run(const std::vector<Flowable>& body);

    // Canvas operations
    int page_number() const { return page_number_; }
    const PageFormat& format() const { return setup_.page; }
    HPDF_Page page() const { return page_; }
    FontBook& fonts() { return *fonts_; }

    void fill_color(Color c);
    Color current_fill() const { return fill_; }
    void stroke_color(Color c);
    void draw_picture(const Picture& p, double x, double y);

    // Text of glyphs [begin, end) from (x, baseline); must run inside a text object.
    void draw_glyphs(const std::vector<Glyph>& glyphs, std::size_t begin, std::size_t end, double x,
                     double baseline, double size, Color color);
    void begin_text();
    void draw_standard(const std::vector<Glyph>& glyphs, std::size_t begin, std::size_t end, double x,
                       double baseline, double size, bool bold);
    void draw_embedded(const std::vector<Glyph>& glyphs, std::size_t begin, std::size_t end, double x,
                       double baseline, double size);
    void end_text();

    void lower_body_top(double y) { body_top_ = std::min(body_top_, y); }

    // Offset of the baseline below the top of a line box, so that the text sits in its middle.
    double baseline_offset(double size, double leading) const {
        return leading / 2 + (fonts_->ascent() + fonts_->descent()) / 2 * size / 1000;
    }

private:
    bool failed() const { return first_error_.first != 0; }
    Error error() const;

    double frame_top() const { return body_top_; }
    double frame_bottom() const { return setup_.page.margin_bottom; }
    double frame_left() const { return setup_.page.margin_left; }
    double frame_width() const {
        return setup_.page.width - setup_.page.margin_left - setup_.page.margin_right;
    }
    double frame_height() const { return frame_top() - frame_bottom(); }
    double room() const { return y_ - frame_bottom(); }

    void new_page();
    // Each picture goes into the file once, however often it is drawn; it is kept alive here so that its
    // address cannot be taken by another picture meanwhile.
    HPDF_Image image_of(const std::shared_ptr<const RgbaImage>& picture);
    Result<std::string> save();

    // Page flow (renderer.cpp)
    // The least height with which a flowable can start on a page.
    double start_height(const Flowable& f);
    void place(const Spacer& s, const std::vector<Flowable>& body, std::size_t i);
    void place(const Picture& p, const std::vector<Flowable>& body, std::size_t i);
    void place(const Paragraph& p, const std::vector<Flowable>& body, std::size_t i);

    // Tables across pages (table_flow.cpp)
    void place(const Table& t, const std::vector<Flowable>& body, std::size_t i);
    LaidRow layout_row(const Table& t, const TableStyleIndex& index, int r) {
        return pdf::layout_row(t, index, r, *fonts_, row_scratch_);
    }

    // Table drawing (table_draw.cpp)
    void draw_row(const Table& t, const std::vector<double>& col_x, const LaidRow& row, double top);
    void stroke_line(double x0, double y0, double x1, double y1);
    // Draws the grid, box and rules of the table's part on this page.
    void draw_lines(const TableStyleIndex& index, const std::vector<double>& col_x,
                    const std::vector<PlacedRow>& placed);

    const DocumentSetup& setup_;
    std::pair<HPDF_STATUS, HPDF_STATUS> first_error_{0, 0};
    HPDF_Doc doc_ = nullptr;
    std::optional<FontBook> fonts_;
    HPDF_Page page_ = nullptr;
    int page_number_ = 0;
    double y_ = 0;
    double body_top_ = 0;  // of the current page
    bool at_top_ = true;
    HPDF_Font text_font_ = nullptr;
    double text_size_ = 0;
    Color fill_ = kBlack;
    std::unordered_map<const RgbaImage*, std::pair<std::shared_ptr<const RgbaImage>, HPDF_Image>> images_;
    std::vector<CellContent> row_scratch_;
    std::vector<Glyph> visual_;  // a line in drawing order
};

}  // namespace sarvik::pdf
