#include "pdf/png_decode.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

namespace sarvik {
namespace {

// State shared with libpng's callbacks. libpng reports errors by longjmp, so everything the decode
// touches after setjmp lives here, owned by the caller, and the setjmp frame holds only plain values.
struct DecodeState {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t offset = 0;
    char message[256] = {};
    RgbaImage* out = nullptr;
    std::vector<png_bytep>* rows = nullptr;
    // libpng's structures, destroyed here too when an allocation of ours throws part way through.
    png_structp png = nullptr;
    png_infop info = nullptr;

    DecodeState() = default;
    DecodeState(const DecodeState&) = delete;
    DecodeState& operator=(const DecodeState&) = delete;
    ~DecodeState() {
        if (png != nullptr) {
            png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
        }
    }
};

void on_error(png_structp png, png_const_charp msg) {
    auto* state = static_cast<DecodeState*>(png_get_error_ptr(png));
    // A longer message is cut at the buffer's end.
    (void)std::snprintf(state->message, sizeof state->message, "%s", msg != nullptr ? msg : "unknown error");
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

void on_read(png_structp png, png_bytep dest, png_size_t length) {
    auto* state = static_cast<DecodeState*>(png_get_io_ptr(png));
    if (state->size - state->offset < length) {
        png_error(png, "the file ends too early");
    }
    std::memcpy(dest, state->data + state->offset, length);
    state->offset += length;
}

// Returns false with state->message set when libpng failed.
bool run_decode(DecodeState* state) {
    state->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, state, on_error, on_warning);
    if (state->png == nullptr) {
        (void)std::snprintf(state->message, sizeof state->message, "out of memory");
        return false;
    }
    state->info = png_create_info_struct(state->png);
    if (state->info == nullptr) {
        (void)std::snprintf(state->message, sizeof state->message, "out of memory");
        return false;
    }
    png_structp png = state->png;
    png_infop info = state->info;
    // libpng reports its errors by a long jump back here; on_error has already taken the message.
    if (setjmp(png_jmpbuf(png))) {  // NOLINT(cert-err52-cpp): libpng's only way to report an error
        return false;
    }
    png_set_read_fn(png, state, on_read);
    png_set_user_limits(png, kMaxPngSide, kMaxPngSide);
    png_read_info(png, info);

    // Every colour type and depth is brought to 8-bit RGBA by libpng's own transforms.
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    png_uint_32 width = png_get_image_width(png, info);
    png_uint_32 height = png_get_image_height(png, info);
    if (png_get_rowbytes(png, info) != static_cast<png_size_t>(width) * 4) {
        png_error(png, "unexpected pixel layout after conversion");
    }
    state->out->width = width;
    state->out->height = height;
    state->out->pixels.assign(static_cast<std::size_t>(width) * height * 4, 0);
    state->rows->resize(height);
    for (png_uint_32 y = 0; y < height; ++y) {
        (*state->rows)[y] = state->out->pixels.data() + static_cast<std::size_t>(y) * width * 4;
    }
    png_read_image(png, state->rows->data());
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

bool RgbaImage::has_transparency() const {
    for (std::size_t i = 3; i < pixels.size(); i += 4) {
        if (pixels[i] != 0xFF) {
            return true;
        }
    }
    return false;
}

Result<RgbaImage> decode_png(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) {
        return make_error("not a PNG file");
    }
    RgbaImage image;
    std::vector<png_bytep> rows;
    DecodeState state;
    state.data = bytes.data();
    state.size = bytes.size();
    state.out = &image;
    state.rows = &rows;
    if (!run_decode(&state)) {
        return make_error(std::string("unreadable PNG file: ") + state.message);
    }
    return image;
}

Result<RgbaImage> decode_png_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return make_error("cannot open " + path.string());
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
        return make_error("cannot read " + path.string());
    }
    auto image = decode_png(bytes);
    if (!image) {
        return make_error(path.string() + ": " + image.error());
    }
    return image;
}

}  // namespace sarvik
