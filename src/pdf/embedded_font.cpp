/*
 * Loads a TrueType font, shapes text with it and writes it into the PDF once the glyphs drawn are
 * known. load() sets up the HarfBuzz objects over the file's bytes; shape() then returns glyphs
 * and notes their text, object() gives pages a dictionary to refer to, and use() flags the glyphs
 * drawn. write() comes last, since the widths, the font subset and the text map are all built from
 * those flags; it does nothing if object() was never called.
 */
#include "pdf/embedded_font.h"

#include <hb-ot.h>
#include <hb.h>
#include <hpdf_doc.h>
#include <hpdf_objects.h>
#include <hpdf_streams.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>

#include "pdf/font_subset.h"
#include "pdf/to_unicode.h"

namespace sarvik::pdf {
namespace {

std::int16_t be16s(const std::vector<std::uint8_t>& d, std::size_t at) {
    return static_cast<std::int16_t>((d[at] << 8) | d[at + 1]);
}

// A PDF name from the file name: letters, digits and hyphens only.
std::string font_name(const std::filesystem::path& path) {
    std::string out;
    for (char c : path.stem().string()) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-') {
            out += c;
        }
    }
    return out.empty() ? std::string("Font") : out;
}

}  // namespace

std::unique_ptr<EmbeddedFont> EmbeddedFont::load(const std::filesystem::path& path, int index) {
    std::error_code ec;
    if (path.empty() || !std::filesystem::is_regular_file(path, ec)) {
        return nullptr;
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
        return nullptr;
    }
    // Of a collection (msyh.ttc and the like) its first font, the regular face.
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "ttcf", 4) == 0) {
        bytes = first_font_of_collection(bytes);
    }
    std::unique_ptr<EmbeddedFont> f(new EmbeddedFont());
    f->data_ = std::move(bytes);
    f->index_ = index;
    f->name_ = font_name(path);
    // READONLY mode makes the blob point into data_ without copying, so data_ is filled first and
    // its storage must not change while the blob lives.
    f->blob_ =
        hb_blob_create(reinterpret_cast<const char*>(f->data_.data()), static_cast<unsigned>(f->data_.size()),
                       HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    f->face_ = hb_face_create(f->blob_, 0);
    f->font_ = hb_font_create(f->face_);
    // At least 1, because widths are divided by it; setting the scale to the same value makes
    // HarfBuzz report positions in font units.
    f->upem_ = std::max(1u, hb_face_get_upem(f->face_));
    hb_font_set_scale(f->font_, static_cast<int>(f->upem_), static_cast<int>(f->upem_));
    hb_blob_t* glyf = hb_face_reference_table(f->face_, HB_TAG('g', 'l', 'y', 'f'));
    hb_blob_t* head = hb_face_reference_table(f->face_, HB_TAG('h', 'e', 'a', 'd'));
    // An empty glyf table means there are no TrueType outlines to subset, and write() reads the
    // bounding box from head, which needs its full 54 bytes.
    bool outlines = hb_blob_get_length(glyf) > 0 && hb_blob_get_length(head) >= 54;
    hb_blob_destroy(glyf);
    hb_blob_destroy(head);
    unsigned glyphs = hb_face_get_glyph_count(f->face_);
    // Glyph ids are kept in 16 bits. Returning nullptr here lets the destructor release the
    // HarfBuzz objects made so far.
    if (!outlines || glyphs == 0 || glyphs > 65535) {
        return nullptr;
    }
    f->used_.assign(glyphs, 0);
    return f;
}

EmbeddedFont::~EmbeddedFont() {
    hb_font_destroy(font_);
    hb_face_destroy(face_);
    hb_blob_destroy(blob_);
}

bool EmbeddedFont::has_glyph(char32_t c) const {
    hb_codepoint_t gid = 0;
    // Glyph 0 is the missing-glyph box, so a mapping to it counts as not having the character.
    return hb_font_get_nominal_glyph(font_, c, &gid) != 0 && gid != 0;
}

double EmbeddedFont::glyph_width(std::uint16_t gid) const {
    // An advance of 1024 in a font of 2048 units per em gives 500.
    return hb_font_get_glyph_h_advance(font_, gid) * 1000.0 / upem_;
}

void EmbeddedFont::shape(std::u32string_view text, bool right_to_left, std::vector<ShapedGlyph>& out) {
    if (text.empty()) {
        return;
    }
    std::unique_ptr<hb_buffer_t, decltype(&hb_buffer_destroy)> owner(hb_buffer_create(), hb_buffer_destroy);
    hb_buffer_t* buf = owner.get();
    hb_buffer_add_utf32(buf, reinterpret_cast<const std::uint32_t*>(text.data()),
                        static_cast<int>(text.size()), 0, static_cast<int>(text.size()));
    // Set before the guess, which fills in only what is still unset, here script and language, and
    // so leaves the caller's direction alone.
    hb_buffer_set_direction(buf, right_to_left ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
    hb_buffer_guess_segment_properties(buf);
    hb_buffer_set_flags(buf, HB_BUFFER_FLAG_REMOVE_DEFAULT_IGNORABLES);
    hb_shape(font_, buf, nullptr, 0);
    unsigned n = 0;
    const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(buf, &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, nullptr);
    // Cluster starts in text order give each cluster's text; its first glyph carries it.
    std::vector<unsigned> starts;
    for (unsigned i = 0; i < n; ++i) {
        starts.push_back(info[i].cluster);
    }
    std::sort(starts.begin(), starts.end());
    starts.erase(std::unique(starts.begin(), starts.end()), starts.end());
    // A cluster value is an index into text, and its text runs to the next start: with starts 0
    // and 2 in a text of 4, cluster 0 covers characters 0 and 1, cluster 2 the rest. The starts
    // are sorted because right-to-left output lists clusters in descending order.
    auto cluster_text = [&](unsigned cluster) {
        auto it = std::upper_bound(starts.begin(), starts.end(), cluster);
        std::size_t end = it == starts.end() ? text.size() : *it;
        return std::u32string(text.substr(cluster, end - cluster));
    };
    for (unsigned i = 0; i < n; ++i) {
        auto gid = static_cast<std::uint16_t>(info[i].codepoint);
        bool first_of_cluster = i == 0 || info[i - 1].cluster != info[i].cluster;
        // The first text seen for a glyph stays; later uses of the same glyph for other text do
        // not change its entry.
        if (first_of_cluster && gid != 0 && !texts_.count(gid)) {
            texts_.emplace(gid, cluster_text(info[i].cluster));
        }
        out.push_back({gid, pos[i].x_advance * 1000.0 / upem_});
    }
}

HPDF_Dict EmbeddedFont::object(HPDF_Doc doc) {
    // The empty dictionary is registered at once so that pages can refer to it before write()
    // fills it in.
    if (object_ == nullptr) {
        object_ = HPDF_Dict_New(doc->mmgr);
        if (object_ != nullptr && HPDF_Xref_Add(doc->xref, object_) != HPDF_OK) {
            object_ = nullptr;  // the xref frees it on failure
        }
    }
    return object_;
}

void EmbeddedFont::use(std::uint16_t gid) {
    if (gid < used_.size()) {
        used_[gid] = 1;
    }
}

void EmbeddedFont::write(HPDF_Doc doc) {
    if (object_ == nullptr) {
        return;
    }
    HPDF_MMgr mmgr = doc->mmgr;
    HPDF_Xref xref = doc->xref;
    // A subset's name starts with six capital letters of its own.
    std::string base = "SVKAA";
    // The last letter comes from the index, so 0 gives A and 27 gives B.
    base += static_cast<char>('A' + index_ % 26);
    base += "+" + name_;
    double scale = 1000.0 / upem_;
    auto units = [&](double v) { return static_cast<HPDF_INT32>(std::lround(v * scale)); };

    HPDF_Dict cid = HPDF_Dict_New(mmgr);
    HPDF_Dict descriptor = HPDF_Dict_New(mmgr);
    HPDF_Dict program = HPDF_DictStream_New(mmgr, xref);
    HPDF_Dict cmap = HPDF_DictStream_New(mmgr, xref);
    // The two stream dictionaries are registered in the xref when created, so only the plain ones
    // are added here.
    if (cid == nullptr || descriptor == nullptr || program == nullptr || cmap == nullptr ||
        HPDF_Xref_Add(xref, cid) != HPDF_OK || HPDF_Xref_Add(xref, descriptor) != HPDF_OK) {
        return;  // the error handler has the reason
    }
    HPDF_Dict_AddName(object_, "Type", "Font");
    HPDF_Dict_AddName(object_, "Subtype", "Type0");
    HPDF_Dict_AddName(object_, "BaseFont", base.c_str());
    // Identity-H reads each 2-byte code as a CID, and the identity CIDToGIDMap below makes the CID
    // the glyph id, which is why the subset must keep glyph ids unchanged.
    HPDF_Dict_AddName(object_, "Encoding", "Identity-H");
    HPDF_Array descendants = HPDF_Array_New(mmgr);
    HPDF_Array_Add(descendants, cid);
    HPDF_Dict_Add(object_, "DescendantFonts", descendants);
    HPDF_Dict_Add(object_, "ToUnicode", cmap);

    HPDF_Dict_AddName(cid, "Type", "Font");
    HPDF_Dict_AddName(cid, "Subtype", "CIDFontType2");
    HPDF_Dict_AddName(cid, "BaseFont", base.c_str());
    HPDF_Dict info = HPDF_Dict_New(mmgr);
    HPDF_Dict_Add(info, "Registry", HPDF_String_New(mmgr, "Adobe", nullptr));
    HPDF_Dict_Add(info, "Ordering", HPDF_String_New(mmgr, "Identity", nullptr));
    HPDF_Dict_AddNumber(info, "Supplement", 0);
    HPDF_Dict_Add(cid, "CIDSystemInfo", info);
    HPDF_Dict_Add(cid, "FontDescriptor", descriptor);
    HPDF_Dict_AddName(cid, "CIDToGIDMap", "Identity");
    HPDF_Array widths = HPDF_Array_New(mmgr);
    // Each used glyph is written as its id followed by an array of one width, so glyphs 3 and 7
    // give 3 [w3] 7 [w7].
    for (std::size_t g = 0; g < used_.size(); ++g) {
        if (used_[g] != 0) {
            HPDF_Array_AddNumber(widths, static_cast<HPDF_INT32>(g));
            HPDF_Array one = HPDF_Array_New(mmgr);
            HPDF_Array_AddReal(one, static_cast<HPDF_REAL>(glyph_width(static_cast<std::uint16_t>(g))));
            HPDF_Array_Add(widths, one);
        }
    }
    HPDF_Dict_Add(cid, "W", widths);

    hb_position_t ascender = 0;
    hb_position_t descender = 0;
    hb_position_t cap = 0;
    hb_ot_metrics_get_position(font_, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, &ascender);
    hb_ot_metrics_get_position(font_, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, &descender);
    // A font without a cap height in its metrics gets the ascender in its place.
    if (!hb_ot_metrics_get_position(font_, HB_OT_METRICS_TAG_CAP_HEIGHT, &cap)) {
        cap = ascender;
    }
    // The table's blob is released even when the copy runs out of memory.
    const std::unique_ptr<hb_blob_t, decltype(&hb_blob_destroy)> head_blob(
        hb_face_reference_table(face_, HB_TAG('h', 'e', 'a', 'd')), &hb_blob_destroy);
    unsigned head_len = 0;
    const char* head_data = hb_blob_get_data(head_blob.get(), &head_len);
    const std::vector<std::uint8_t> head(head_data, head_data + head_len);
    HPDF_Dict_AddName(descriptor, "Type", "FontDescriptor");
    HPDF_Dict_AddName(descriptor, "FontName", base.c_str());
    HPDF_Dict_AddNumber(descriptor, "Flags", 4);  // symbolic: glyphs beyond the standard Latin set
    HPDF_Array bbox = HPDF_Array_New(mmgr);
    // Offsets in head of xMin, yMin, xMax and yMax, in the order FontBBox wants them.
    for (std::size_t at : {36u, 38u, 40u, 42u}) {
        HPDF_Array_AddNumber(bbox, head.size() >= 54 ? units(be16s(head, at)) : 0);
    }
    HPDF_Dict_Add(descriptor, "FontBBox", bbox);
    HPDF_Dict_AddNumber(descriptor, "ItalicAngle", 0);
    HPDF_Dict_AddNumber(descriptor, "Ascent", units(ascender));
    HPDF_Dict_AddNumber(descriptor, "Descent", units(descender));
    HPDF_Dict_AddNumber(descriptor, "CapHeight", units(cap));
    HPDF_Dict_AddNumber(descriptor, "StemV", 80);
    HPDF_Dict_Add(descriptor, "FontFile2", program);

    std::string subset = subset_truetype(data_, used_);
    program->filter = HPDF_STREAM_FILTER_FLATE_DECODE;
    // Length1 is the size of the font program before compression; the filter is applied when the
    // document is saved.
    HPDF_Dict_AddNumber(program, "Length1", static_cast<HPDF_INT32>(subset.size()));
    HPDF_Stream_Write(program->stream, reinterpret_cast<const HPDF_BYTE*>(subset.data()),
                      static_cast<HPDF_UINT>(subset.size()));

    std::map<std::uint16_t, std::u32string> drawn;
    // texts_ also holds glyphs that were shaped only for measuring; the map keeps just those
    // marked by use(), matching the subset.
    for (const auto& [gid, text] : texts_) {
        if (gid < used_.size() && used_[gid] != 0) {
            drawn.emplace(gid, text);
        }
    }
    std::string map_text = to_unicode_cmap(drawn);
    cmap->filter = HPDF_STREAM_FILTER_FLATE_DECODE;
    HPDF_Stream_Write(cmap->stream, reinterpret_cast<const HPDF_BYTE*>(map_text.data()),
                      static_cast<HPDF_UINT>(map_text.size()));
}

}  // namespace sarvik::pdf
