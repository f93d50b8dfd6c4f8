#include "pdf/renderer.h"

#include <hpdf_conf.h>
#include <hpdf_doc.h>
#include <hpdf_error.h>
#include <hpdf_gstate.h>
#include <hpdf_list.h>
#include <hpdf_mmgr.h>
#include <hpdf_objects.h>
#include <hpdf_pages.h>
#include <hpdf_streams.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <variant>
#include <vector>

#include "pdf/hpdf_calls.h"
#include "pdf/pdf_text.h"
#include "pdf/text_wrap.h"

namespace sarvik::pdf {
namespace {

std::string status_text(HPDF_STATUS error, HPDF_STATUS detail) {
    switch (error) {
        case HPDF_FAILD_TO_ALLOC_MEM:
            return "the memory ran out";
        case HPDF_FILE_IO_ERROR:
            return "the PDF could not be written";
        default:
            break;
    }
    char buf[96];
    (void)std::snprintf(buf, sizeof buf, "the PDF library failed (error 0x%04X, detail %u)",
                        static_cast<unsigned>(error), static_cast<unsigned>(detail));
    return buf;
}

// libharu's allocations, which a test can make fail in turn.
thread_local long t_allocations_left = -1;
// The memory state of the document being built in this thread.
thread_local AllocationState* t_allocations = nullptr;

void* HPDF_STDCALL allocate(HPDF_UINT size) {
    void* p = nullptr;
    if (t_allocations_left < 0 || t_allocations_left-- != 0) {
        p = std::malloc(size);
    }
    if (p == nullptr && t_allocations != nullptr) {
        p = t_allocations->from_reserve(size);
    }
    return p;
}

void HPDF_STDCALL release(void* p) {
    if (t_allocations == nullptr || !t_allocations->in_reserve(p)) {
        std::free(p);
    }
}

void HPDF_STDCALL on_hpdf_error(HPDF_STATUS error, HPDF_STATUS detail, void* user) {
    auto* first = static_cast<std::pair<HPDF_STATUS, HPDF_STATUS>*>(user);
    if (first->first == 0) {
        *first = {error, detail};
    }
}

// A finished page's content, deflated when the page is done rather than when the file is written, so a
// report of many pages holds each page's drawing in the few bytes it takes in the file. libharu writes a
// deflated stream as it deflates one itself: the same zlib call in the same pieces gives the same bytes.
struct PackedContent {
    std::vector<unsigned char> bytes;
    std::size_t read = 0;
};

HPDF_STATUS packed_read(HPDF_Stream stream, HPDF_BYTE* ptr, HPDF_UINT* size) {
    auto* packed = static_cast<PackedContent*>(stream->attr);
    const std::size_t n = std::min<std::size_t>(*size, packed->bytes.size() - packed->read);
    std::memcpy(ptr, packed->bytes.data() + packed->read, n);
    packed->read += n;
    const bool short_read = n < *size;
    *size = static_cast<HPDF_UINT>(n);
    return short_read ? HPDF_STREAM_EOF : HPDF_OK;
}

HPDF_STATUS packed_seek(HPDF_Stream stream, HPDF_INT pos, HPDF_WhenceMode mode) {
    auto* packed = static_cast<PackedContent*>(stream->attr);
    if (mode != HPDF_SEEK_SET || pos < 0 || static_cast<std::size_t>(pos) > packed->bytes.size()) {
        return HPDF_SetError(stream->error, HPDF_INVALID_OPERATION, 0);
    }
    packed->read = static_cast<std::size_t>(pos);
    return HPDF_OK;
}

HPDF_INT32 packed_tell(HPDF_Stream stream) {
    return static_cast<HPDF_INT32>(static_cast<PackedContent*>(stream->attr)->read);
}

HPDF_UINT32 packed_size(HPDF_Stream stream) {
    return static_cast<HPDF_UINT32>(static_cast<PackedContent*>(stream->attr)->bytes.size());
}

void packed_free(HPDF_Stream stream) {
    delete static_cast<PackedContent*>(stream->attr);
    stream->attr = nullptr;
}

// The filter entry libharu writes for a deflated stream, after the stream's other entries; the packed
// stream is written as it stands, so its dictionary says how it was deflated.
HPDF_STATUS write_deflate_filter(HPDF_Dict, HPDF_Stream stream) {
    return HPDF_Stream_WriteStr(stream, "/Filter [ /FlateDecode ]\012");
}

// The stream's bytes deflated as libharu deflates a stream it writes: read in pieces of its buffer size,
// deflated at its level without flushing, then finished. False when zlib fails or the stream cannot be
// read.
bool deflate_like_libharu(HPDF_Stream src, std::vector<unsigned char>& out) {
    z_stream z{};
    if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) {
        return false;
    }
    struct End {
        z_stream& z;
        ~End() { deflateEnd(&z); }
    } end{z};
    if (HPDF_Stream_Seek(src, 0, HPDF_SEEK_SET) != HPDF_OK) {
        return false;
    }
    std::array<unsigned char, HPDF_STREAM_BUF_SIZ> in{};
    std::array<unsigned char, std::size_t{4} * HPDF_STREAM_BUF_SIZ> buf{};
    auto run = [&](int flush) {
        do {
            z.next_out = buf.data();
            z.avail_out = static_cast<uInt>(buf.size());
            const int ret = deflate(&z, flush);
            if (ret != Z_OK && ret != Z_STREAM_END && ret != Z_BUF_ERROR) {
                return -1;
            }
            out.insert(out.end(), buf.data(), buf.data() + (buf.size() - z.avail_out));
            if (ret == Z_STREAM_END) {
                return 1;
            }
        } while (z.avail_in > 0 || (flush == Z_FINISH));
        return 0;
    };
    for (bool last = false; !last;) {
        HPDF_UINT size = HPDF_STREAM_BUF_SIZ;
        const HPDF_STATUS st = HPDF_Stream_Read(src, in.data(), &size);
        if (st != HPDF_OK && st != HPDF_STREAM_EOF) {
            return false;
        }
        last = st == HPDF_STREAM_EOF;
        if (size == 0) {
            break;
        }
        z.next_in = in.data();
        z.avail_in = size;
        if (run(Z_NO_FLUSH) < 0) {
            return false;
        }
    }
    return run(Z_FINISH) == 1;
}

}  // namespace

// The document's file as libharu's save makes it (HPDF_SaveToStream: the header, every object in the order of
// its number, the cross-reference table and the trailer), but written a stretch at a time into the caller's
// string, so the file is never held whole and its making can be followed and stopped between stretches.
class SavedFile {
public:
    explicit SavedFile(HPDF_Doc doc) : doc_(doc) {
        sink_.sig_bytes = HPDF_STREAM_SIG_BYTES;
        sink_.type = HPDF_STREAM_CALLBACK;
        sink_.mmgr = doc->mmgr;
        sink_.error = &doc->error;
        sink_.write_fn = append;
        sink_.attr = this;
    }
    SavedFile(const SavedFile&) = delete;
    SavedFile& operator=(const SavedFile&) = delete;

    // The file's objects, and how many of them are written.
    std::size_t objects() const { return doc_->xref->entries->count; }
    std::size_t written() const { return next_; }

    // Appends the file's next bytes to `out` until it holds `want` bytes or the file is complete (nothing is
    // appended once it is). False when libharu fails; std::bad_alloc when `out` cannot grow.
    bool write(std::string& out, std::size_t want) {
        out_ = &out;
        HPDF_STATUS st = HPDF_OK;
        if (part_ == Part::header) {
            st = header();
            part_ = st == HPDF_OK ? Part::objects : Part::header;
        }
        while (st == HPDF_OK && part_ == Part::objects && out.size() < want) {
            if (next_ >= objects()) {
                part_ = Part::table;
                break;
            }
            st = object(next_++);
        }
        if (st == HPDF_OK && part_ == Part::table && out.size() < want) {
            st = table();
            part_ = st == HPDF_OK ? Part::done : Part::table;
        }
        out_ = nullptr;
        if (out_of_memory_) {
            throw std::bad_alloc();
        }
        return st == HPDF_OK;
    }

private:
    enum class Part { header, objects, table, done };

    static HPDF_STATUS append(HPDF_Stream stream, const HPDF_BYTE* bytes, HPDF_UINT size) {
        auto* self = static_cast<SavedFile*>(stream->attr);
        try {
            self->out_->append(reinterpret_cast<const char*>(bytes), size);
        } catch (const std::bad_alloc&) {
            // Not thrown through libharu: it stops writing, and write() throws it again.
            self->out_of_memory_ = true;
            return HPDF_SetError(stream->error, HPDF_FAILD_TO_ALLOC_MEM, 0);
        }
        return HPDF_OK;
    }

    HPDF_STATUS text(const char* s) { return HPDF_Stream_WriteStr(&sink_, s); }

    // The version line and the binary comment line, and the trailer's entries that the save adds.
    HPDF_STATUS header() {
        HPDF_Xref xref = doc_->xref;
        if (doc_->encrypt_on || xref->prev != nullptr || xref->start_offset != 0) {
            return HPDF_SetError(&doc_->error, HPDF_INVALID_OPERATION, 0);  // not made by this renderer
        }
        const char head[] = {
            '%',    'P', 'D',    'F',    '-',    '1',    '.',    static_cast<char>('2' + doc_->pdf_version),
            '\012', '%', '\267', '\276', '\255', '\252', '\012', '\0'};
        HPDF_STATUS st = text(head);
        if (st == HPDF_OK) {
            st = HPDF_Dict_Add(doc_->trailer, "Root", doc_->catalog);
        }
        if (st == HPDF_OK) {
            st = HPDF_Dict_Add(doc_->trailer, "Info", doc_->info);
        }
        return st;
    }

    HPDF_STATUS object(std::size_t i) {
        auto* entry =
            static_cast<HPDF_XrefEntry>(HPDF_List_ItemAt(doc_->xref->entries, static_cast<HPDF_UINT>(i)));
        entry->byte_offset = sink_.size;
        char head[48];
        (void)std::snprintf(head, sizeof head, "%u %u obj\012", static_cast<unsigned>(i),
                            static_cast<unsigned>(entry->gen_no));
        HPDF_STATUS st = text(head);
        if (st == HPDF_OK) {
            st = HPDF_Obj_WriteValue(entry->obj, &sink_, nullptr);
        }
        return st == HPDF_OK ? text("\012endobj\012") : st;
    }

    // The cross-reference table (each object's offset, CR LF after each line) and the trailer.
    HPDF_STATUS table() {
        HPDF_Xref xref = doc_->xref;
        xref->addr = sink_.size;
        char line[48];
        (void)std::snprintf(line, sizeof line, "xref\012%u %u\012", static_cast<unsigned>(xref->start_offset),
                            static_cast<unsigned>(objects()));
        HPDF_STATUS st = text(line);
        for (std::size_t i = 0; st == HPDF_OK && i < objects(); ++i) {
            auto* entry =
                static_cast<HPDF_XrefEntry>(HPDF_List_ItemAt(xref->entries, static_cast<HPDF_UINT>(i)));
            (void)std::snprintf(line, sizeof line, "%010u %05u %c\015\012",
                                static_cast<unsigned>(entry->byte_offset),
                                static_cast<unsigned>(entry->gen_no), entry->entry_typ);
            st = text(line);
        }
        if (st == HPDF_OK) {
            st = HPDF_Dict_AddNumber(xref->trailer, "Size",
                                     static_cast<HPDF_INT32>(objects() + xref->start_offset));
        }
        if (st == HPDF_OK) {
            st = text("trailer\012");
        }
        if (st == HPDF_OK) {
            st = HPDF_Dict_Write(xref->trailer, &sink_, nullptr);
        }
        if (st == HPDF_OK) {
            (void)std::snprintf(line, sizeof line, "\012startxref\012%u\012%%%%EOF\012",
                                static_cast<unsigned>(xref->addr));
            st = text(line);
        }
        return st;
    }

    HPDF_Doc doc_;
    HPDF_Stream_Rec sink_{};
    std::string* out_ = nullptr;
    bool out_of_memory_ = false;
    Part part_ = Part::header;
    std::size_t next_ = 1;  // entry 0 is the head of the free list, not an object
};

void fail_pdf_allocation_after(long n) {
    t_allocations_left = n;
}

long pdf_allocations_left() {
    return t_allocations_left;
}

void* AllocationState::from_reserve(std::size_t size) {
    failed = true;
    constexpr std::size_t kAlign = alignof(std::max_align_t);
    std::size_t start = (used + kAlign - 1) / kAlign * kAlign;
    if (reserve == nullptr || start > kReserveBytes || size > kReserveBytes - start) {
        return nullptr;
    }
    used = start + size;
    return reserve + start;
}

bool AllocationState::in_reserve(const void* p) const {
    auto* b = static_cast<const unsigned char*>(p);
    return reserve != nullptr && std::greater_equal<>()(b, reserve) &&
           std::less<>()(b, reserve + kReserveBytes);
}

LibharuDocument::LibharuDocument(HPDF_Error_Handler on_error, void* user) : outer_(t_allocations) {
    state_.reserve = static_cast<unsigned char*>(std::malloc(AllocationState::kReserveBytes));
    if (state_.reserve == nullptr) {
        state_.failed = true;
        return;
    }
    t_allocations = &state_;
    doc_ = HPDF_NewEx(on_error, allocate, release, 0, user);
}

LibharuDocument::~LibharuDocument() {
    if (doc_ != nullptr) {
        HPDF_Free(doc_);
    }
    if (state_.reserve != nullptr) {
        t_allocations = outer_;
        std::free(state_.reserve);
    }
}

Renderer::Renderer(const DocumentSetup& setup)
    : setup_(setup), libharu_(on_hpdf_error, &first_error_), doc_(libharu_.doc()) {
    if (doc_ != nullptr) {
        HPDF_SetCompressionMode(doc_, HPDF_COMP_ALL);
        fonts_.emplace(doc_, setup_.unicode_fonts);
    }
}

Renderer::~Renderer() {
    // A page abandoned inside a saved drawing state (a failure in its decoration) gives back the states it
    // saved: libharu frees only a page's current one.
    if (page_ != nullptr) {
        auto* attr = static_cast<HPDF_PageAttr>(page_->attr);
        while (attr->gstate != nullptr && attr->gstate->prev != nullptr) {
            attr->gstate = HPDF_GState_Free(page_->mmgr, attr->gstate);
        }
    }
}

Result<void> Renderer::run(const std::vector<Flowable>& body) {
    if (doc_ == nullptr) {
        return make_error(status_text(HPDF_FAILD_TO_ALLOC_MEM, 0));
    }
    if (failed()) {
        return error();
    }
    for (const Flowable& f : body) {
        if (const auto* table = std::get_if<Table>(&f)) {
            table_rows_ += table->size();
        }
    }
    new_page();
    for (std::size_t i = 0; i < body.size() && !failed(); ++i) {
        std::visit([&](const auto& f) { place(f, body, i); }, body[i]);
    }
    // An error libharu noted without reporting it (a failed write into a page's stream) fails it too.
    if (!failed() && HPDF_GetError(doc_) != HPDF_OK) {
        first_error_ = {HPDF_GetError(doc_), HPDF_GetErrorDetail(doc_)};
    }
    if (failed()) {
        return error();
    }
    return save();
}

void Renderer::fail(std::string why) {
    if (layout_error_.empty()) {
        layout_error_ = std::move(why);
    }
}

void Renderer::fill_color(Color c) {
    if (failed()) {
        return;
    }
    hpdf::set_rgb_fill(page_, c.r, c.g, c.b);
    fill_ = c;
}

void Renderer::stroke_color(Color c) {
    if (failed()) {
        return;
    }
    hpdf::set_rgb_stroke(page_, c.r, c.g, c.b);
}

void Renderer::draw_picture(const Picture& p, double x, double y) {
    if (failed() || !p.image || p.image->width == 0 || p.image->height == 0) {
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
    if (failed()) {
        return;
    }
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
    while (i < end && !failed()) {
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
    if (HPDF_STATUS st = HPDF_Stream_WriteStr(attr->stream, op.c_str()); st != HPDF_OK && !failed()) {
        first_error_ = {st, 0};
    }
    text_font_ = nullptr;  // the font in force is no longer the one libharu last set
}

void Renderer::begin_text() {
    if (failed()) {
        return;
    }
    HPDF_Page_BeginText(page_);
    text_font_ = nullptr;
    text_size_ = 0;
}

void Renderer::end_text() {
    if (failed()) {
        return;
    }
    HPDF_Page_EndText(page_);
}

Error Renderer::error() const {
    if (libharu_.allocation_failed()) {
        return make_error(status_text(HPDF_FAILD_TO_ALLOC_MEM, 0));
    }
    if (first_error_.first == 0) {
        return make_error(layout_error_);
    }
    return make_error(status_text(first_error_.first, first_error_.second));
}

void Renderer::pack_page() {
    if (failed() || page_ == nullptr || !setup_.deflate_finished_pages) {
        return;
    }
    auto* attr = static_cast<HPDF_PageAttr>(page_->attr);
    HPDF_Dict contents = attr->contents;
    // Only a page whose drawing is closed (what libharu would add to it when it writes it) and whose
    // stream libharu would deflate.
    if (contents == nullptr || contents->stream == nullptr || contents->write_fn != nullptr ||
        contents->filter != HPDF_STREAM_FILTER_FLATE_DECODE || attr->gmode != HPDF_GMODE_PAGE_DESCRIPTION ||
        attr->gstate == nullptr || attr->gstate->prev != nullptr || HPDF_Stream_Size(contents->stream) == 0) {
        return;
    }
    // Deflated into a buffer kept from page to page, then copied at its exact size. (Not shrink_to_fit:
    // it gives up quietly when the memory runs out, which would hide the failure.)
    deflated_.clear();
    if (!deflate_like_libharu(contents->stream, deflated_)) {
        return;  // left to libharu, which deflates it when the file is written
    }
    auto packed = std::make_unique<PackedContent>();
    packed->bytes.assign(deflated_.begin(), deflated_.end());
    auto stream = static_cast<HPDF_Stream>(HPDF_GetMem(page_->mmgr, sizeof(HPDF_Stream_Rec)));
    if (stream == nullptr) {
        return;
    }
    std::memset(stream, 0, sizeof(HPDF_Stream_Rec));
    stream->sig_bytes = HPDF_STREAM_SIG_BYTES;
    stream->type = HPDF_STREAM_UNKNOWN;
    stream->mmgr = page_->mmgr;
    stream->error = page_->error;
    stream->read_fn = packed_read;
    stream->seek_fn = packed_seek;
    stream->tell_fn = packed_tell;
    stream->size_fn = packed_size;
    stream->free_fn = packed_free;
    stream->attr = packed.release();
    HPDF_Stream_Free(contents->stream);
    contents->stream = stream;
    contents->filter = HPDF_STREAM_FILTER_NONE;
    contents->write_fn = write_deflate_filter;
    // Nothing draws on a finished page: a stray call fails the document instead of writing anywhere.
    attr->stream = stream;
}

void Renderer::new_page() {
    if (failed()) {
        return;
    }
    pack_page();
    page_ = HPDF_AddPage(doc_);
    if (page_ == nullptr) {
        if (!failed()) {
            HPDF_STATUS st = HPDF_GetError(doc_);
            first_error_ = {st != HPDF_OK ? st : HPDF_FAILD_TO_ALLOC_MEM, HPDF_GetErrorDetail(doc_)};
        }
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

Result<void> Renderer::save() {
    if (failed()) {
        return error();
    }
    pack_page();
    fonts_->write_embedded();
    if (failed()) {
        return error();
    }
    if (setup_.save_in_memory) {
        if (HPDF_SaveToStream(doc_) != HPDF_OK || failed()) {
            return error();
        }
        return {};
    }
    file_ = std::make_unique<SavedFile>(doc_);
    return {};
}

bool Renderer::write_file(std::string& out, std::size_t want) {
    if (file_ == nullptr) {  // saved by libharu in memory: read from there
        const std::size_t at = out.size();
        out.resize(std::max(want, at));
        auto len = static_cast<HPDF_UINT32>(out.size() - at);
        const HPDF_STATUS st =
            len == 0 ? HPDF_OK
                     : HPDF_ReadFromStream(doc_, reinterpret_cast<HPDF_BYTE*>(out.data() + at), &len);
        out.resize(at + len);
        return (st == HPDF_OK || st == HPDF_STREAM_EOF) && !failed();
    }
    if (!file_->write(out, want) || failed()) {
        // A failure libharu noted without reporting it is the document's error.
        if (!failed()) {
            first_error_ = {HPDF_GetError(doc_) != HPDF_OK ? HPDF_GetError(doc_) : HPDF_INVALID_OPERATION,
                            HPDF_GetErrorDetail(doc_)};
        }
        return false;
    }
    progress_step(setup_.writing, file_->written(), file_->objects());
    return true;
}

Result<std::string_view> Renderer::next_piece(std::string& buffer) {
    buffer.clear();
    if (!write_file(buffer, kFilePiece)) {
        return error();
    }
    return std::string_view(buffer);
}

Result<std::string> Renderer::bytes() {
    // Made in pieces and joined at the end in a string of the file's size, so it is not grown (and copied)
    // as it fills.
    std::vector<std::string> pieces;
    std::size_t size = 0;
    for (;;) {
        std::string piece;
        if (!write_file(piece, kFilePiece)) {
            return error();
        }
        if (piece.empty()) {
            break;
        }
        size += piece.size();
        pieces.push_back(std::move(piece));
    }
    std::string out;
    out.reserve(size);
    for (std::string& piece : pieces) {
        out += piece;
        std::string().swap(piece);
    }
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
        if (failed()) {
            return;
        }
        if (p.style.leading > room() + kEpsilon) {
            fail("a line of text does not fit on a page below its header");
            return;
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
