// The A4 PDF report of a takeoff: page header and footer on every page, the item table grouped by unit
// tag with subtotal rows and a totals row, and the legend of the duct types with their pictures. Groups and
// figures are computed afresh from the record store; the totals are the summary labels' texts.
#pragma once

#include <array>
#include <ctime>
#include <filesystem>
#include <string>
#include <string_view>

#include "common/result.h"
#include "model/gauge.h"
#include "takeoff/row_record.h"

namespace sarvik {

struct ReportInput {
    const RowStore* store = nullptr;
    const GaugeSchedule* schedule = nullptr;
    std::string pressure;
    std::string wastage_text;  // the Factor % entry; empty or not a number counts as 15 %
    std::string project_name;  // empty prints "General Project"
    // "Total Area: ...", "Total Net: ...", "Total Gross: ..." as shown; the report prints what follows ": ".
    std::array<std::string, 3> summary_labels;
    // Holds "logo.png" and "images/{duct type}.png".
    std::filesystem::path resource_dir;
    // TrueType font for characters the standard fonts lack; empty means resource_dir/fonts/DejaVuSans.ttf.
    std::filesystem::path unicode_font;
    std::string publisher_url;  // printed at the right of the footer
    std::tm local_time{};       // the date and time printed in the header
};

// The file name the save dialog offers: "Sarvik Report {project name}.pdf", the name as typed (an empty
// one leaves "Sarvik Report .pdf").
std::string default_report_file_name(std::string_view project_name);

// The local date and time now, as the report header prints it.
std::tm local_time_now();

// The report's bytes.
Result<std::string> build_pdf_report(const ReportInput& input);

// Builds the report and writes it to `out` through a temporary file, so a failure leaves no partial file
// and an existing file as it was.
Result<void> export_pdf_report(const std::filesystem::path& out, const ReportInput& input);

}  // namespace sarvik
