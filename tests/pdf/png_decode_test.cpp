#include <gtest/gtest.h>

#include <array>
#include <string>

#include "pdf/png_decode.h"
#include "support/pdf_test_support.h"
#include "support/temp_dir.h"

namespace sarvik {
namespace {

using test::PngFormat;
using test::TempDir;

// The expected 8-bit RGBA pixel of a test picture at (x, y).
using Expected = std::array<unsigned, 4>;

struct FormatCase {
    const char* name;
    PngFormat format;
    std::function<unsigned(std::uint32_t, std::uint32_t, int)> sample;
    std::function<Expected(std::uint32_t, std::uint32_t)> expected;
};

unsigned level(std::uint32_t x, std::uint32_t y, int c) {
    return (x * 37 + y * 11 + static_cast<unsigned>(c) * 53) % 256;
}

std::vector<png_color> test_palette() {
    std::vector<png_color> p;
    for (int i = 0; i < 16; ++i) {
        p.push_back({static_cast<png_byte>(i * 16), static_cast<png_byte>(255 - i * 16),
                     static_cast<png_byte>(i * 5)});
    }
    return p;
}

PngFormat format_of(int color_type, int depth, bool interlaced = false, std::uint32_t w = 11,
                    std::uint32_t h = 9) {
    PngFormat s;
    s.width = w;
    s.height = h;
    s.color_type = color_type;
    s.bit_depth = depth;
    s.interlaced = interlaced;
    return s;
}

std::vector<FormatCase> format_cases() {
    std::vector<FormatCase> cases;
    auto rgba8 = [](auto x, auto y, int c) { return level(x, y, c); };
    auto rgba8_expect = [](auto x, auto y) {
        return Expected{level(x, y, 0), level(x, y, 1), level(x, y, 2), level(x, y, 3)};
    };
    auto rgb_expect = [](auto x, auto y) {
        return Expected{level(x, y, 0), level(x, y, 1), level(x, y, 2), 255};
    };
    // 16-bit samples of v * 257 scale back to exactly v.
    auto wide = [](auto x, auto y, int c) { return level(x, y, c) * 257; };
    auto gray_expect = [](auto x, auto y) {
        return Expected{level(x, y, 0), level(x, y, 0), level(x, y, 0), 255};
    };
    auto gray_alpha_expect = [](auto x, auto y) {
        return Expected{level(x, y, 0), level(x, y, 0), level(x, y, 0), level(x, y, 1)};
    };

    cases.push_back({"rgba8", format_of(PNG_COLOR_TYPE_RGBA, 8), rgba8, rgba8_expect});
    cases.push_back({"rgb8", format_of(PNG_COLOR_TYPE_RGB, 8), rgba8, rgb_expect});
    cases.push_back({"rgb16", format_of(PNG_COLOR_TYPE_RGB, 16), wide, rgb_expect});
    cases.push_back({"rgba16", format_of(PNG_COLOR_TYPE_RGBA, 16), wide, rgba8_expect});
    cases.push_back({"gray8", format_of(PNG_COLOR_TYPE_GRAY, 8), rgba8, gray_expect});
    cases.push_back({"gray16", format_of(PNG_COLOR_TYPE_GRAY, 16), wide, gray_expect});
    cases.push_back({"gray_alpha8", format_of(PNG_COLOR_TYPE_GRAY_ALPHA, 8), rgba8, gray_alpha_expect});
    cases.push_back({"gray_alpha16", format_of(PNG_COLOR_TYPE_GRAY_ALPHA, 16), wide, gray_alpha_expect});
    cases.push_back({"gray1", format_of(PNG_COLOR_TYPE_GRAY, 1),
                     [](auto x, auto y, int) { return (x + y) % 2; },
                     [](auto x, auto y) {
                         unsigned v = (x + y) % 2 ? 255u : 0u;
                         return Expected{v, v, v, 255};
                     }});
    cases.push_back({"rgba8_interlaced", format_of(PNG_COLOR_TYPE_RGBA, 8, true), rgba8, rgba8_expect});
    cases.push_back(
        {"gray_alpha16_interlaced", format_of(PNG_COLOR_TYPE_GRAY_ALPHA, 16, true), wide, gray_alpha_expect});
    cases.push_back({"rgb16_interlaced", format_of(PNG_COLOR_TYPE_RGB, 16, true, 17, 13), wide, rgb_expect});

    auto palette = test_palette();
    auto index = [](auto x, auto y, int) { return (x * 3 + y) % 16; };
    PngFormat pal = format_of(PNG_COLOR_TYPE_PALETTE, 4);
    pal.palette = palette;
    cases.push_back({"palette4", pal, index, [palette](auto x, auto y) {
                         const png_color& c = palette[(x * 3 + y) % 16];
                         return Expected{c.red, c.green, c.blue, 255};
                     }});
    PngFormat pal_alpha = format_of(PNG_COLOR_TYPE_PALETTE, 8, true);
    pal_alpha.palette = palette;
    pal_alpha.palette_alpha = {0, 128, 200};  // entries 3 and up stay opaque
    cases.push_back({"palette8_trns_interlaced", pal_alpha, index, [palette](auto x, auto y) {
                         unsigned i = (x * 3 + y) % 16;
                         const png_color& c = palette[i];
                         unsigned a = i == 0 ? 0 : i == 1 ? 128 : i == 2 ? 200 : 255;
                         return Expected{c.red, c.green, c.blue, a};
                     }});
    return cases;
}

TEST(PngDecode, EveryFormatBecomesTheSameRgbaPixels) {
    TempDir dir;
    for (const FormatCase& c : format_cases()) {
        SCOPED_TRACE(c.name);
        auto path = dir / (std::string(c.name) + ".png");
        test::write_png(path, c.format, c.sample);
        auto image = decode_png_file(path);
        ASSERT_TRUE(image.ok()) << image.error();
        ASSERT_EQ(image->width, c.format.width);
        ASSERT_EQ(image->height, c.format.height);
        ASSERT_EQ(image->pixels.size(), std::size_t{c.format.width} * c.format.height * 4);
        int wrong = 0;
        for (std::uint32_t y = 0; y < c.format.height; ++y) {
            for (std::uint32_t x = 0; x < c.format.width; ++x) {
                Expected e = c.expected(x, y);
                const std::uint8_t* p = &image->pixels[(std::size_t{y} * c.format.width + x) * 4];
                for (int k = 0; k < 4; ++k) {
                    if (p[k] != e[static_cast<std::size_t>(k)] && wrong++ < 5) {
                        ADD_FAILURE() << "pixel (" << x << ", " << y << ") channel " << k << ": " << int(p[k])
                                      << " instead of " << e[static_cast<std::size_t>(k)];
                    }
                }
            }
        }
    }
}

TEST(PngDecode, TransparencyIsReportedOnlyWhenSomePixelIsNotOpaque) {
    TempDir dir;
    test::write_solid_png(dir / "opaque.png", 3, 3, {10, 20, 30, 255});
    test::write_solid_png(dir / "clear.png", 3, 3, {10, 20, 30, 254});
    auto opaque = decode_png_file(dir / "opaque.png");
    auto clear = decode_png_file(dir / "clear.png");
    ASSERT_TRUE(opaque.ok() && clear.ok());
    EXPECT_FALSE(opaque->has_transparency());
    EXPECT_TRUE(clear->has_transparency());
}

TEST(PngDecode, DamagedOrForeignFilesFailWithTheirReason) {
    TempDir dir;
    test::write_png(dir / "good.png", format_of(PNG_COLOR_TYPE_RGBA, 8, false, 40, 40),
                    [](auto x, auto y, int c) { return level(x, y, c); });
    std::string good = test::read_file(dir / "good.png");

    std::string truncated = good.substr(0, good.size() / 2);
    std::string bad_crc = good;
    bad_crc[good.find("IDAT") + 10] ^= 0x5A;  // inside the compressed data, so the chunk's CRC fails
    std::string bad_header = good;
    bad_header[19] = 0;  // width 0 in IHDR (its CRC fails as well)

    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    for (const Case& c :
         {Case{"truncated", truncated, "unreadable PNG file"}, Case{"crc", bad_crc, "unreadable PNG file"},
          Case{"header", bad_header, "unreadable PNG file"},
          Case{"text", "just some text, not a picture", "not a PNG file"},
          Case{"empty", "", "not a PNG file"}}) {
        SCOPED_TRACE(c.name);
        auto path = dir / (std::string(c.name) + ".png");
        test::write_file(path, c.bytes);
        auto image = decode_png_file(path);
        ASSERT_FALSE(image.ok());
        EXPECT_NE(image.error().find(c.message), std::string::npos) << image.error();
        EXPECT_NE(image.error().find(path.string()), std::string::npos) << image.error();
    }

    auto missing = decode_png_file(dir / "missing.png");
    ASSERT_FALSE(missing.ok());
    EXPECT_NE(missing.error().find("cannot open"), std::string::npos) << missing.error();
}

TEST(PngDecode, OversizedPicturesAreRefused) {
    TempDir dir;
    // A 1 x (limit + 1) gray picture is small on disk but over the side limit.
    PngFormat tall = format_of(PNG_COLOR_TYPE_GRAY, 1, false, 1, kMaxPngSide + 1);
    test::write_png(dir / "tall.png", tall, [](auto, auto, int) { return 0u; });
    auto image = decode_png_file(dir / "tall.png");
    ASSERT_FALSE(image.ok());
    EXPECT_NE(image.error().find("unreadable PNG file"), std::string::npos) << image.error();
}

}  // namespace
}  // namespace sarvik
