// Helpers for the PDF and PNG tests: PNG fixtures written with libpng in any colour type, depth and
// interlacing, and the poppler and qpdf command-line readers run on a written report.
#pragma once

#include <png.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "pdf/png_decode.h"
#include "support/run_process.h"

namespace sarvik::test {

struct PngFormat {
    std::uint32_t width = 4;
    std::uint32_t height = 3;
    int color_type = PNG_COLOR_TYPE_RGBA;
    int bit_depth = 8;
    bool interlaced = false;
    // Palette images: the palette and, optionally, the alpha of its first entries.
    std::vector<png_color> palette;
    std::vector<png_byte> palette_alpha;
};

inline int channels_of(int color_type) {
    switch (color_type) {
        case PNG_COLOR_TYPE_GRAY:
        case PNG_COLOR_TYPE_PALETTE:
            return 1;
        case PNG_COLOR_TYPE_GRAY_ALPHA:
            return 2;
        case PNG_COLOR_TYPE_RGB:
            return 3;
        default:
            return 4;
    }
}

// Writes a PNG whose samples come from `sample(x, y, channel)` (values in the file's bit depth).
inline void write_png(const std::filesystem::path& path, const PngFormat& format,
                      const std::function<unsigned(std::uint32_t, std::uint32_t, int)>& sample) {
    // Rows are packed here, before libpng may jump out of this frame: sub-byte depths put several
    // samples in a byte, 16-bit ones are big-endian.
    int channels = channels_of(format.color_type);
    std::size_t row_bytes =
        (std::size_t{format.width} * static_cast<std::size_t>(channels * format.bit_depth) + 7) / 8;
    std::vector<std::vector<png_byte>> rows(format.height, std::vector<png_byte>(row_bytes, 0));
    for (std::uint32_t y = 0; y < format.height; ++y) {
        std::size_t bit = 0;
        for (std::uint32_t x = 0; x < format.width; ++x) {
            for (int c = 0; c < channels; ++c) {
                unsigned v = sample(x, y, c);
                if (format.bit_depth == 16) {
                    rows[y][bit / 8] = static_cast<png_byte>(v >> 8);
                    rows[y][bit / 8 + 1] = static_cast<png_byte>(v & 0xFF);
                } else if (format.bit_depth == 8) {
                    rows[y][bit / 8] = static_cast<png_byte>(v);
                } else {
                    int shift = 8 - format.bit_depth - static_cast<int>(bit % 8);
                    rows[y][bit / 8] = static_cast<png_byte>(rows[y][bit / 8] | (v << shift));
                }
                bit += static_cast<std::size_t>(format.bit_depth);
            }
        }
    }
    std::vector<png_bytep> ptrs;
    for (auto& r : rows) {
        ptrs.push_back(r.data());
    }

    FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        throw std::runtime_error("cannot create " + path.string());
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        throw std::runtime_error("libpng failed to write " + path.string());
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, format.width, format.height, format.bit_depth, format.color_type,
                 format.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!format.palette.empty()) {
        png_set_PLTE(png, info, format.palette.data(), static_cast<int>(format.palette.size()));
    }
    if (!format.palette_alpha.empty()) {
        png_set_tRNS(png, info, format.palette_alpha.data(), static_cast<int>(format.palette_alpha.size()),
                     nullptr);
    }
    png_write_info(png, info);
    png_write_image(png, ptrs.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

// A plain 8-bit RGBA picture of one colour.
inline void write_solid_png(const std::filesystem::path& path, std::uint32_t w, std::uint32_t h,
                            std::array<unsigned, 4> rgba) {
    PngFormat format;
    format.width = w;
    format.height = h;
    write_png(path, format,
              [&](std::uint32_t, std::uint32_t, int c) { return rgba[static_cast<std::size_t>(c)]; });
}

struct CommandOutput {
    int status = -1;
    std::string out;
};

// Runs a reader (argv[0] looked up along PATH, no shell) and returns its exit status and standard output;
// standard error is added after it or dropped (poppler warns there about things that do not change what
// it reads).
inline CommandOutput run_command(const std::vector<std::string>& argv, bool with_stderr = false) {
    ProcessResult r = run_tool(argv);
    return {r.status, with_stderr ? r.out + r.err : r.out};
}

inline std::string pdftotext_layout(const std::filesystem::path& pdf) {
    return run_command({"pdftotext", "-layout", pdf.string(), "-"}).out;
}

// The text of each page (pdftotext separates pages by form feeds).
inline std::vector<std::string> pages_of(const std::string& text) {
    std::vector<std::string> pages;
    std::string cur;
    for (char c : text) {
        if (c == '\f') {
            pages.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) {
        pages.push_back(cur);
    }
    return pages;
}

inline int count_of(const std::string& haystack, const std::string& needle) {
    int n = 0;
    for (std::size_t pos = haystack.find(needle); pos != std::string::npos;
         pos = haystack.find(needle, pos + needle.size())) {
        ++n;
    }
    return n;
}

// A value of pdfinfo's output, for example "Pages" or "Page size".
inline std::string pdfinfo_field(const std::filesystem::path& pdf, const std::string& field) {
    std::istringstream in(run_command({"pdfinfo", pdf.string()}).out);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(field + ":", 0) == 0) {
            std::size_t start = line.find_first_not_of(' ', field.size() + 1);
            return start == std::string::npos ? "" : line.substr(start);
        }
    }
    return "";
}

// The font lines of pdffonts, without its two heading lines.
inline std::vector<std::string> pdffonts_lines(const std::filesystem::path& pdf) {
    std::istringstream in(run_command({"pdffonts", pdf.string()}).out);
    std::vector<std::string> lines;
    std::string line;
    int n = 0;
    while (std::getline(in, line)) {
        if (n++ >= 2 && !line.empty()) {
            lines.push_back(line);
        }
    }
    return lines;
}

}  // namespace sarvik::test

namespace sarvik::test {

// One word of `pdftotext -bbox`, coordinates in points from the top-left corner of its page.
struct PdfWord {
    int page = 0;  // from 1
    double x0 = 0;
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;
    std::string text;
};

inline std::string unescape_xml(std::string s) {
    const std::pair<const char*, const char*> kEntities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}};
    for (auto [from, to] : kEntities) {
        std::string f(from);
        for (std::size_t pos = s.find(f); pos != std::string::npos; pos = s.find(f, pos + 1)) {
            s.replace(pos, f.size(), to);
        }
    }
    return s;
}

inline std::vector<PdfWord> pdf_words(const std::filesystem::path& pdf) {
    std::istringstream in(run_command({"pdftotext", "-bbox", pdf.string(), "-"}).out);
    std::vector<PdfWord> words;
    std::string line;
    int page = 0;
    auto attr = [](const std::string& l, const std::string& name) {
        std::size_t pos = l.find(name + "=\"");
        return pos == std::string::npos ? 0.0 : std::stod(l.substr(pos + name.size() + 2));
    };
    while (std::getline(in, line)) {
        if (line.find("<page ") != std::string::npos) {
            ++page;
            continue;
        }
        std::size_t open = line.find("<word ");
        if (open == std::string::npos) {
            continue;
        }
        std::size_t start = line.find('>', open) + 1;
        std::size_t end = line.find("</word>", start);
        words.push_back({page, attr(line, "xMin"), attr(line, "yMin"), attr(line, "xMax"), attr(line, "yMax"),
                         unescape_xml(line.substr(start, end - start))});
    }
    return words;
}

}  // namespace sarvik::test

namespace sarvik::test {

// The pixels of a PNG darker than mid-grey in every channel; -1 when it cannot be read.
inline int dark_pixels(const std::filesystem::path& png) {
    auto image = decode_png_file(png);
    if (!image.ok()) {
        return -1;
    }
    int n = 0;
    for (std::size_t i = 0; i < image->pixels.size(); i += 4) {
        n += image->pixels[i] < 128 && image->pixels[i + 1] < 128 && image->pixels[i + 2] < 128 ? 1 : 0;
    }
    return n;
}

// One stroked path of `mutool trace`: its page, line width and lowest point, in PDF points (y upwards).
struct PdfStroke {
    int page = 0;
    double width = 0;
    double lowest = 0;
};

inline std::vector<PdfStroke> pdf_strokes(const std::filesystem::path& pdf) {
    std::istringstream in(run_command({"mutool", "trace", pdf.string()}).out);
    std::vector<PdfStroke> strokes;
    std::string line;
    int page = 0;
    bool in_stroke = false;
    auto attr = [](const std::string& l, const std::string& name) {
        std::size_t pos = l.find(" " + name + "=\"");
        return pos == std::string::npos ? 0.0 : std::stod(l.substr(pos + name.size() + 3));
    };
    while (std::getline(in, line)) {
        if (line.find("<page ") != std::string::npos) {
            ++page;
        } else if (line.find("<stroke_path ") != std::string::npos) {
            strokes.push_back({page, attr(line, "linewidth"), 1e9});
            in_stroke = true;
        } else if (line.find("</stroke_path>") != std::string::npos) {
            in_stroke = false;
        } else if (in_stroke && (line.find("<moveto ") != std::string::npos ||
                                 line.find("<lineto ") != std::string::npos)) {
            strokes.back().lowest = std::min(strokes.back().lowest, attr(line, "y"));
        }
    }
    return strokes;
}

}  // namespace sarvik::test
