// A small page-layout engine over libharu: a body of flowables (paragraphs with bold runs, spacers,
// pictures, tables) is laid out on pages of a fixed size and margins, with a decoration callback drawn on
// every page before its body, and the finished document is returned as PDF bytes. It knows nothing of
// what it prints.
//
// Text is UTF-8. It is set in the standard fonts Helvetica and Helvetica-Bold (WinAnsi encoding, not
// embedded); characters outside WinAnsi are set in embedded subsets of TrueType fonts, loaded only when a
// text needs them, shaped (Arabic joining, marks) and in right-to-left runs ordered for display; "?"
// stands for a character that no font has.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/progress.h"
#include "common/result.h"
#include "pdf/pdf_types.h"

namespace sarvik::pdf {

class Renderer;

// Drawing surface of one page for the page decoration. Coordinates are points from the lower-left
// corner, y upwards.
class Canvas {
public:
    int page_number() const;  // 1 for the first page
    double page_width() const;
    double page_height() const;

    void set_fill_color(Color c);
    void set_stroke_color(Color c);
    void set_line_width(double w);
    void line(double x0, double y0, double x1, double y1);

    double text_width(std::string_view text, FontWeight weight, double size);
    // One line of text whose baseline starts at, is centred on or ends at x, as `anchor` says.
    void text(double x, double baseline, std::string_view text, FontWeight weight, double size,
              HAlign anchor = HAlign::Left);
    // Text wrapped to lines no wider than right - left, the first line's baseline at `baseline`, each
    // line centred on `centre` but moved as little as needed to stay between left and right; with
    // `max_lines` above 0, a text that needs more lines is cut after that many with an ellipsis. Returns
    // the baseline of the last line.
    double text_block(double left, double right, double centre, double baseline, std::string_view text,
                      FontWeight weight, double size, double leading, std::size_t max_lines = 0);
    void picture(const Picture& picture, double x, double y);
    // The body of this page starts no higher than y (below a decoration taller than the top margin).
    void set_body_top(double y);

private:
    friend class Renderer;
    explicit Canvas(Renderer& r) : r_(r) {}
    Renderer& r_;
};

using PageDecoration = std::function<void(Canvas&)>;

struct DocumentSetup {
    PageFormat page;
    // Drawn on every page before its body, inside a saved and restored drawing state.
    PageDecoration decoration;
    // TrueType fonts for characters outside WinAnsi, each character set in the first that has it; a
    // character none of them has (or with none at all) prints as "?".
    std::vector<std::filesystem::path> unicode_fonts;
    // Told the rows of each table laid out so far; a stop asked for there ends the document with
    // WorkStopped. Null: nobody watches.
    Progress* progress = nullptr;
    // Told the objects of the file made so far, once the layout is done; a stop asked for there ends the
    // document with WorkStopped. Null: nobody watches.
    Progress* writing = nullptr;
    // For tests: the file is made by libharu's own save, whole in memory, rather than piece by piece. The
    // bytes are the same either way.
    bool save_in_memory = false;
    // Each page's drawing is deflated as soon as the page is done, so a document of many pages is not held
    // in full; false leaves it to libharu as it writes the file. The bytes are the same either way.
    bool deflate_finished_pages = true;
};

// Lays the body out on as many pages as it needs and returns the PDF file's bytes. Any error of libharu,
// running out of memory, and a page without room for the least of what must go on it (a line of text,
// one line of a table row) end it with an error.
Result<std::string> render_document(const DocumentSetup& setup, const std::vector<Flowable>& body);

// The bytes of a laid-out document, piece by piece: each call gives the next piece, an empty one at the
// end; a piece stays valid until the next call.
using PieceReader = std::function<std::string_view()>;
// The same document with its bytes handed to `write` piece by piece instead of returned in one string, so
// a large report is not held twice; the result is write's. Reading a piece that libharu cannot give ends
// the write with an exception, which leaves the function as its error.
Result<void> render_document(const DocumentSetup& setup, const std::vector<Flowable>& body,
                             const std::function<Result<void>(const PieceReader&)>& write);

// For tests: from now on in this thread, libharu's allocation number n (counted from 0) fails as a full
// memory would; a negative n fails none. pdf_allocations_left() is negative once it has failed (or when
// none is to fail).
void fail_pdf_allocation_after(long n);
long pdf_allocations_left();

}  // namespace sarvik::pdf
