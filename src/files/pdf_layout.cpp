/*
 * Lays out paragraphs, pictures, spacers and tables from top to bottom over as many pages as they
 * need, and returns the finished PDF as a string. Text is first shaped into measured glyphs, then
 * wrapped into lines, then drawn; table rows go through the same steps cell by cell. One Renderer
 * holds the libharu document, the current page and the flow position, which each place overload
 * moves down. Coordinates are in points with y growing upwards, so moving down the page subtracts.
 * Library errors are collected by a callback and looked at between steps, and the used glyphs must
 * be completed before the document is saved.
 */
#include "files/pdf_layout.h"

#include <hpdf.h>
#include <hpdf_font.h>
#include <hpdf_fontdef.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <system_error>
#include <unordered_map>

#include "files/pdf_text.h"
#include "files/pdf_ttf.h"

namespace sarvik::pdf {
namespace {

// Slack, in points, for comparing sums of widths and heights, so that content which fits exactly
// is not pushed to the next line or page by rounding in the last digits.
constexpr double kEpsilon = 1e-6;

// ---------------------------------------------------------------------------------------------------------
// Fonts and glyphs

enum class Face : std::uint8_t { Regular, Bold, Unicode, UnicodeBold };

// Decides how draw_glyphs encodes a run: UTF-8 for these two faces, one byte per glyph for the
// standard ones.
bool is_unicode_face(Face f) {
    return f == Face::Unicode || f == Face::UnicodeBold;
}

// A glyph with line_feed set has code 0 and width 0: it only tells wrap where to end a line and is
// not drawn. The width does not depend on the font size, so glyphs can be shaped once and measured
// at any size.
struct Glyph {
    Face face;
    bool space;
    bool line_feed;
    char32_t code;  // the WinAnsi byte for the standard faces, the code point for the Unicode ones
    double width;   // in thousandths of the font size
};

// One line of a laid-out paragraph: glyphs [begin, end) of its glyph list, trailing spaces left out.
struct Line {
    std::size_t begin;
    std::size_t end;
    double width;  // at the paragraph's font size, in points
};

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

// Called by libharu for each error. Only the first is kept, because later calls tend to fail as a
// consequence of it and would hide the cause; a code of 0 means that none has been recorded.
void HPDF_STDCALL on_hpdf_error(HPDF_STATUS error, HPDF_STATUS detail, void* user) {
    auto* first = static_cast<std::pair<HPDF_STATUS, HPDF_STATUS>*>(user);
    if (first->first == 0) {
        *first = {error, detail};
    }
}

// The fonts of one document and the widths of their glyphs.
class FontBook {
public:
    // Widths of all 256 byte values are measured once here, so shaping text in the standard faces
    // is only a table lookup. If either font is missing the widths stay 0 and the built-in ascent
    // and descent stay in use.
    FontBook(HPDF_Doc doc, std::filesystem::path unicode_path)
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

    // Both Unicode faces share one font. It is null until loaded, but shape hands out a Unicode
    // face only after unicode_width has succeeded, so drawing such a glyph finds the font present.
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
    void shape(std::string_view text, bool bold, std::vector<Glyph>& out) {
        // Each character is tried in the standard font first, then in the Unicode font, and
        // becomes "?" when neither can set it. Glyphs are appended, so the runs of a paragraph can
        // be shaped one after another into the same list and wrapped as one text.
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
                // Only U+0020, and the control characters turned into it, count as a space. A
                // no-break space therefore belongs to the word around it and gives wrap no place
                // to break.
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

private:
    // The width of a character in the Unicode font, loading the font at its first use; nullopt when the
    // character cannot be set in it. libharu's UTF-8 encoder covers U+0080 to U+CFFF only.
    std::optional<double> unicode_width(char32_t c) {
        if (c >= 0xD000 || !load_unicode()) {
            return std::nullopt;
        }
        // Measured widths are kept per character, so repeated characters do not go through the
        // library again.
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

    // The outcome of the first attempt is final for the document: later calls only look at whether
    // unicode_ was set. A document without characters outside WinAnsi does not load the font.
    bool load_unicode() {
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
        // The file is read a second time, outside libharu, to learn which glyphs are built from
        // which parts; complete_subset needs that list at the end.
        std::ifstream in(unicode_path_, std::ios::binary);
        std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                        std::istreambuf_iterator<char>());
        components_ = glyph_components(bytes);
        return true;
    }

public:
    // libharu embeds only the glyphs that were used and the direct parts of composite ones; the parts of
    // parts would be missing (an accented Greek letter printed as its accent alone), so they are marked
    // here, before the font is written.
    void complete_subset() {
        // Does nothing when no Unicode font was loaded or it has no composite glyphs. Otherwise it
        // reaches into libharu's own font structures, which is why each step checks the pointer
        // and the font type before going on.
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
        // The flag table has one byte per glyph of the font and tells libharu which glyphs to
        // embed. It is changed in place, so it must already hold all the glyphs drawn, which is
        // true only once the last page is finished.
        mark_components(std::span<std::uint8_t>(tt->glyph_tbl.flgs, tt->num_glyphs), components_);
    }

private:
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

// A glyph 500 units wide at size 12 takes 500 * 12 / 1000 = 6 points.
double glyph_points(const Glyph& g, double size) {
    return g.width * size / 1000;
}

// Greedy word wrap: words are kept whole where they fit, spaces between words stay as typed, a line that
// wraps drops the spaces at the break, and a word wider than the line breaks between characters.
std::vector<Line> wrap(const std::vector<Glyph>& glyphs, double size, double max_width) {
    std::vector<Line> lines;
    std::size_t n = glyphs.size();
    std::size_t i = 0;
    Line cur{0, 0, 0};
    bool has_word = false;  // the current line holds a non-space glyph
    // Closes the current line and starts the next one at the given glyph. Glyphs between the old
    // end and the new beginning, such as the spaces at a break or a line feed, belong to no line.
    auto finish = [&](std::size_t next_begin) {
        lines.push_back(cur);
        cur = Line{next_begin, next_begin, 0};
        has_word = false;
    };
    while (i < n) {
        // Each line feed ends a line even when that line is empty, so "a", two line feeds and "b"
        // give three lines. One at the very end adds no extra line, since the empty rest is not
        // pushed below.
        if (glyphs[i].line_feed) {
            finish(i + 1);
            ++i;
            continue;
        }
        // One token: a run of spaces and the word after it.
        std::size_t space_end = i;
        double space_w = 0;
        while (space_end < n && glyphs[space_end].space) {
            space_w += glyph_points(glyphs[space_end], size);
            ++space_end;
        }
        std::size_t word_end = space_end;
        double word_w = 0;
        while (word_end < n && !glyphs[word_end].space && !glyphs[word_end].line_feed) {
            word_w += glyph_points(glyphs[word_end], size);
            ++word_end;
        }
        if (word_end == space_end) {
            // Spaces before a line feed or the end: kept only on an otherwise empty line.
            if (!has_word) {
                cur.end = space_end;
                cur.width += space_w;
            }
            i = space_end;
            continue;
        }
        // With a 60-point line, a 30-point word, a 5-point space and another 30-point word need
        // 65, so the second word starts a new line. On a line without a word yet there is nothing
        // to gain by breaking, and the word is placed or split where it stands.
        if (has_word && cur.width + space_w + word_w > max_width + kEpsilon) {
            finish(space_end);
            i = space_end;
            space_w = 0;
        }
        std::size_t word_begin = space_end;
        if (cur.width + space_w + word_w <= max_width + kEpsilon) {
            cur.end = word_end;
            cur.width += space_w + word_w;
            has_word = true;
            i = word_end;
            continue;
        }
        // The word alone is wider than the line: place what fits, character by character.
        cur.end = word_begin;
        cur.width += space_w;
        for (std::size_t k = word_begin; k < word_end; ++k) {
            double w = glyph_points(glyphs[k], size);
            // The first character goes onto the line even when it alone is too wide, so every line
            // makes progress. Five characters of 10 points in a width of 25 give lines of 2, 2 and
            // 1.
            if (cur.end > cur.begin && has_word && cur.width + w > max_width + kEpsilon) {
                finish(k);
            }
            cur.end = k + 1;
            cur.width += w;
            has_word = true;
        }
        i = word_end;
    }
    // The last line is still open here. It is also pushed when nothing has been, so that the test
    // for an empty paragraph below has a line to look at.
    if (cur.end > cur.begin || lines.empty()) {
        lines.push_back(cur);
    }
    // An empty paragraph has no line at all.
    if (lines.size() == 1 && lines[0].end == lines[0].begin) {
        lines.clear();
    }
    return lines;
}

// ---------------------------------------------------------------------------------------------------------
// Tables: resolved cell properties and laid-out rows

struct ResolvedRange {
    int c0, r0, c1, r1;
    bool contains(int c, int r) const { return c >= c0 && c <= c1 && r >= r0 && r <= r1; }
};

// Turns a range that may count from the end into plain, inclusive indices cut to the table. With 5
// columns, -1 becomes 4 and a last column of 9 also becomes 4. A range that misses the table
// altogether gives nullopt, and its command is then ignored.
std::optional<ResolvedRange> resolve(const CellRange& range, int cols, int rows) {
    auto norm = [](int v, int n) { return v < 0 ? n + v : v; };
    ResolvedRange r{norm(range.first_col, cols), norm(range.first_row, rows), norm(range.last_col, cols),
                    norm(range.last_row, rows)};
    r.c0 = std::max(r.c0, 0);
    r.r0 = std::max(r.r0, 0);
    r.c1 = std::min(r.c1, cols - 1);
    r.r1 = std::min(r.r1, rows - 1);
    if (r.c0 > r.c1 || r.r0 > r.r1) {
        return std::nullopt;
    }
    return r;
}

const CellRange& range_of(const TableCommand& cmd) {
    return std::visit([](const auto& c) -> const CellRange& { return c.cells; }, cmd);
}

// Separates the commands drawn by draw_lines from those read by layout_row. A new kind of line has
// to be added here and in the chain of cases in draw_lines, whose last branch takes whatever is
// left for a line above or below.
bool is_line_command(const TableCommand& cmd) {
    return std::holds_alternative<style::InnerGrid>(cmd) || std::holds_alternative<style::Box>(cmd) ||
           std::holds_alternative<style::LineAbove>(cmd) || std::holds_alternative<style::LineBelow>(cmd);
}

// The style commands of a table, indexed so that a row finds its own without scanning the others.
class TableStyleIndex {
public:
    // Commands for a single row are filed under that row, those for several rows in a general
    // list. Both hold positions in resolved_, which grow in the order the commands were given; the
    // lookups rely on that to restore the order. The table is kept by reference and must outlive
    // the index.
    TableStyleIndex(const Table& t, int cols, int rows) : table_(t) {
        for (std::size_t i = 0; i < t.commands.size(); ++i) {
            auto r = resolve(range_of(t.commands[i]), cols, rows);
            if (!r) {
                continue;
            }
            resolved_.push_back({i, *r});
            std::size_t k = resolved_.size() - 1;
            if (r->r0 == r->r1) {
                by_row_[r->r0].push_back(k);
            } else {
                general_.push_back(k);
            }
        }
    }

    struct Entry {
        std::size_t command;
        ResolvedRange range;
    };

    // Commands touching row r, in the order they were given.
    template <class F>
    void for_row(int r, F&& f) const {
        static const std::vector<std::size_t> kNone;
        auto it = by_row_.find(r);
        const std::vector<std::size_t>& own = it == by_row_.end() ? kNone : it->second;
        std::size_t a = 0;
        std::size_t b = 0;
        // Merges the two ascending lists. With general commands 0 and 3 and own commands 1 and 4,
        // the calls come as 0, 1, 3, 4. The order matters because a later command overrides an
        // earlier one for the same cell.
        while (a < general_.size() || b < own.size()) {
            std::size_t k;
            if (b >= own.size() || (a < general_.size() && general_[a] < own[b])) {
                k = general_[a++];
            } else {
                k = own[b++];
            }
            const Entry& e = resolved_[k];
            // Needed for the general list, whose entries may lie elsewhere in the table; the row's
            // own commands pass it anyway.
            if (r >= e.range.r0 && r <= e.range.r1) {
                f(table_.commands[e.command], e.range);
            }
        }
    }

    // Line commands touching any of the given rows, in the order they were given.
    template <class F>
    void for_lines(const std::vector<int>& row_list, F&& f) const {
        std::vector<std::size_t> ks;
        // Commands over several rows are taken without comparing their range to the rows, so the
        // callback must test each row itself, as draw_lines does.
        for (std::size_t k : general_) {
            ks.push_back(k);
        }
        for (int r : row_list) {
            auto it = by_row_.find(r);
            if (it != by_row_.end()) {
                ks.insert(ks.end(), it->second.begin(), it->second.end());
            }
        }
        // Sorting brings back the given order, so a later line is painted over an earlier one, and
        // removing repeats keeps a command from being drawn twice when a row is listed twice.
        std::sort(ks.begin(), ks.end());
        ks.erase(std::unique(ks.begin(), ks.end()), ks.end());
        for (std::size_t k : ks) {
            const Entry& e = resolved_[k];
            if (is_line_command(table_.commands[e.command])) {
                f(table_.commands[e.command], e.range);
            }
        }
    }

private:
    const Table& table_;
    std::vector<Entry> resolved_;
    std::vector<std::size_t> general_;
    std::unordered_map<int, std::vector<std::size_t>> by_row_;
};

// A cell measured and ready to draw, covering columns col0 to col1 inclusive. `lines` refers to
// `glyphs` by index, so the two must stay together when the cell is copied or split.
// content_height leaves out the vertical padding.
struct LaidCell {
    int col0 = 0;
    int col1 = 0;
    std::optional<Picture> picture;
    std::vector<Glyph> glyphs;
    std::vector<Line> lines;
    double font_size = 0;
    double leading = 0;
    Color color = kBlack;
    HAlign align = HAlign::Left;
    VAlign valign = VAlign::Top;
    std::optional<Color> background;
    double content_height = 0;
};

// `height` includes the padding above and below. `index` is the row number in the table and stays
// the same for both parts of a split row, so the style commands still find them.
struct LaidRow {
    int index = 0;
    std::vector<LaidCell> cells;
    double height = 0;
    bool keep_with_next = false;
};

// A row placed on the current page, for the lines drawn when the page's part of the table is done.
struct PlacedRow {
    int index;
    double top;
    double bottom;
    std::vector<std::pair<int, int>> spans;
};

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// The renderer: one document, its pages and the flow position

class Renderer {
public:
    // Keeps a reference to `setup`, which must outlive the renderer. The address of first_error_
    // is handed to libharu for the callback, one reason why the object must not be copied. If the
    // document cannot be created fonts_ stays empty, and run returns before using it.
    explicit Renderer(const DocumentSetup& setup) : setup_(setup) {
        doc_ = HPDF_New(on_hpdf_error, &first_error_);
        if (doc_ != nullptr) {
            HPDF_SetCompressionMode(doc_, HPDF_COMP_ALL);
            fonts_.emplace(doc_, setup_.unicode_font);
        }
    }
    ~Renderer() {
        if (doc_ != nullptr) {
            HPDF_Free(doc_);
        }
    }
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // The first page is started before any content, so an empty body still gives a document of one
    // page. Each flowable is passed with the body and its index, which lets a paragraph look at
    // what follows it.
    Result<std::string> run(const std::vector<Flowable>& body) {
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

    // Canvas operations
    int page_number() const { return page_number_; }
    const PageFormat& format() const { return setup_.page; }
    HPDF_Page page() const { return page_; }
    FontBook& fonts() { return *fonts_; }

    // Remembers the colour besides setting it, so that Canvas::text can hand the current colour to
    // draw_glyphs for stroked bold text.
    void fill_color(Color c) {
        HPDF_Page_SetRGBFill(page_, c.r, c.g, c.b);
        fill_ = c;
    }
    Color current_fill() const { return fill_; }
    void stroke_color(Color c) { HPDF_Page_SetRGBStroke(page_, c.r, c.g, c.b); }

    void draw_picture(const Picture& p, double x, double y) {
        if (!p.image || p.image->width == 0 || p.image->height == 0) {
            return;
        }
        HPDF_Image img = image_of(p.image);
        if (img == nullptr) {
            return;
        }
        double w = p.width;
        double h = p.height;
        // Scales by the tighter side and centres the result in the box: a 200 by 100 image in a
        // 100 by 100 box is scaled by 0.5 to 100 by 50 and moved up by 25. Here x and y are the
        // lower left corner of the box.
        if (p.keep_proportions) {
            double scale = std::min(p.width / p.image->width, p.height / p.image->height);
            w = p.image->width * scale;
            h = p.image->height * scale;
            x += (p.width - w) / 2;
            y += (p.height - h) / 2;
        }
        HPDF_Page_DrawImage(page_, img, x, y, w, h);
    }

    // Text of glyphs [begin, end) from (x, baseline); must run inside a text object.
    void draw_glyphs(const std::vector<Glyph>& glyphs, std::size_t begin, std::size_t end, double x,
                     double baseline, double size, Color color) {
        std::string bytes;
        std::size_t i = begin;
        // Each pass draws the longest run of glyphs with one face, since a font change needs a new
        // text call. The run's measured width then moves x to the start of the next run.
        while (i < end) {
            Face face = glyphs[i].face;
            bytes.clear();
            double w = 0;
            std::size_t j = i;
            for (; j < end && glyphs[j].face == face; ++j) {
                // A line feed has code 0, which would end the C string given to the library early.
                if (glyphs[j].line_feed) {
                    continue;
                }
                if (is_unicode_face(face)) {
                    append_utf8(bytes, glyphs[j].code);
                } else {
                    bytes += static_cast<char>(glyphs[j].code);
                }
                w += glyph_points(glyphs[j], size);
            }
            if (!bytes.empty()) {
                HPDF_Font font = fonts_->font(face);
                // The font is set only when it differs from the last one set in this text object,
                // so a line or row in one font sets it once.
                if (font != text_font_ || size != text_size_) {
                    HPDF_Page_SetFontAndSize(page_, font, size);
                    text_font_ = font;
                    text_size_ = size;
                }
                // The Unicode font has no bold face: bold runs in it are stroked as well as filled.
                bool stroke = face == Face::UnicodeBold;
                if (stroke) {
                    HPDF_Page_SetTextRenderingMode(page_, HPDF_FILL_THEN_STROKE);
                    HPDF_Page_SetLineWidth(page_, size * 0.04);
                    stroke_color(color);
                }
                HPDF_Page_TextOut(page_, x, baseline, bytes.c_str());
                if (stroke) {
                    HPDF_Page_SetTextRenderingMode(page_, HPDF_FILL);
                }
            }
            x += w;
            i = j;
        }
    }

    // Forgetting the last font makes the first run set it anew. The object may be on another page,
    // or follow a restored graphics state, where the earlier setting no longer holds.
    void begin_text() {
        HPDF_Page_BeginText(page_);
        text_font_ = nullptr;
        text_size_ = 0;
    }
    void end_text() { HPDF_Page_EndText(page_); }

    // Offset of the baseline below the top of a line box, so that the text sits in its middle.
    double baseline_offset(double size, double leading) const {
        // With ascent 718, descent -207, size 10 and leading 12, the baseline lies 6 + 2.555 =
        // 8.555 points below the top, which leaves 1.375 points free both above the ascent and
        // below the descent. The regular face's values are used for all faces, so mixed runs share
        // one baseline.
        return leading / 2 + (fonts_->ascent() + fonts_->descent()) / 2 * size / 1000;
    }

private:
    // Drawing calls ignore the status they return and leave it to this check, because the callback
    // has already recorded the error.
    bool failed() const { return first_error_.first != 0; }
    Error error() const { return make_error(status_text(first_error_.first, first_error_.second)); }

    double frame_top() const { return setup_.page.height - setup_.page.margin_top; }
    double frame_bottom() const { return setup_.page.margin_bottom; }
    double frame_left() const { return setup_.page.margin_left; }
    double frame_width() const {
        return setup_.page.width - setup_.page.margin_left - setup_.page.margin_right;
    }
    double frame_height() const { return frame_top() - frame_bottom(); }
    // Height left above the bottom margin. It can turn negative after content taller than the
    // frame, such as an oversized picture, and the comparisons then lead to a new page.
    double room() const { return y_ - frame_bottom(); }

    void new_page() {
        page_ = HPDF_AddPage(doc_);
        if (page_ == nullptr) {
            return;
        }
        // Counted before the decoration runs, so the decoration sees the number of the page it is
        // drawing on.
        ++page_number_;
        HPDF_Page_SetWidth(page_, setup_.page.width);
        HPDF_Page_SetHeight(page_, setup_.page.height);
        y_ = frame_top();
        at_top_ = true;
        fill_ = kBlack;
        if (setup_.decoration) {
            // Colours and line widths set by the decoration are undone by the restore. The
            // remembered fill colour lives outside the library's state, so it has to be reset by
            // hand.
            HPDF_Page_GSave(page_);
            Canvas canvas(*this);
            setup_.decoration(canvas);
            HPDF_Page_GRestore(page_);
            fill_ = kBlack;
        }
    }

    // Each picture goes into the file once, however often it is drawn; it is kept alive here so that its
    // address cannot be taken by another picture meanwhile.
    HPDF_Image image_of(const std::shared_ptr<const RgbaImage>& picture) {
        // A picture that failed to load is stored as well, with a null image, so it is not tried
        // again each time it is drawn.
        auto it = images_.find(picture.get());
        if (it != images_.end()) {
            return it->second.second;
        }
        const RgbaImage& image = *picture;
        // The pixels are four bytes each, red, green, blue and alpha. The library takes colour and
        // transparency separately, so colour goes into a three-byte image and alpha into a grey
        // one, which is made only when some transparency is present.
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
            HPDF_Image mask = HPDF_LoadRawImageFromMem(doc_, alpha.data(), image.width, image.height,
                                                       HPDF_CS_DEVICE_GRAY, 8);
            if (mask != nullptr) {
                HPDF_Image_AddSMask(img, mask);
            }
        }
        images_.emplace(picture.get(), std::make_pair(picture, img));
        return img;
    }

    Result<std::string> save() {
        // Must come before saving, because saving writes the fonts with whatever glyphs are marked
        // at that moment.
        fonts_->complete_subset();
        if (HPDF_SaveToStream(doc_) != HPDF_OK || failed()) {
            return error();
        }
        std::string out(HPDF_GetStreamSize(doc_), '\0');
        std::size_t done = 0;
        while (done < out.size()) {
            // `len` goes in as the space left and comes back as the number of bytes read. The loop
            // also ends when nothing more arrives, and the string is then cut to what was really
            // read.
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

    // --- flow ---------------------------------------------------------------------------------------

    // The least height with which a flowable can start on a page.
    double start_height(const Flowable& f) {
        // One line is enough for a paragraph to start, because its lines may be spread over pages;
        // the space before it is counted as if it did not open the page.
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
        // A table starts with its repeated heading and one row below it: with one heading row and
        // five rows in all, rows 0 and 1 are measured. If every row is a heading, the whole table
        // counts.
        int upto = std::min<int>(std::max(t.repeat_rows, 0) + 1, static_cast<int>(t.size()));
        for (int r = 0; r < upto; ++r) {
            h += layout_row(t, index, r).height;
        }
        return h;
    }

    void place(const Spacer& s, const std::vector<Flowable>&, std::size_t) {
        // Space is dropped at the top of a page. A spacer that would use up the rest of the page
        // starts a new one and is dropped as well, so its height is not carried over.
        if (at_top_) {
            return;
        }
        if (s.height >= room()) {
            new_page();
            return;
        }
        y_ -= s.height;
    }

    void place(const Picture& p, const std::vector<Flowable>&, std::size_t) {
        // A picture taller than the whole frame is drawn at the top of a page and runs past the
        // margin; another new page would not give it more room.
        if (p.height > room() + kEpsilon && !at_top_) {
            new_page();
        }
        draw_picture(p, frame_left(), y_ - p.height);
        y_ -= p.height;
        at_top_ = false;
    }

    void place(const Paragraph& p, const std::vector<Flowable>& body, std::size_t i) {
        std::vector<Glyph> glyphs;
        for (const TextRun& run : p.runs) {
            fonts_->shape(run.text, run.bold, glyphs);
        }
        std::vector<Line> lines = wrap(glyphs, p.style.font_size, frame_width());
        double before = at_top_ ? 0 : p.style.space_before;
        if (p.style.keep_with_next && !at_top_) {
            // The paragraph asks for all its lines, any spacers after it and the start of the
            // first flowable that is not a spacer. Three lines of 14 points, a spacer of 6 and a
            // next start of 20 need 68 points plus the space before.
            double need = before + static_cast<double>(lines.size()) * p.style.leading;
            for (std::size_t k = i + 1; k < body.size(); ++k) {
                need += start_height(body[k]);
                if (!std::holds_alternative<Spacer>(body[k])) {
                    break;
                }
            }
            // The move is made only if the group fits into an empty page. Otherwise it would be
            // torn apart there too, and the rest of this page would be left blank for nothing.
            if (need > room() + kEpsilon && need <= frame_height()) {
                new_page();
                before = 0;
            }
        }
        if (before > 0) {
            // Space before is used only together with at least one line below it; if both do not
            // fit, the page ends here and the space is dropped.
            if (before + p.style.leading > room() + kEpsilon) {
                new_page();
            } else {
                y_ -= before;
            }
        }
        HAlign align = p.style.align.value_or(HAlign::Left);
        Color color = p.style.color.value_or(kBlack);
        for (const Line& line : lines) {
            // Tested for each line, so a paragraph can continue over several pages. The at_top_
            // condition lets a line taller than the frame be drawn instead of starting pages
            // without end.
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
            // Every line has its own text object, because a page may end between two lines and an
            // open object cannot go on into the next page.
            begin_text();
            draw_glyphs(glyphs, line.begin, line.end, x,
                        y_ - baseline_offset(p.style.font_size, p.style.leading), p.style.font_size, color);
            end_text();
            y_ -= p.style.leading;
            at_top_ = false;
        }
        // Space after is cut at the bottom margin, so it does not by itself push the position
        // below the frame.
        y_ -= std::min(p.style.space_after, std::max(room(), 0.0));
    }

    // --- tables -------------------------------------------------------------------------------------

    LaidRow layout_row(const Table& t, const TableStyleIndex& index, int r) {
        int cols = static_cast<int>(t.col_widths.size());
        const std::vector<CellContent>* source = nullptr;
        if (t.row_source) {
            row_scratch_.clear();
            t.row_source(static_cast<std::size_t>(r), row_scratch_);
            source = &row_scratch_;
        } else {
            source = &t.rows[static_cast<std::size_t>(r)];
        }
        const std::vector<CellContent>& cells = *source;
        std::vector<Color> text_color(static_cast<std::size_t>(cols), kBlack);
        std::vector<HAlign> align(static_cast<std::size_t>(cols), HAlign::Left);
        std::vector<VAlign> valign(static_cast<std::size_t>(cols), VAlign::Top);
        std::vector<std::optional<Color>> background(static_cast<std::size_t>(cols));
        std::vector<int> span_end(static_cast<std::size_t>(cols));
        for (int c = 0; c < cols; ++c) {
            span_end[static_cast<std::size_t>(c)] = c;
        }
        bool keep_with_next = false;
        // Commands arrive in the order given and each simply overwrites the column's value, so the
        // last one wins. What a paragraph says about its own alignment or colour is applied later
        // and wins over all of them.
        index.for_row(r, [&](const TableCommand& cmd, const ResolvedRange& range) {
            for (int c = range.c0; c <= range.c1; ++c) {
                auto uc = static_cast<std::size_t>(c);
                if (const auto* bg = std::get_if<style::Background>(&cmd)) {
                    background[uc] = bg->color;
                } else if (const auto* tc = std::get_if<style::TextColor>(&cmd)) {
                    text_color[uc] = tc->color;
                } else if (const auto* al = std::get_if<style::Align>(&cmd)) {
                    align[uc] = al->align;
                } else if (const auto* va = std::get_if<style::VerticalAlign>(&cmd)) {
                    valign[uc] = va->align;
                }
            }
            if (std::holds_alternative<style::Span>(cmd)) {
                // A span joins columns within each row of its range; rows are not joined. If two
                // spans start at the same column, the wider one holds.
                span_end[static_cast<std::size_t>(range.c0)] =
                    std::max(span_end[static_cast<std::size_t>(range.c0)], range.c1);
            }
            keep_with_next = keep_with_next || std::holds_alternative<style::KeepWithNext>(cmd);
        });

        LaidRow row;
        row.index = r;
        row.keep_with_next = keep_with_next;
        double content = 0;
        for (int c = 0; c < cols;) {
            auto uc = static_cast<std::size_t>(c);
            LaidCell cell;
            cell.col0 = c;
            cell.col1 = span_end[uc];
            cell.color = text_color[uc];
            cell.align = align[uc];
            cell.valign = valign[uc];
            cell.background = background[uc];
            // The text width is that of all the joined columns less the padding at both ends:
            // columns of 40 and 60 with padding 3 leave 94.
            double width = -2 * t.padding_x;
            for (int k = cell.col0; k <= cell.col1; ++k) {
                width += t.col_widths[static_cast<std::size_t>(k)];
            }
            // A row may hold fewer cells than the table has columns. The missing ones are laid out
            // empty, so their background is still drawn.
            if (uc < cells.size()) {
                if (const auto* p = std::get_if<Paragraph>(&cells[uc])) {
                    for (const TextRun& run : p->runs) {
                        fonts_->shape(run.text, run.bold, cell.glyphs);
                    }
                    cell.font_size = p->style.font_size;
                    cell.leading = p->style.leading;
                    // The lower limit of 1 point covers columns narrower than their padding; the
                    // text then wraps after each character.
                    cell.lines = wrap(cell.glyphs, cell.font_size, std::max(width, 1.0));
                    cell.content_height = static_cast<double>(cell.lines.size()) * cell.leading;
                    if (p->style.align) {
                        cell.align = *p->style.align;
                    }
                    if (p->style.color) {
                        cell.color = *p->style.color;
                    }
                } else if (const auto* pic = std::get_if<Picture>(&cells[uc])) {
                    cell.picture = *pic;
                    cell.content_height = pic->height;
                }
            }
            content = std::max(content, cell.content_height);
            // Columns covered by a span are stepped over, so content and background given for them
            // are not used.
            c = cell.col1 + 1;
            row.cells.push_back(std::move(cell));
        }
        row.height = content + 2 * t.padding_y;
        return row;
    }

    // Cuts from `row` the part that fits in `height` and returns it; `row` keeps the rest.
    static LaidRow split_row(LaidRow& row, double height, double padding_y) {
        LaidRow head;
        head.index = row.index;
        double head_content = 0;
        double rest_content = 0;
        for (LaidCell& cell : row.cells) {
            LaidCell part = cell;
            if (!cell.lines.empty()) {
                // At least one line is taken even where none fits. With height 50, padding 3 and
                // leading 12, 44 / 12 gives 3 lines; of ten lines the head then takes 42 points
                // with its padding and the rest, seven lines, 90.
                auto fit = static_cast<std::size_t>(
                    std::max(1.0, std::floor((height - 2 * padding_y) / cell.leading + kEpsilon)));
                fit = std::min(fit, cell.lines.size());
                // Only the line list is divided. Both parts keep the full glyph list, so the
                // indices in their lines stay valid.
                part.lines.assign(cell.lines.begin(), cell.lines.begin() + static_cast<std::ptrdiff_t>(fit));
                cell.lines.erase(cell.lines.begin(), cell.lines.begin() + static_cast<std::ptrdiff_t>(fit));
                part.content_height = static_cast<double>(part.lines.size()) * cell.leading;
                cell.content_height = static_cast<double>(cell.lines.size()) * cell.leading;
            } else if (cell.picture) {
                // A picture stays whole in the first part.
                cell.picture.reset();
                cell.content_height = 0;
            }
            head_content = std::max(head_content, part.content_height);
            rest_content = std::max(rest_content, cell.content_height);
            head.cells.push_back(std::move(part));
        }
        // Each part gets full padding and the height of its own tallest cell, so vertical
        // alignment works within each part separately.
        head.height = head_content + 2 * padding_y;
        row.height = rest_content + 2 * padding_y;
        return head;
    }

    // Paints backgrounds first, then pictures, then text, because later drawing covers earlier.
    // Grid lines are left to draw_lines, after all the rows of the page, so that no background of
    // a neighbouring row covers them.
    void draw_row(const Table& t, const std::vector<double>& col_x, const LaidRow& row, double top) {
        double bottom = top - row.height;
        // Backgrounds, neighbouring cells of one colour as one rectangle.
        for (std::size_t i = 0; i < row.cells.size();) {
            const LaidCell& cell = row.cells[i];
            if (!cell.background) {
                ++i;
                continue;
            }
            std::size_t j = i + 1;
            while (j < row.cells.size() && row.cells[j].background == cell.background) {
                ++j;
            }
            double x0 = col_x[static_cast<std::size_t>(cell.col0)];
            // The cells of a row follow each other without gaps, so the rectangle runs from the
            // left edge of the first cell to the right edge of the last one with the same colour.
            double x1 = col_x[static_cast<std::size_t>(row.cells[j - 1].col1) + 1];
            fill_color(*cell.background);
            HPDF_Page_Rectangle(page_, x0, bottom, x1 - x0, row.height);
            HPDF_Page_Fill(page_);
            i = j;
        }
        auto content_top = [&](const LaidCell& cell) {
            // The height this cell leaves unused beside a taller neighbour: all of it goes above
            // the content for bottom alignment, half of it for middle.
            double free = row.height - 2 * t.padding_y - cell.content_height;
            double y = top - t.padding_y;
            if (cell.valign == VAlign::Middle) {
                y -= free / 2;
            } else if (cell.valign == VAlign::Bottom) {
                y -= free;
            }
            return y;
        };
        // For a cell from 100 to 200 with padding 4 and content 50 wide, the content starts at 104
        // on the left, 125 in the centre and 146 on the right.
        auto inner_x = [&](const LaidCell& cell, double width) {
            double x0 = col_x[static_cast<std::size_t>(cell.col0)] + t.padding_x;
            double x1 = col_x[static_cast<std::size_t>(cell.col1) + 1] - t.padding_x;
            if (cell.align == HAlign::Centre) {
                return (x0 + x1 - width) / 2;
            }
            if (cell.align == HAlign::Right) {
                return x1 - width;
            }
            return x0;
        };
        for (const LaidCell& cell : row.cells) {
            if (cell.picture) {
                draw_picture(*cell.picture, inner_x(cell, cell.picture->width),
                             content_top(cell) - cell.picture->height);
            }
        }
        // The text of all cells shares one text object, opened at the first cell that has lines,
        // so a row without text opens none. Pictures are drawn before it, as they cannot be placed
        // inside a text object.
        bool in_text = false;
        for (const LaidCell& cell : row.cells) {
            if (cell.lines.empty()) {
                continue;
            }
            if (!in_text) {
                begin_text();
                in_text = true;
            }
            fill_color(cell.color);
            double y = content_top(cell);
            for (const Line& line : cell.lines) {
                draw_glyphs(cell.glyphs, line.begin, line.end, inner_x(cell, line.width),
                            y - baseline_offset(cell.font_size, cell.leading), cell.font_size, cell.color);
                y -= cell.leading;
            }
        }
        if (in_text) {
            end_text();
        }
    }

    void stroke_line(double x0, double y0, double x1, double y1) {
        HPDF_Page_MoveTo(page_, x0, y0);
        HPDF_Page_LineTo(page_, x1, y1);
        HPDF_Page_Stroke(page_);
    }

    // Draws the grid, box and rules of the table's part on this page.
    void draw_lines(const TableStyleIndex& index, const std::vector<double>& col_x,
                    const std::vector<PlacedRow>& placed) {
        if (placed.empty()) {
            return;
        }
        std::vector<int> row_list;
        row_list.reserve(placed.size());
        for (const PlacedRow& p : placed) {
            row_list.push_back(p.index);
        }
        // Boundary b lies between columns b - 1 and b. A span from column 1 to 3 covers boundaries
        // 2 and 3, while 1 and 4 are its outer edges and keep their lines.
        auto covered = [](const PlacedRow& p, int boundary) {
            for (auto [c0, c1] : p.spans) {
                if (boundary > c0 && boundary <= c1) {
                    return true;
                }
            }
            return false;
        };
        index.for_lines(row_list, [&](const TableCommand& cmd, const ResolvedRange& range) {
            double x0 = col_x[static_cast<std::size_t>(range.c0)];
            double x1 = col_x[static_cast<std::size_t>(range.c1) + 1];
            auto set_pen = [&](double width, Color color) {
                HPDF_Page_SetLineWidth(page_, width);
                stroke_color(color);
            };
            if (const auto* g = std::get_if<style::InnerGrid>(&cmd)) {
                set_pen(g->width, g->color);
                // A horizontal line goes on top of each row in the range except the first one on
                // this page, so only inner boundaries are drawn. A row outside the range clears
                // `prev`, and the row after it counts as a first one again.
                const PlacedRow* prev = nullptr;
                for (const PlacedRow& p : placed) {
                    if (p.index < range.r0 || p.index > range.r1) {
                        prev = nullptr;
                        continue;
                    }
                    if (prev != nullptr) {
                        stroke_line(x0, p.top, x1, p.top);
                    }
                    prev = &p;
                }
                // Vertical lines, each drawn over the longest runs of rows in which no span covers it.
                for (int b = range.c0 + 1; b <= range.c1; ++b) {
                    double x = col_x[static_cast<std::size_t>(b)];
                    std::optional<double> run_top;
                    double run_bottom = 0;
                    for (const PlacedRow& p : placed) {
                        bool draw = p.index >= range.r0 && p.index <= range.r1 && !covered(p, b);
                        // The run is extended only when this row starts where the last one ended.
                        // Otherwise the run so far is added to the path, and a new one starts if
                        // this row needs the line.
                        if (draw && run_top && std::abs(run_bottom - p.top) < kEpsilon) {
                            run_bottom = p.bottom;
                            continue;
                        }
                        if (run_top) {
                            HPDF_Page_MoveTo(page_, x, *run_top);
                            HPDF_Page_LineTo(page_, x, run_bottom);
                            run_top.reset();
                        }
                        if (draw) {
                            run_top = p.top;
                            run_bottom = p.bottom;
                        }
                    }
                    if (run_top) {
                        HPDF_Page_MoveTo(page_, x, *run_top);
                        HPDF_Page_LineTo(page_, x, run_bottom);
                    }
                }
                HPDF_Page_Stroke(page_);
            } else if (const auto* box = std::get_if<style::Box>(&cmd)) {
                // The frame goes around the rows of the range that are on this page, from the top
                // of the first to the bottom of the last, so a table running over two pages has a
                // closed box on each.
                std::optional<double> top;
                double bottom = 0;
                for (const PlacedRow& p : placed) {
                    if (p.index >= range.r0 && p.index <= range.r1) {
                        if (!top) {
                            top = p.top;
                        }
                        bottom = p.bottom;
                    }
                }
                if (top) {
                    set_pen(box->width, box->color);
                    HPDF_Page_Rectangle(page_, x0, bottom, x1 - x0, *top - bottom);
                    HPDF_Page_Stroke(page_);
                }
            } else {
                // for_lines passes line commands only, so what reaches this branch is a line above
                // or below; std::get would throw for any other kind. The line is drawn for every
                // row of the range, not just at its edge.
                bool above = std::holds_alternative<style::LineAbove>(cmd);
                const auto& pen =
                    above ? std::get<style::LineAbove>(cmd).width : std::get<style::LineBelow>(cmd).width;
                const Color& color =
                    above ? std::get<style::LineAbove>(cmd).color : std::get<style::LineBelow>(cmd).color;
                set_pen(pen, color);
                for (const PlacedRow& p : placed) {
                    if (p.index >= range.r0 && p.index <= range.r1) {
                        double y = above ? p.top : p.bottom;
                        stroke_line(x0, y, x1, y);
                    }
                }
            }
        });
    }

    static std::vector<std::pair<int, int>> spans_of(const LaidRow& row) {
        std::vector<std::pair<int, int>> spans;
        for (const LaidCell& c : row.cells) {
            if (c.col1 > c.col0) {
                spans.emplace_back(c.col0, c.col1);
            }
        }
        return spans;
    }

    void place(const Table& t, const std::vector<Flowable>&, std::size_t) {
        int cols = static_cast<int>(t.col_widths.size());
        int nrows = static_cast<int>(t.size());
        if (cols == 0 || nrows == 0) {
            return;
        }
        TableStyleIndex index(t, cols, nrows);
        double total = 0;
        for (double w : t.col_widths) {
            total += w;
        }
        double x = frame_left();
        if (t.position == HAlign::Centre) {
            x += (frame_width() - total) / 2;
        } else if (t.position == HAlign::Right) {
            x += frame_width() - total;
        }
        // Holds one more entry than there are columns: column c runs from col_x[c] to col_x[c +
        // 1]. For widths 40 and 60 starting at 50 the entries are 50, 90 and 150.
        std::vector<double> col_x{x};
        for (double w : t.col_widths) {
            col_x.push_back(col_x.back() + w);
        }

        int repeat = std::clamp(t.repeat_rows, 0, nrows);
        std::vector<LaidRow> heading;
        double heading_h = 0;
        for (int r = 0; r < repeat; ++r) {
            // The heading rows are measured once and the same layout is drawn again on every page
            // the table reaches.
            heading.push_back(layout_row(t, index, r));
            heading_h += heading.back().height;
        }
        // The heading must not be left alone at the foot of a page.
        if (!at_top_ && repeat < nrows) {
            double first = layout_row(t, index, repeat).height;
            // Moves the table only when the heading and first row fit into an empty page; if they
            // do not, it starts here and the row is dealt with in the loop below.
            if (heading_h + first > room() + kEpsilon && heading_h + first <= frame_height()) {
                new_page();
            }
        }

        std::vector<PlacedRow> placed;
        // Draws a row at the flow position and records where it went. Every row must be placed
        // through here, or draw_lines would not know of it.
        auto put = [&](const LaidRow& row) {
            draw_row(t, col_x, row, y_);
            placed.push_back({row.index, y_, y_ - row.height, spans_of(row)});
            y_ -= row.height;
            at_top_ = false;
        };
        auto next_page = [&]() {
            // The lines belong to the page being left, so they are drawn before new_page replaces
            // it. The record is then cleared, and the repeated heading opens the new one.
            draw_lines(index, col_x, placed);
            placed.clear();
            new_page();
            for (const LaidRow& h : heading) {
                put(h);
            }
        };
        // A page holding nothing but the repeated heading cannot offer more room.
        bool fresh = at_top_;
        for (const LaidRow& h : heading) {
            put(h);
        }
        for (int r = repeat; r < nrows && !failed(); ++r) {
            LaidRow row = layout_row(t, index, r);
            double need = row.height;
            // Only the next row is looked at, so each marked row is tied to its direct successor.
            // If the pair cannot fit on a page below the heading, the wish is ignored and the row
            // is placed by its own height.
            if (row.keep_with_next && r + 1 < nrows) {
                double both = need + layout_row(t, index, r + 1).height;
                if (both <= frame_height() - heading_h + kEpsilon) {
                    need = both;
                }
            }
            // While `fresh` is set, no row of the body stands on this page yet, and breaking again
            // would only give another page with the same heading.
            if (need > room() + kEpsilon && !fresh) {
                next_page();
                fresh = true;
            }
            // Still too tall: the row does not fit on any page and is split between its lines.
            while (row.height > room() + kEpsilon) {
                // `row` keeps the lines not yet placed and is measured again by the loop, so a
                // very tall row can run over several pages.
                LaidRow head = split_row(row, room(), t.padding_y);
                put(head);
                next_page();
            }
            put(row);
            fresh = false;
        }
        // Draws the lines for the last page of the table; those of the earlier pages were drawn by
        // next_page.
        draw_lines(index, col_x, placed);
    }

    const DocumentSetup& setup_;
    std::pair<HPDF_STATUS, HPDF_STATUS> first_error_{0, 0};
    HPDF_Doc doc_ = nullptr;
    std::optional<FontBook> fonts_;
    HPDF_Page page_ = nullptr;
    int page_number_ = 0;
    double y_ = 0;
    bool at_top_ = true;
    HPDF_Font text_font_ = nullptr;
    double text_size_ = 0;
    Color fill_ = kBlack;
    // Keyed by the picture's address. The shared pointer beside each image keeps the picture alive
    // until the renderer is gone.
    std::unordered_map<const RgbaImage*, std::pair<std::shared_ptr<const RgbaImage>, HPDF_Image>> images_;
    std::vector<CellContent> row_scratch_;
};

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
    HPDF_Page_SetLineWidth(r_.page(), w);
}

void Canvas::line(double x0, double y0, double x1, double y1) {
    HPDF_Page_MoveTo(r_.page(), x0, y0);
    HPDF_Page_LineTo(r_.page(), x1, y1);
    HPDF_Page_Stroke(r_.page());
}

namespace {
// Shapes text that will not be wrapped. Line feeds, which only wrap knows how to use, are replaced
// by space glyphs.
std::vector<Glyph> single_line(FontBook& fonts, std::string_view text, FontWeight weight) {
    std::vector<Glyph> glyphs;
    fonts.shape(text, weight == FontWeight::Bold, glyphs);
    for (Glyph& g : glyphs) {
        if (g.line_feed) {
            g = Glyph{weight == FontWeight::Bold ? Face::Bold : Face::Regular, true, false, ' ', 0};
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

// Shapes the text just as text() does, so a decoration can measure a string before placing it.
double Canvas::text_width(std::string_view text, FontWeight weight, double size) {
    return width_of(single_line(r_.fonts(), text, weight), size);
}

void Canvas::text(double x, double baseline, std::string_view text, FontWeight weight, double size,
                  HAlign anchor) {
    std::vector<Glyph> glyphs = single_line(r_.fonts(), text, weight);
    double w = width_of(glyphs, size);
    // `x` is the left end, the middle or the right end of the text, depending on the anchor: a
    // text 40 points wide anchored right at 500 starts at 460.
    if (anchor == HAlign::Centre) {
        x -= w / 2;
    } else if (anchor == HAlign::Right) {
        x -= w;
    }
    r_.begin_text();
    // The colour last given to set_fill_color is passed on so that the outline of bold Unicode
    // text matches its fill.
    r_.draw_glyphs(glyphs, 0, glyphs.size(), x, baseline, size, r_.current_fill());
    r_.end_text();
}

void Canvas::picture(const Picture& picture, double x, double y) {
    r_.draw_picture(picture, x, y);
}

Result<std::string> render_document(const DocumentSetup& setup, const std::vector<Flowable>& body) {
    // The renderer lives only for this call. Its destructor frees the library's document on
    // success and on error alike; the returned string is a copy of the bytes and does not depend
    // on it.
    Renderer renderer(setup);
    return renderer.run(body);
}

}  // namespace sarvik::pdf
