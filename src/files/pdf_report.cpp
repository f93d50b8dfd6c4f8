#include "files/pdf_report.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "common/system_fonts.h"
#include "files/atomic_write.h"
#include "model/duct.h"
#include "model/number_format.h"
#include "pdf/pdf_layout.h"
#include "pdf/pdf_text.h"
#include "pdf/png_decode.h"
#include "takeoff/item_figures.h"
#include "takeoff/job.h"
#include "takeoff/results_table.h"

namespace sarvik {
namespace {

namespace fs = std::filesystem;
using namespace pdf;

constexpr Color kHeadingBlue = rgb_hex(0x1F538D);
constexpr Color kGridGrey = rgb_hex(0x808080);
constexpr Color kLightGrey = rgb_hex(0xD3D3D3);
constexpr Color kGroupGrey = rgb_hex(0xD5DBDB);

// The part of the time a report spends laying its rows out (each page deflated as it is done), before the
// file's bytes are made: 0.90 of it for 20,000 items, 0.97 for 100,000 and 0.99 for 1,000,000 on the
// optimised build.
constexpr double kReportLayoutPart = 0.95;
constexpr double kLogoBox = 70;
constexpr double kProjectFontSize = 11;
constexpr double kProjectFloorSize = 8;
// Bytes of the project line measured for its size: far more than fit on one line at any size.
constexpr std::size_t kMeasuredNameBytes = std::size_t{4} * 1024;
// The project line wraps to this many lines at most.
constexpr std::size_t kMaxProjectLines = 10;
// The lower rule; the table ends no lower than the rule plus the table's outline width.
constexpr double kFooterRuleY = 45;
constexpr double kFooterRuleWidth = 0.4;
constexpr double kTableBoxWidth = 0.75;

// Item table text: 7 pt on 9 pt; centred through the table's alignment, the dimension texts left. A word
// too wide for its column (a huge number, a long tag) sets its cell smaller, down to this size, before it
// breaks.
constexpr double kMinCellFontSize = 4.5;
constexpr double kCellLeading = 9;
// A cell text longer than this many lines (a pasted page as a tag) is cut, ending in an ellipsis; a tag or
// a type after fewer.
constexpr std::size_t kMaxCellLines = 6;
constexpr std::size_t kMaxNameLines = 2;
constexpr double kCellPaddingY = 3;
// The least body a page keeps below its header: the heading row and the tallest row a cell can make.
constexpr double kLeastBody = (1 + static_cast<double>(kMaxCellLines)) * kCellLeading + 4 * kCellPaddingY;

ParagraphStyle table_text_style() {
    ParagraphStyle s;
    s.font_size = 7;
    s.leading = kCellLeading;
    s.min_font_size = kMinCellFontSize;
    s.max_lines = kMaxCellLines;
    return s;
}

// A total and its unit stay on one line.
ParagraphStyle totals_text_style() {
    ParagraphStyle s = table_text_style();
    s.single_line = true;
    return s;
}

ParagraphStyle description_text_style() {
    ParagraphStyle s = table_text_style();
    s.align = HAlign::Left;
    return s;
}

ParagraphStyle small_style() {
    ParagraphStyle s;
    s.font_size = 7;
    s.leading = 9;
    s.align = HAlign::Left;
    return s;
}

ParagraphStyle heading4_style() {
    ParagraphStyle s;
    s.font_size = 10;
    s.leading = 12;
    s.align = HAlign::Left;
    s.space_before = 10;
    s.space_after = 4;
    s.keep_with_next = true;
    return s;
}

CellContent text(std::string t, ParagraphStyle style, bool bold = false) {
    return Paragraph{{TextRun{std::move(t), bold}}, style};
}
CellContent plain(std::string t) {
    return text(std::move(t), table_text_style());
}
CellContent bold(std::string t) {
    return text(std::move(t), table_text_style(), true);
}
// A tag or a type.
CellContent name(std::string t, bool bold = false) {
    ParagraphStyle s = table_text_style();
    s.max_lines = kMaxNameLines;
    return text(std::move(t), s, bold);
}

// What follows the first ": " of a summary label ("Total Area: 1.885 m²" gives "1.885 m²").
std::string label_value(const std::string& label) {
    std::size_t pos = label.find(": ");
    return pos == std::string::npos ? label : label.substr(pos + 2);
}

std::string date_line(const std::tm& t) {
    char buf[64];
    (void)std::snprintf(buf, sizeof buf, "Date: %02d-%02d-%04d   %02d:%02d", t.tm_mday, t.tm_mon + 1,
                        t.tm_year + 1900, t.tm_hour, t.tm_min);
    return buf;
}

bool file_exists(const fs::path& p) {
    std::error_code ec;
    return fs::exists(p, ec);
}

// The figures of the item table, computed once; its rows are made from them as the table is laid out.
struct ItemRows {
    struct Group {
        std::string tag;
        double area = 0;
        double net = 0;
        double gross = 0;
    };
    enum class Kind : std::uint8_t { Heading, Group, Item, Totals };
    struct Row {
        Kind kind;
        std::uint32_t index;  // of the group or the item
    };

    std::shared_ptr<const std::vector<ItemFigures>> figures;  // the report's, by item
    std::vector<const RowRecord*> records;                    // by item
    std::vector<Group> groups;
    std::vector<Row> rows;
    std::array<std::string, 3> totals;

    void make(std::size_t r, std::vector<CellContent>& cells) const {
        const Row& row = rows[r];
        switch (row.kind) {
            case Kind::Heading:
                cells = {bold("#"),     bold("Type"),     bold("Dimensions (mm)"), bold("Area (m²)"),
                         bold("Gauge"), bold("Net (kg)"), bold("Gross (kg)")};
                break;
            case Kind::Group: {
                const Group& g = groups[row.index];
                cells = {plain(""),
                         name("Unit: " + g.tag, true),
                         bold("Sub-Totals >>"),
                         plain(format_fixed(g.area, kAreaDecimals)),
                         plain(""),
                         plain(format_fixed(g.net, kWeightDecimals)),
                         plain(format_fixed(g.gross, kWeightDecimals))};
                break;
            }
            case Kind::Item: {
                const ItemFigures& f = (*figures)[row.index];
                const RowRecord& record = *records[row.index];
                cells = {plain(std::to_string(row.index + 1)),
                         name(record.type),
                         text(report_dimension_text(record), description_text_style()),
                         plain(format_fixed(f.area, kAreaDecimals)),
                         plain(f.gauge->gauge),
                         plain(format_fixed(f.net, kWeightDecimals)),
                         plain(format_fixed(f.gross, kWeightDecimals))};
                break;
            }
            case Kind::Totals: {
                auto total = [](const std::string& t) { return text(t, totals_text_style(), true); };
                cells = {plain(""), bold("TOTALS"),   plain(""),       total(totals[0]),
                         plain(""), total(totals[1]), total(totals[2])};
                break;
            }
        }
    }
};

Result<Table> item_table(const ReportInput& in) {
    auto data = std::make_shared<ItemRows>();
    data->rows.push_back({ItemRows::Kind::Heading, 0});
    std::vector<int> group_rows;
    const PricedJob& priced = *in.priced;
    data->figures = in.figures;
    data->records.resize(in.figures->size());
    for (const PricedJob::Group& group : priced.groups()) {
        for (std::size_t i = 0; i < group.records.entries.size(); ++i) {
            data->records.at(group.first + i) = &group.records.entries[i]->second;
        }
        group_rows.push_back(static_cast<int>(data->rows.size()));
        data->rows.push_back({ItemRows::Kind::Group, static_cast<std::uint32_t>(data->groups.size())});
        data->groups.push_back({group.records.tag, group.sums.area, group.sums.net, group.sums.gross});
        for (std::size_t i = group.first; i < group.first + group.records.entries.size(); ++i) {
            data->rows.push_back({ItemRows::Kind::Item, static_cast<std::uint32_t>(i)});
        }
    }
    data->rows.push_back({ItemRows::Kind::Totals, 0});
    std::array<std::string, 3> labels = summary_texts(in.totals);
    for (std::size_t i = 0; i < 3; ++i) {
        data->totals[i] = label_value(labels[i]);
    }

    Table t;
    t.col_widths = {cm(1), cm(2.8), cm(8), cm(1.6), cm(1.4), cm(1.7), cm(1.8)};
    t.repeat_rows = 1;
    // Narrow inner margins, so totals such as "1234.567 m²" stay on one line in their 1.6 cm column.
    t.padding_x = 3;
    t.padding_y = kCellPaddingY;
    t.row_count = data->rows.size();
    t.row_source = [data](std::size_t r, std::vector<CellContent>& cells) { data->make(r, cells); };
    t.commands = {
        style::Background{row_range(0, 0), kHeadingBlue}, style::TextColor{row_range(0, 0), kWhite},
        style::Align{whole_table(), HAlign::Centre},      style::VerticalAlign{whole_table(), VAlign::Middle},
        style::InnerGrid{whole_table(), 0.25, kGridGrey}, style::Box{whole_table(), kTableBoxWidth, kBlack},
        style::Background{row_range(-1, -1), kLightGrey}, style::LineAbove{row_range(-1, -1), 1, kBlack},
    };
    for (int r : group_rows) {
        t.commands.push_back(style::Background{row_range(r, r), kGroupGrey});
        t.commands.push_back(style::Span{CellRange{1, r, 2, r}});
        t.commands.push_back(style::Align{CellRange{1, r, 1, r}, HAlign::Left});
        t.commands.push_back(style::KeepWithNext{row_range(r, r)});
    }
    // The TOTALS row goes onto a page with the last two rows before it (and with them the group header
    // of a last group of one item), never alone under the repeated heading.
    int totals_row = static_cast<int>(data->rows.size()) - 1;
    for (int r = std::max(1, totals_row - 2); r < totals_row; ++r) {
        t.commands.push_back(style::KeepWithNext{row_range(r, r)});
    }
    return t;
}

Result<Table> legend_table(const ReportInput& in) {
    Table t;
    t.col_widths = {cm(3), cm(11), cm(3)};
    for (const DuctType& type : DUCT_TYPES) {
        std::string fields;
        for (std::string_view f : type.fields) {
            if (!fields.empty()) {
                fields += ", ";
            }
            fields += f;
        }
        CellContent picture;
        fs::path path = in.resource_dir / "images" / (std::string(type.name) + ".png");
        if (file_exists(path)) {
            auto image = decode_png_file(path);
            if (!image) {
                return make_error("cannot read the picture " + image.error());
            }
            picture = Picture{std::make_shared<const RgbaImage>(std::move(image.value())), cm(1.5), cm(1)};
        }
        t.rows.push_back(
            {text(std::string(type.name), small_style()), text(fields, small_style()), std::move(picture)});
    }
    t.commands = {
        style::VerticalAlign{whole_table(), VAlign::Middle},
        style::LineBelow{row_range(0, -2), 0.5, kLightGrey},
    };
    return t;
}

// The logo, or nothing when it is missing or cannot be read.
std::shared_ptr<const RgbaImage> load_logo(const fs::path& resource_dir) {
    fs::path path = resource_dir / "logo.png";
    if (!file_exists(path)) {
        return nullptr;
    }
    auto image = decode_png_file(path);
    if (!image) {
        return nullptr;
    }
    return std::make_shared<const RgbaImage>(std::move(image.value()));
}

struct PageHeader {
    Picture logo;
    std::string project_line;
    std::string date_line;
    std::string publisher_url;
};

// The decoration of every page: logo, title, project and date lines, the two rules and the footer.
void add_header_footer(Canvas& c, const PageHeader& page) {
    double w = c.page_width();
    double h = c.page_height();
    c.set_fill_color(kBlack);
    c.set_stroke_color(kBlack);
    if (page.logo.image) {
        c.picture(page.logo, 40, h - 80);
    }
    c.text(w / 2, h - 35, "HVAC Sarvik Sheet", FontWeight::Bold, 14, HAlign::Centre);
    // The project line keeps clear of the logo and inside the right margin: centred on the page while it
    // fits, set smaller down to a floor, then wrapped; the date line and the upper rule move down below it.
    // It wraps to ten lines at most, and never to more than leave the body room for the table's heading
    // and its tallest row; what does not fit is cut with an ellipsis after the last.
    double left = 40 + kLogoBox + 6;
    double right = w - 40;
    double size = kProjectFontSize;
    // A line many times wider than the room is set at the floor whatever its length, so a bounded start of
    // it is measured.
    double width =
        c.text_width(utf8_prefix(page.project_line, kMeasuredNameBytes), FontWeight::Regular, size);
    if (width > right - left) {
        size = std::max(kProjectFloorSize, size * (right - left) / width * (1 - 1e-9));
    }
    double leading = size * 1.2;
    double spare = (h - 90) - kFooterRuleY - kTableBoxWidth - kLeastBody;
    auto max_lines =
        std::min(kMaxProjectLines, static_cast<std::size_t>(1 + std::max(0.0, std::floor(spare / leading))));
    double last = c.text_block(left, right, w / 2, h - 55, page.project_line, FontWeight::Regular, size,
                               leading, max_lines);
    double drop = (h - 55) - last;
    c.text(w / 2, h - 69 - drop, page.date_line, FontWeight::Regular, 9, HAlign::Centre);
    // The upper rule has the page's initial line width of 1 pt.
    c.set_line_width(1);
    c.line(40, h - 85 - drop, w - 40, h - 85 - drop);
    c.set_body_top(h - 90 - drop);
    c.set_line_width(kFooterRuleWidth);
    c.line(40, kFooterRuleY, w - 40, kFooterRuleY);
    c.text(45, 27, "Generated by Olmacor", FontWeight::Regular, 8);
    c.text(w - 45, 27, page.publisher_url, FontWeight::Regular, 8, HAlign::Right);
}

}  // namespace

std::tm local_time_now() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
#ifdef _WIN32
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    return local;
}

namespace {

ReportInput made_input(std::shared_ptr<const PricedJob> priced,
                       std::shared_ptr<const std::vector<ItemFigures>> figures, std::string project_name,
                       std::filesystem::path resource_dir, std::string publisher_url) {
    ReportInput in;
    in.figures = std::move(figures);
    in.totals = priced->shown_totals();
    in.priced = std::move(priced);
    in.project_name = std::move(project_name);
    in.resource_dir = std::move(resource_dir);
    in.publisher_url = std::move(publisher_url);
    in.local_time = local_time_now();
    return in;
}

}  // namespace

ReportInput report_input(std::shared_ptr<const PricedJob> priced, std::string project_name,
                         std::filesystem::path resource_dir, std::string publisher_url) {
    auto figures = std::make_shared<const std::vector<ItemFigures>>(priced->all_figures());
    return made_input(std::move(priced), std::move(figures), std::move(project_name), std::move(resource_dir),
                      std::move(publisher_url));
}

ReportInput report_input(PricedJob&& priced, std::string project_name, std::filesystem::path resource_dir,
                         std::string publisher_url) {
    auto held = std::make_shared<const PricedJob>(std::move(priced));
    std::shared_ptr<const std::vector<ItemFigures>> figures(held, &held->all_figures());
    return made_input(std::move(held), std::move(figures), std::move(project_name), std::move(resource_dir),
                      std::move(publisher_url));
}

std::string default_report_file_name(std::string_view project_name) {
    return "Sarvik Report " + std::string(project_name) + ".pdf";
}

namespace {

// The page setup every report shares: the margins, the fonts and the header and footer of `header`, which
// must outlive the setup.
DocumentSetup page_setup(const PageHeader& header, const fs::path& resource_dir,
                         const std::vector<fs::path>& unicode_fonts) {
    DocumentSetup setup;
    setup.page.margin_bottom = kFooterRuleY + kTableBoxWidth;
    setup.unicode_fonts =
        unicode_fonts.empty() ? report_font_chain(resource_dir, system_fonts_dir()) : unicode_fonts;
    setup.decoration = [&header](Canvas& c) { add_header_footer(c, header); };
    return setup;
}

PageHeader page_header(const fs::path& resource_dir, const std::string& project_name, const std::tm& time,
                       const std::string& publisher_url) {
    PageHeader header;
    header.logo = Picture{load_logo(resource_dir), kLogoBox, kLogoBox, true};
    header.project_line =
        "Project : " + (project_name.empty() ? std::string("General Project") : project_name);
    header.date_line = date_line(time);
    header.publisher_url = publisher_url;
    return header;
}

// The report laid out for the page engine, with the header its pages print (which the page setup refers
// to, so it is held here).
struct ReportBody {
    std::vector<Flowable> body;
    PageHeader header;
};

Result<ReportBody> report_body(const ReportInput& in) {
    if (in.priced == nullptr || in.figures == nullptr) {
        return make_error("the report has no priced job to work from");
    }
    auto items = item_table(in);
    if (!items) {
        return Error{items.error()};
    }
    auto legend = legend_table(in);
    if (!legend) {
        return Error{legend.error()};
    }

    ParagraphStyle heading = heading4_style();
    ReportBody report;
    std::vector<Flowable>& body = report.body;
    body.emplace_back(std::move(items.value()));
    body.emplace_back(Spacer{20});
    body.emplace_back(Paragraph{{TextRun{"Dimensions Legend", true}}, heading});
    body.emplace_back(Spacer{10});
    body.emplace_back(std::move(legend.value()));
    report.header = page_header(in.resource_dir, in.project_name, in.local_time, in.publisher_url);
    return report;
}

// The report's two stages on the whole's bar, given to the page engine: laying the rows out, which takes
// most of the time, then making the file's bytes.
struct ReportStages {
    ProgressStage layout;
    ProgressStage writing;
    ReportStages(Progress* whole, DocumentSetup& setup)
        : layout(whole, 0, kReportLayoutPart), writing(whole, kReportLayoutPart, 1) {
        setup.progress = layout.get();
        setup.writing = writing.get();
    }
};

Result<std::string> build_report(const ReportInput& in) {
    auto report = report_body(in);
    if (!report) {
        return Error{report.error()};
    }
    DocumentSetup setup = page_setup(report->header, in.resource_dir, in.unicode_fonts);
    ReportStages stages(in.progress, setup);
    auto bytes = render_document(setup, report->body);
    progress_step(in.progress, 1, 1);
    return bytes;
}

// The pieces of a laid-out document as the file writers take them.
class DocumentPieces final : public BytePieces {
public:
    explicit DocumentPieces(const PieceReader& next) : next_(next) {}
    std::string_view next() override { return next_(); }

private:
    const PieceReader& next_;
};

// The bid as one table of three columns: a block per unit tag, opened by its name, then the job's.
Table bid_table(const Bid& bid) {
    Table t;
    t.col_widths = {cm(9), cm(4), cm(4)};
    t.repeat_rows = 1;
    t.padding_x = 4;
    t.padding_y = kCellPaddingY;
    const std::string amount = bid.currency.empty() ? std::string("Amount") : "Amount (" + bid.currency + ")";
    t.rows.push_back({bold("Bid Summary"), bold("Quantity"), bold(amount)});
    auto left = [](std::string s, bool strong = false) {
        ParagraphStyle st = description_text_style();
        st.max_lines = kMaxNameLines;
        return text(std::move(s), st, strong);
    };
    std::vector<int> block_rows;
    std::vector<int> subtotal_rows;
    auto block = [&](const std::string& title, const BidFigures& f, const std::string& insulation_kind) {
        block_rows.push_back(static_cast<int>(t.rows.size()));
        t.rows.push_back({left(title, true), plain(""), plain("")});
        t.rows.push_back(
            {left("Material"), plain(f.material_kg.fixed(2) + " kg"), plain(money_text(f.material))});
        t.rows.push_back({left("Fabrication"), plain(f.fabrication_hours.fixed(kHourDecimals) + " h"),
                          plain(money_text(f.fabrication))});
        t.rows.push_back({left("Installation"), plain(f.installation_hours.fixed(kHourDecimals) + " h"),
                          plain(money_text(f.installation))});
        t.rows.push_back({left("Accessories"), plain(""), plain(money_text(f.accessories))});
        t.rows.push_back({left(insulation_kind.empty() ? std::string("Insulation")
                                                       : "Insulation (" + insulation_kind + ")"),
                          plain(""), plain(money_text(f.insulation))});
        subtotal_rows.push_back(static_cast<int>(t.rows.size()));
        t.rows.push_back({left("Subtotal", true), plain(""), bold(money_text(f.subtotal))});
    };
    for (const BidGroup& g : bid.groups) {
        block("Unit: " + g.tag, g.figures, g.insulation_kind);
    }
    block("Job", bid.job, "");
    t.rows.push_back(
        {left("Overhead (" + bid.overhead_pct.text() + " %)"), plain(""), plain(money_text(bid.overhead))});
    t.rows.push_back(
        {left("Profit (" + bid.profit_pct.text() + " %)"), plain(""), plain(money_text(bid.profit))});
    t.rows.push_back({left("Tax (" + bid.tax_pct.text() + " %)"), plain(""), plain(money_text(bid.tax))});
    t.rows.push_back({left("TOTAL", true), plain(""), bold(money_text(bid.total))});
    t.commands = {
        style::Background{row_range(0, 0), kHeadingBlue},
        style::TextColor{row_range(0, 0), kWhite},
        style::Align{whole_table(), HAlign::Right},
        style::VerticalAlign{whole_table(), VAlign::Middle},
        style::Align{CellRange{0, 0, 0, -1}, HAlign::Left},
        style::InnerGrid{whole_table(), 0.25, kGridGrey},
        style::Box{whole_table(), kTableBoxWidth, kBlack},
        style::Background{row_range(-1, -1), kLightGrey},
        style::LineAbove{row_range(-1, -1), 1, kBlack},
    };
    for (int r : block_rows) {
        t.commands.push_back(style::Background{row_range(r, r), kGroupGrey});
        t.commands.push_back(style::Span{CellRange{0, r, 2, r}});
        t.commands.push_back(style::KeepWithNext{row_range(r, r)});
    }
    for (int r : subtotal_rows) {
        t.commands.push_back(style::LineAbove{row_range(r, r), 0.75, kBlack});
    }
    // The job's markups and total stay on the page of its subtotal.
    const int last = static_cast<int>(t.rows.size()) - 1;
    for (int r = std::max(1, last - 4); r < last; ++r) {
        t.commands.push_back(style::KeepWithNext{row_range(r, r)});
    }
    return t;
}

Result<std::string> build_bid(const BidReportInput& in) {
    std::vector<Flowable> body;
    body.emplace_back(bid_table(in.bid));
    body.emplace_back(Spacer{10});
    body.emplace_back(
        Paragraph{{TextRun{"Material is priced from the gross weights, labour from the hours as shown; every "
                           "figure is rounded once, and each sum adds the rounded lines above it.",
                           false}},
                  small_style()});
    const PageHeader header = page_header(in.resource_dir, in.project_name, in.local_time, in.publisher_url);
    return render_document(page_setup(header, in.resource_dir, in.unicode_fonts), body);
}

}  // namespace

std::vector<std::filesystem::path> report_font_chain(const std::filesystem::path& resource_dir,
                                                     const std::filesystem::path& system_fonts) {
    std::vector<std::filesystem::path> chain;
    std::error_code ec;
    if (!system_fonts.empty()) {
        for (const char* name : kWindowsReportFonts) {
            if (std::filesystem::is_regular_file(system_fonts / name, ec)) {
                chain.push_back(system_fonts / name);
            }
        }
    }
    for (const char* name : kReportFonts) {
        std::filesystem::path shipped = resource_dir / "fonts" / name;
        if (system_fonts.empty() || std::filesystem::is_regular_file(shipped, ec)) {
            chain.push_back(shipped);
        }
    }
    return chain;
}

Result<std::string> build_pdf_report(const ReportInput& in) {
    try {
        return build_report(in);
    } catch (const std::bad_alloc&) {
        return make_error("the memory ran out");
    }
}

std::string default_bid_file_name(std::string_view project_name) {
    return "Sarvik Bid " + std::string(project_name) + ".pdf";
}

Result<std::string> build_bid_pdf(const BidReportInput& in) {
    try {
        return build_bid(in);
    } catch (const std::bad_alloc&) {
        return make_error("the memory ran out");
    }
}

Result<void> export_bid_pdf(const std::filesystem::path& out, const BidReportInput& input) {
    auto bytes = build_bid_pdf(input);
    if (!bytes) {
        return Error{bytes.error()};
    }
    return write_file_atomic(out, *bytes);
}

Result<void> write_pdf_report(const ReportInput& input,
                              const std::function<Result<void>(BytePieces&)>& write) {
    try {
        auto report = report_body(input);
        if (!report) {
            return Error{report.error()};
        }
        DocumentSetup setup = page_setup(report->header, input.resource_dir, input.unicode_fonts);
        ReportStages stages(input.progress, setup);
        auto written = render_document(setup, report->body, [&](const PieceReader& next) {
            DocumentPieces pieces(next);
            return write(pieces);
        });
        progress_step(input.progress, 1, 1);
        return written;
    } catch (const std::bad_alloc&) {
        return make_error("the memory ran out");
    }
}

Result<void> export_pdf_report(const std::filesystem::path& out, const ReportInput& input) {
    return write_pdf_report(input, [&](BytePieces& pieces) { return write_file_atomic(out, pieces); });
}

}  // namespace sarvik
