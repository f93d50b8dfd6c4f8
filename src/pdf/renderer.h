// The renderer of one document: its libharu handle, fonts and pages, the flow position on the current
// page, and the drawing of text, pictures and tables. Internal to the engine; render_document() is its
// public face.
#pragma once

#include <hpdf.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/result.h"
#include "pdf/fonts.h"
#include "pdf/pdf_layout.h"
#include "pdf/table_rows.h"

namespace sarvik::pdf {

// The memory of one document's libharu allocations. libharu does not always report a failed allocation,
// and its handling of one is not always sound (it can go on with an object it has just freed); so a failed
// allocation is served from a reserve set aside when the document starts, which lets libharu finish the
// call in hand, and marks the document failed: nothing more is asked of libharu but to free it.
struct AllocationState {
    static constexpr std::size_t kReserveBytes = 1 << 20;
    bool failed = false;
    unsigned char* reserve = nullptr;
    std::size_t used = 0;

    void* from_reserve(std::size_t size);
    bool in_reserve(const void* p) const;
};

// A libharu document with the memory state of its allocations, made and freed together (also when an
// exception leaves the renderer's constructor).
class LibharuDocument {
public:
    LibharuDocument(HPDF_Error_Handler on_error, void* user);
    ~LibharuDocument();
    LibharuDocument(const LibharuDocument&) = delete;
    LibharuDocument& operator=(const LibharuDocument&) = delete;

    HPDF_Doc doc() const { return doc_; }
    bool allocation_failed() const { return state_.failed; }

private:
    AllocationState state_;
    AllocationState* outer_;
    HPDF_Doc doc_ = nullptr;
};

class SavedFile;

class Renderer {
public:
    explicit Renderer(const DocumentSetup& setup);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Lays the body out and readies the document's file; its bytes are then made with bytes() or
    // next_piece(), which tell DocumentSetup::writing how far the file is (a stop asked for there throws
    // WorkStopped).
    Result<void> run(const std::vector<Flowable>& body);
    Result<std::string> bytes();
    // The next piece of the file's bytes, made into `buffer`; empty at the end. The document's error when
    // libharu fails.
    Result<std::string_view> next_piece(std::string& buffer);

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
    friend class Canvas;
    // Once anything failed, libharu is called no more: after a failed allocation its document may be
    // inconsistent.
    bool failed() const {
        return libharu_.allocation_failed() || first_error_.first != 0 || !layout_error_.empty();
    }
    Error error() const;
    // Ends the document with an error of the layout (the first one given is kept).
    void fail(std::string why);

    double frame_top() const { return body_top_; }
    double frame_bottom() const { return setup_.page.margin_bottom; }
    double frame_left() const { return setup_.page.margin_left; }
    double frame_width() const {
        return setup_.page.width - setup_.page.margin_left - setup_.page.margin_right;
    }
    double frame_height() const { return frame_top() - frame_bottom(); }
    double room() const { return y_ - frame_bottom(); }

    // Opens the next page and draws its decoration; a page libharu cannot open fails the document.
    void new_page();
    // Deflates the current page's drawing now that it is done, as libharu would when it writes the file.
    void pack_page();
    // Each picture goes into the file once, however often it is drawn; it is kept alive here so that its
    // address cannot be taken by another picture meanwhile.
    HPDF_Image image_of(const std::shared_ptr<const RgbaImage>& picture);
    Result<void> save();
    // Makes the file's next bytes into `out` until it holds `want` of them (fewer at the end) and reports
    // the objects written; false when libharu fails.
    bool write_file(std::string& out, std::size_t want);
    static constexpr std::size_t kFilePiece = std::size_t{64} * 1024;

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
    // The height of row r and of the rows kept with it, or of row r alone when they would not fit
    // together on any page below a heading of `heading_h`.
    double kept_height(const Table& t, const TableStyleIndex& index, int r, const LaidRow& row,
                       double heading_h);

    // Table drawing (table_draw.cpp)
    void draw_row(const Table& t, const std::vector<double>& col_x, const LaidRow& row, double top);
    void stroke_line(double x0, double y0, double x1, double y1);
    // Draws the grid, box and rules of the table's part on this page.
    void draw_lines(const TableStyleIndex& index, const std::vector<double>& col_x,
                    const std::vector<PlacedRow>& placed);

    const DocumentSetup& setup_;
    std::pair<HPDF_STATUS, HPDF_STATUS> first_error_{0, 0};
    std::string layout_error_;
    LibharuDocument libharu_;
    HPDF_Doc doc_ = nullptr;
    std::optional<FontBook> fonts_;
    HPDF_Page page_ = nullptr;
    int page_number_ = 0;
    double y_ = 0;
    double body_top_ = 0;  // of the current page
    bool at_top_ = true;
    // Rows of all the body's tables, and of the tables already placed: the progress is of all of them.
    std::uint64_t table_rows_ = 0;
    std::uint64_t rows_placed_ = 0;
    HPDF_Font text_font_ = nullptr;
    double text_size_ = 0;
    Color fill_ = kBlack;
    std::unordered_map<const RgbaImage*, std::pair<std::shared_ptr<const RgbaImage>, HPDF_Image>> images_;
    std::vector<CellContent> row_scratch_;
    std::vector<Glyph> visual_;            // a line in drawing order
    std::vector<unsigned char> deflated_;  // a finished page's drawing as pack_page deflates it
    std::unique_ptr<SavedFile> file_;      // the file being made, once the document is laid out
};

}  // namespace sarvik::pdf
