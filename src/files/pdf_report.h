// The A4 PDF report of a takeoff: page header and footer on every page, the item table grouped by unit
// tag with subtotal rows and a totals row, and the legend of the duct types with their pictures. Groups,
// figures and totals are those of the priced job, as the table shows them.
#pragma once

#include <array>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/progress.h"
#include "common/result.h"
#include "files/atomic_write.h"
#include "model/gauge.h"
#include "takeoff/bid.h"
#include "takeoff/job.h"
#include "takeoff/row_record.h"

namespace sarvik {

// The fonts installed beside the program, in the order they are tried.
inline constexpr std::array<const char*, 4> kReportFonts = {"DejaVuSans.ttf", "DroidSansFallbackFull.ttf",
                                                            "NanumGothic.ttf", "Symbola.ttf"};
// Windows' own fonts of the same reach (Segoe UI, Microsoft YaHei, Malgun Gothic, Segoe UI Symbol and
// Emoji), tried first where they exist: the Windows package ships only DejaVu Sans.
inline constexpr std::array<const char*, 5> kWindowsReportFonts = {"segoeui.ttf", "msyh.ttc", "malgun.ttf",
                                                                   "seguisym.ttf", "seguiemj.ttf"};

// The fonts the report tries, in order, for characters the standard fonts lack. Without a system font
// folder (every system but Windows): kReportFonts in resource_dir/fonts. With one: those of
// kWindowsReportFonts it holds, then the shipped kReportFonts that exist, as the last resort.
std::vector<std::filesystem::path> report_font_chain(const std::filesystem::path& resource_dir,
                                                     const std::filesystem::path& system_fonts);

struct ReportInput {
    // The priced job, with its store; the report reads its groups, records and gauge rows, which do not
    // change while it is held.
    std::shared_ptr<const PricedJob> priced;
    // Its items' figures and shown totals as they were when the report was asked for: a row the window
    // appends afterwards (Duplicate Row) does not reach a report built on a worker.
    std::shared_ptr<const std::vector<ItemFigures>> figures;
    Totals totals;
    std::string project_name;  // empty prints "General Project"
    // Holds "logo.png" and "images/{duct type}.png".
    std::filesystem::path resource_dir;
    // TrueType fonts for characters the standard fonts lack, tried in order for each character; empty
    // means report_font_chain(resource_dir, system_fonts_dir()).
    std::vector<std::filesystem::path> unicode_fonts;
    std::string publisher_url;  // printed at the right of the footer
    std::tm local_time{};       // the date and time printed in the header
    // Told how far the report is (the item rows laid out, then the file's bytes made); a stop asked for
    // there ends the building with WorkStopped. Null: nobody watches.
    Progress* progress = nullptr;
};

// The file name the save dialog offers: "Sarvik Report {project name}.pdf", the name as typed (an empty
// one leaves "Sarvik Report .pdf").
std::string default_report_file_name(std::string_view project_name);

// The local date and time now, as the report header prints it.
std::tm local_time_now();

// The report of a priced job made now. The window and sarvik-cli both fill their report from here.
ReportInput report_input(std::shared_ptr<const PricedJob> priced, std::string project_name,
                         std::filesystem::path resource_dir, std::string publisher_url);
// The same of a priced job handed over whole, which nothing else holds or appends to (sarvik-cli's): the
// report reads its figures where they are instead of copying them.
ReportInput report_input(PricedJob&& priced, std::string project_name, std::filesystem::path resource_dir,
                         std::string publisher_url);

// The report's bytes.
Result<std::string> build_pdf_report(const ReportInput& input);

// Builds the report and hands its bytes to `write` piece by piece, so they are never held twice; the
// result is write's, or the build's error (write is then not called).
Result<void> write_pdf_report(const ReportInput& input,
                              const std::function<Result<void>(BytePieces&)>& write);

// Builds the report and writes it to `out` through a temporary file, so a failure leaves no partial file
// and an existing file as it was.
Result<void> export_pdf_report(const std::filesystem::path& out, const ReportInput& input);

// The bid's A4 summary, with the report's header and footer on every page: per unit tag its material,
// fabrication, installation, accessories, insulation and subtotal, then the job's with its overhead,
// profit, tax and total, every figure as the Bid Summary shows it.
struct BidReportInput {
    Bid bid;
    std::string project_name;  // empty prints "General Project"
    std::filesystem::path resource_dir;
    std::vector<std::filesystem::path> unicode_fonts;  // empty: kReportFonts in resource_dir/fonts
    std::string publisher_url;
    std::tm local_time{};
};

// "Sarvik Bid {project name}.pdf".
std::string default_bid_file_name(std::string_view project_name);

Result<std::string> build_bid_pdf(const BidReportInput& input);
// Builds the summary and writes it through a temporary file, as export_pdf_report does.
Result<void> export_bid_pdf(const std::filesystem::path& out, const BidReportInput& input);

}  // namespace sarvik
