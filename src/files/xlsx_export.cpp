#include "files/xlsx_export.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <map>
#include <system_error>
#include <tuple>
#include <utility>

#include "common/utf8_path.h"
#include "files/atomic_write.h"
#include "files/bounded_read.h"
#include "model/gauge.h"
#include "model/number_format.h"
#include "takeoff/row_record.h"

namespace sarvik {
namespace {

namespace fs = std::filesystem;

// The report's colours.
constexpr lxw_color_t kHeadingBlue = 0x1F538D;
constexpr lxw_color_t kGroupGrey = 0xD5DBDB;
constexpr lxw_color_t kTotalsGrey = 0xD3D3D3;
constexpr lxw_color_t kGridGrey = 0x808080;

constexpr lxw_col_t kColumns = 8;
// The columns whose cells are figures: #, area, thickness, net and gross weight.
constexpr std::array<bool, kColumns> kFigureColumn = {true, false, false, true, false, true, true, true};
// A spreadsheet keeps 15 significant digits of a number; a figure with more stays text, as shown.
constexpr int kMostDigits = 15;
// Excel's widest column, in characters.
constexpr double kWidestColumn = 255;

enum class Kind : std::uint8_t { Heading, Group, Item, Totals };

// The decimals of `text` when it is a plain decimal number a spreadsheet shows as written ("12",
// "-0.375"), and that number in `value`; -1 otherwise. A negative zero or a leading zero ("03") stays
// text: a spreadsheet shows the number without it.
int plain_decimals(std::string_view text, double& value) {
    std::size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
    if (text.size() > i + 1 && text[i] == '0' && text[i + 1] != '.') {
        return -1;
    }
    int digits = 0;
    int significant = 0;
    int decimals = 0;
    bool point = false;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            ++digits;
            significant += significant > 0 || c != '0' ? 1 : 0;
            decimals += point ? 1 : 0;
        } else if (c == '.' && !point && digits > 0) {
            point = true;
        } else {
            return -1;
        }
    }
    if (digits == 0 || (point && decimals == 0) || significant > kMostDigits) {
        return -1;
    }
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || (value == 0 && text[0] == '-')) {
        return -1;
    }
    return decimals;
}

// Characters a cell's text takes: its UTF-8 code points.
double text_width(std::string_view text) {
    return static_cast<double>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// The workbook's formats, one per row kind, number of decimals (-1: text) and boldness, made when first
// used.
class Formats {
public:
    explicit Formats(lxw_workbook* book) : book_(book) {}

    lxw_format* get(Kind kind, int decimals, bool bold, bool left) {
        const auto key = std::make_tuple(kind, decimals, bold, left);
        if (auto found = made_.find(key); found != made_.end()) {
            return found->second;
        }
        lxw_format* f = workbook_add_format(book_);
        format_set_border(f, LXW_BORDER_THIN);
        format_set_border_color(f, kGridGrey);
        format_set_align(f, left ? LXW_ALIGN_LEFT : LXW_ALIGN_CENTER);
        format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
        if (decimals >= 0) {
            const std::string pattern =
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
                break;
            case Kind::Item:
                break;
        }
        made_.emplace(key, f);
        return f;
    }

private:
    lxw_workbook* book_;
    std::map<std::tuple<Kind, int, bool, bool>, lxw_format*> made_;
};

// A folder of this process's own under the system's temporary folder, removed with what it holds when
// this goes: the library writes the workbook and its working files by name, so they go where no other
// user can have placed a file or a link.
class PrivateFolder {
public:
    static Result<PrivateFolder> make() {
        std::error_code ec;
        fs::path base = fs::temp_directory_path(ec);
        if (ec) {
            return make_error("no folder for temporary files: " + ec.message());
        }
        for (int attempt = 0; attempt < 8; ++attempt) {
            fs::path dir = base / ("sarvik-xlsx-" + make_row_id().substr(3));
            if (fs::create_directory(dir, ec)) {
                fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace, ec);
                return PrivateFolder(std::move(dir));
            }
            if (ec) {
                return make_error("cannot create a folder in " + utf8_from_path(base) + ": " + ec.message());
            }
        }
        return make_error("cannot create a folder in " + utf8_from_path(base));
    }
    PrivateFolder(PrivateFolder&& other) noexcept : path_(std::move(other.path_)) { other.path_.clear(); }
    PrivateFolder& operator=(PrivateFolder&&) = delete;
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;
    ~PrivateFolder() {
        if (!path_.empty()) {
            std::error_code ec;
            fs::remove_all(path_, ec);
        }
    }
    const fs::path& path() const { return path_; }

private:
    explicit PrivateFolder(fs::path path) : path_(std::move(path)) {}
    fs::path path_;
};

// Writes the sheet's cells; the first failure is kept, with the cell it happened in.
class SheetWriter {
public:
    SheetWriter(lxw_workbook* book, lxw_worksheet* sheet) : formats_(book), sheet_(sheet) {}

    void put(lxw_row_t r, lxw_col_t c, std::string_view text, Kind kind, bool bold, bool left = false) {
        double value = 0;
        const int decimals = kFigureColumn[c] && kind != Kind::Heading ? plain_decimals(text, value) : -1;
        lxw_format* format = formats_.get(kind, decimals, bold, left);
        lxw_error e;
        if (decimals >= 0) {
            e = worksheet_write_number(sheet_, r, c, value, format);
        } else if (text.empty()) {
            e = worksheet_write_blank(sheet_, r, c, format);
        } else {
            e = worksheet_write_string(sheet_, r, c, std::string(text).c_str(), format);
        }
        if (e != LXW_NO_ERROR && failed_.empty()) {
            failed_ =
                "row " + std::to_string(r + 1) + ", column " + std::to_string(c + 1) + ": " + lxw_strerror(e);
        }
        // Bold text is a little wider.
        widths_[c] = std::max(widths_[c], text_width(text) * (bold ? 1.1 : 1.0));
    }

    void finish() {
        worksheet_freeze_panes(sheet_, 1, 0);
        // Printed as the report is: A4 across, the columns on one page wide, the heading on every page.
        worksheet_set_landscape(sheet_);
        worksheet_set_paper(sheet_, 9);
        worksheet_fit_to_pages(sheet_, 1, 0);
        worksheet_repeat_rows(sheet_, 0, 0);
        for (lxw_col_t c = 0; c < kColumns; ++c) {
            // Room for the text and the cell's margins.
            worksheet_set_column(sheet_, c, c, std::min(widths_[c] + 2.5, kWidestColumn), nullptr);
        }
    }

    const std::string& failed() const { return failed_; }

private:
    Formats formats_;
    lxw_worksheet* sheet_;
    std::array<double, kColumns> widths_{};
    std::string failed_;
};

// A workbook not yet closed is freed, with every cell it holds, when the writing of its rows is stopped.
struct OpenBook {
    explicit OpenBook(lxw_workbook* b) : book(b) {}
    lxw_workbook* book;
    ~OpenBook() {
        if (book != nullptr) {
            lxw_workbook_free(book);
        }
    }
    OpenBook(const OpenBook&) = delete;
    OpenBook& operator=(const OpenBook&) = delete;
};

// Rows put on the sheet between two reports.
constexpr std::size_t kRowsPerReport = 1024;

}  // namespace

Result<std::string> xlsx_bytes(std::size_t count, const XlsxRowAt& row_at, std::string_view dims_heading,
                               Progress* progress) {
    auto folder = PrivateFolder::make();
    if (!folder) {
        return Error{folder.error()};
    }
    const fs::path book_path = folder->path() / "book.xlsx";
    std::string work_dir = utf8_from_path(folder->path());
    lxw_workbook_options options{};
    options.tmpdir = work_dir.data();
    // Each row goes to the sheet's working file as soon as the next begins, in order, instead of every cell
    // being held until the end: a large table's workbook takes little memory, and the sheet is written
    // while its rows are given. Its texts are then held in their cells instead of a table of shared
    // texts, which readers show alike.
    options.constant_memory = LXW_TRUE;
    OpenBook open{workbook_new_opt(utf8_from_path(book_path).c_str(), &options)};
    lxw_workbook* book = open.book;
    if (book == nullptr) {
        return make_error("cannot create the workbook");
    }
    lxw_worksheet* sheet = workbook_add_worksheet(book, "Takeoff");
    if (sheet == nullptr) {
        return make_error("cannot create the workbook's sheet");
    }
    SheetWriter writer(book, sheet);
    ProgressStage rows_part(progress, 0, kXlsxRowsPart);

    for (lxw_col_t c = 0; c < kColumns; ++c) {
        std::string_view heading =
            c == kDimensionsColumn && !dims_heading.empty() ? dims_heading : TABLE_HEADINGS[c];
        writer.put(0, c, heading, Kind::Heading, true);
    }
    Totals sums;
    lxw_row_t r = 1;
    for (std::size_t i = 0; i < count; ++i) {
        if (i % kRowsPerReport == 0) {
            progress_step(rows_part.get(), i, count);
        }
        const TableRow& row = row_at(i);
        for (lxw_col_t c = 0; c < kColumns; ++c) {
            // The group's unit tag and the subtotals mark are bold, the tag on the left, as in the report.
            const bool marked = row.header && (c == 1 || c == 2);
            writer.put(r, c, row.cells[c], row.header ? Kind::Group : Kind::Item, marked,
                       row.header && c == 1);
        }
        add_to_totals(sums, row);
        ++r;
    }
    progress_step(rows_part.get(), count, count);
    const std::array<std::string, 3> totals = summary_figures(sums);
    const std::array<std::string_view, kColumns> totals_cells = {"", "TOTALS", "",        totals[0],
                                                                 "", "",       totals[1], totals[2]};
    for (lxw_col_t c = 0; c < kColumns; ++c) {
        writer.put(r, c, totals_cells[c], Kind::Totals, true);
    }
    writer.finish();

    const lxw_error closed = workbook_close(std::exchange(open.book, nullptr));
    if (!writer.failed().empty()) {
        return make_error("cannot write the workbook: " + writer.failed());
    }
    if (closed != LXW_NO_ERROR) {
        return make_error("cannot write the workbook: " + std::string(lxw_strerror(closed)));
    }
    // Far above any table's workbook; the bound only guards the read.
    auto bytes = read_regular_file(book_path, std::size_t{1} << 30);
    progress_step(progress, 1, 1);
    return bytes;
}

Result<std::string> xlsx_bytes(const std::vector<TableRow>& rows, std::string_view dims_heading) {
    return xlsx_bytes(
        rows.size(), [&rows](std::size_t r) -> const TableRow& { return rows[r]; }, dims_heading);
}

Result<void> export_xlsx(const std::filesystem::path& path, const std::vector<TableRow>& rows,
                         std::string_view dims_heading) {
    auto bytes = xlsx_bytes(rows, dims_heading);
    if (!bytes) {
        return Error{bytes.error()};
    }
    return write_file_atomic(path, *bytes);
}

}  // namespace sarvik
