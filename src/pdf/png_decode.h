// PNG decoding for the report's pictures: any PNG (palette, gray, 16-bit, interlaced, with or without
// alpha) becomes 8-bit RGBA pixels, so the PDF writer receives one plain form whatever the file holds.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

#include "common/result.h"

namespace sarvik {

struct RgbaImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::vector<std::uint8_t> pixels;  // row-major, 4 bytes per pixel: red, green, blue, alpha

    // True when some pixel is not fully opaque, so the picture needs a soft mask.
    bool has_transparency() const;
};

// Pictures larger than this on either side are refused rather than decoded into gigabytes.
inline constexpr std::uint32_t kMaxPngSide = 8192;

Result<RgbaImage> decode_png(std::span<const std::uint8_t> bytes);
Result<RgbaImage> decode_png_file(const std::filesystem::path& path);

}  // namespace sarvik
