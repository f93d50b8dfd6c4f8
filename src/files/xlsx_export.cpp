#include "files/xlsx_export.h"

#include "files/atomic_write.h"

#if SARVIK_HAS_XLSX

#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <system_error>
#include <tuple>
#include <utility>

#include "model/gauge.h"
#include "model/number_format.h"

#endif

namespace sarvik {

#if SARVIK_HAS_XLSX

namespace {

namespace fs = std::filesystem;

// The report's colours.
constexpr lxw_color_t kHeadingBlue = 0x1F538D;
constexpr lxw_color_t kGroupGrey = 0xD5DBDB;
constexpr lxw_color_t kTotalsGrey = 0xD3D3D3;
constexpr lxw_color_t kGridGrey = 0x808080;

// The columns whose cells are figures: #, area, thickness, net and gross weight.
constexpr std::array<bool, 8> kFigureColumn = {true, false, false, true, false, true, true, true};

enum class Kind : std::uint8_t { Heading, Group, Item, Totals };

// The decimals of `text` when it is a plain decimal number ("12", "-0.375"), that number in `value`;
// -1 otherwise. A negative zero stays text: a spreadsheet shows it without its sign.
int plain_decimals(std::string_view text, double& value) {
    std::size_t i = text.empty() || text[0] != '-' ? 0 : 1;
    std::size_t digits = 0;
    bool point = false;
    int decimals = 0;
    for (; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9') {
            ++digits;
            decimals += point ? 1 : 0;
        } else if (text[i] == '.' && !point && digits > 0) {
            point = true;
        } else {
            return -1;
        }
    }
    if (digits == 0 || (point && decimals == 0)) {
        return -1;
    }
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || (value == 0 && text[0] == '-')) {
        return -1;
    }
    return decimals;
}

// Characters a cell's text takes: UTF-8 code points.
double text_width(std::string_view text) {
    return static_cast<double>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The workbook's formats, one per row kind, number of decimals (-1: text) and boldness, made when first
// used.
class Formats {
public:
    explicit Formats(lxw_workbook* book) : book_(book) {}

    lxw_format* get(Kind kind, int decimals, bool bold) {
        auto key = std::make_tuple(kind, decimals, bold);
        auto found = made_.find(key);
        if (found != made_.end()) {
            return found->second;
        }
        lxw_format* f = workbook_add_format(book_);
        format_set_border(f, LXW_BORDER_THIN);
        format_set_border_color(f, kGridGrey);
        format_set_align(f, LXW_ALIGN_CENTER);
        format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
        if (decimals >= 0) {
            std::string pattern =
                decimals == 0 ? "0" : "0." + std::string(static_cast<std::size_t>(decimals), '0');
            format_set_num_format(f, pattern.c_str());
        }
        if (bold) {
            format_set_bold(f);
        }
        switch (kind) {
            case Kind::Heading:
                format_set_pattern(f, LXW_PATTERN_SOLID);
                format_set_bg_color(f, kHeadingBlue);
                format_set_font_color(f, LXW_COLOR_WHITE);
                format_set_bold(f);
                break;
            case Kind::Group:
                format_set_pattern(f, LXW_PATTERN_SOLID);
                format_set_bg_color(f, kGroupGrey);
                break;
            case Kind::Totals:
                format_set_pattern(f, LXW_PATTERN_SOLID);
                format_set_bg_color(f, kTotalsGrey);
                format_set_top(f, LXW_BORDER_MEDIUM);
                format_set_top_color(f, LXW_COLOR_BLACK);
                format_set_bold(f);
                break;
            case Kind::Item:
                break;
        }
        made_.emplace(key, f);
        return f;
    }

private:
    lxw_workbook* book_;
    std::map<std::tuple<Kind, int, bool>, lxw_format*> made_;
};

fs::path temporary_folder() {
    std::error_code ec;
    fs::path dir = fs::temp_directory_path(ec);
    return ec ? fs::path(".") : dir;
}

// A temporary file name in `dir`, unique in this process and between processes.
fs::path temporary_path(const fs::path& dir) {
    static std::atomic<unsigned> counter{0};
    auto stamp = std::to_string(std::chrono::steady_clock::now().time_since_epoch().count());
    return dir / ("sarvik-" + stamp + "-" + std::to_string(counter++) + ".xlsx");
}

std::string error_text(lxw_error e) {
    return lxw_strerror(e);
}

}  // namespace

bool xlsx_available() {
    return true;
}

Result<std::string> xlsx_bytes(const std::vector<TableRow>& rows, std::string_view dims_heading) {
    // The workbook is written to a temporary file, read back and then replaced atomically like every
    // other output. Its own working files go to the same folder: the C library's default (tmpfile) can
    // fail on Windows.
    const fs::path dir = temporary_folder();
    const fs::path tmp = temporary_path(dir);
    std::string work_dir = dir.string();
    lxw_workbook_options options{};
    options.tmpdir = work_dir.data();
    lxw_workbook* book = workbook_new_opt(tmp.string().c_str(), &options);
    if (book == nullptr) {
        return make_error("cannot create the workbook");
    }
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Takeoff");
    Formats formats(book);
    std::array<double, 8> widths{};
    lxw_error failed = LXW_NO_ERROR;

    auto put = [&](lxw_row_t r, lxw_col_t c, std::string_view text, Kind kind, bool bold) {
        double value = 0;
        int decimals = kFigureColumn[c] && kind != Kind::Heading ? plain_decimals(text, value) : -1;
        lxw_error e;
        if (decimals >= 0) {
            e = worksheet_write_number(sheet, r, c, value, formats.get(kind, decimals, bold));
        } else if (text.empty()) {
            e = worksheet_write_blank(sheet, r, c, formats.get(kind, -1, bold));
        } else {
            e = worksheet_write_string(sheet, r, c, std::string(text).c_str(), formats.get(kind, -1, bold));
        }
        if (e != LXW_NO_ERROR && failed == LXW_NO_ERROR) {
            failed = e;
        }
        // Bold text is a little wider.
        widths[c] = std::max(widths[c], text_width(text) * (bold || kind == Kind::Heading ? 1.1 : 1.0));
    };

    for (lxw_col_t c = 0; c < 8; ++c) {
        std::string_view heading =
            c == kDimensionsColumn && !dims_heading.empty() ? dims_heading : TABLE_HEADINGS[c];
        put(0, c, heading, Kind::Heading, true);
    }
    lxw_row_t r = 1;
    for (const TableRow& row : rows) {
        for (lxw_col_t c = 0; c < 8; ++c) {
            // The group's unit tag and the subtotals mark are bold, as in the report.
            put(r, c, row.cells[c], row.header ? Kind::Group : Kind::Item, row.header && (c == 1 || c == 2));
        }
        ++r;
    }
    Totals totals = count_totals(rows);
    const std::array<std::string, 8> totals_cells = {"",
                                                     "TOTALS",
                                                     "",
                                                     format_fixed(totals.area, kAreaDecimals),
                                                     "",
                                                     "",
                                                     format_fixed(totals.net, kWeightDecimals),
                                                     format_fixed(totals.gross, kWeightDecimals)};
    for (lxw_col_t c = 0; c < 8; ++c) {
        put(r, c, totals_cells[c], Kind::Totals, true);
    }

    worksheet_freeze_panes(sheet, 1, 0);
    // Printed as the report is: A4 across, the columns on one page wide, the heading on every page.
    worksheet_set_landscape(sheet);
    worksheet_set_paper(sheet, 9);
    worksheet_fit_to_pages(sheet, 1, 0);
    worksheet_repeat_rows(sheet, 0, 0);
    for (lxw_col_t c = 0; c < 8; ++c) {
        // Room for the text and a margin; Excel's widest column is 255 characters.
        worksheet_set_column(sheet, c, c, std::min(widths[c] + 2.5, 255.0), nullptr);
    }
    lxw_error closed = workbook_close(book);
    if (failed == LXW_NO_ERROR) {
        failed = closed;
    }
    std::string bytes;
    if (failed == LXW_NO_ERROR) {
        std::ifstream in(tmp, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        if (!in.good() && !in.eof()) {
            failed = LXW_ERROR_CREATING_TMPFILE;
        }
    }
    std::error_code ec;
    fs::remove(tmp, ec);
    if (failed != LXW_NO_ERROR) {
        return make_error("cannot write the workbook: " + error_text(failed));
    }
    return bytes;
}

#else

bool xlsx_available() {
    return false;
}

Result<std::string> xlsx_bytes(const std::vector<TableRow>&, std::string_view) {
    return make_error("this build cannot write .xlsx files");
}

#endif

Result<void> export_xlsx(const std::filesystem::path& path, const std::vector<TableRow>& rows,
                         std::string_view dims_heading) {
    auto bytes = xlsx_bytes(rows, dims_heading);
    if (!bytes) {
        return Error{bytes.error()};
    }
    return write_file_atomic(path, *bytes);
}

}  // namespace sarvik
